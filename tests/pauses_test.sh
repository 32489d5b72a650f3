#!/usr/bin/env bash
# The real game's real pauses, as it asks the kernel for them (strace):
# the main loop's 20 ms on the title and in a game, and the animation's
# 100 ms per new ball when a game starts; no pause of any other length.
#   pauses_test.sh GAME DATA_DIR
set -u
game=$1
data=$2
. "$(dirname "$0")/xsession.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
mkdir -p "$work/run/PelmoraData"
cp "$data"/*.bmp "$work/run/PelmoraData/"
xvfb_start || exit 1

(cd "$work/run" && exec strace -f -qq -e trace=nanosleep,clock_nanosleep -o "$work/trace" "$game" </dev/null) &
pid=$!
window_wait >/dev/null || { kill -9 $pid; echo "0 passed, 1 failed: no window"; exit 1; }
xdotool key ctrl
# The game has started once its three new balls have paused.
for _ in $(seq 200); do
  [ "$(grep -c 'tv_nsec=100000000' "$work/trace")" -ge 3 ] && break
  sleep 0.05
done
xdotool key Pause
status_wait $pid

# Each pause asked for, in milliseconds.
grep -o 'nanosleep(.*{tv_sec=[0-9]*, tv_nsec=[0-9]*}' "$work/trace" |
  sed 's/.*tv_sec=\([0-9]*\), tv_nsec=\([0-9]*\)}/\1 \2/' |
  awk '{ printf "%g\n", $1 * 1000 + $2 / 1000000 }' >"$work/pauses"
count() { grep -cx "$1" "$work/pauses"; }
passed=0
failed=0
expect() { # name, then a test
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $name"; failed=$((failed + 1)); fi
}
expect "ended with 0 (status $STATUS)" test "$STATUS" = 0
expect "the loop's 20 ms pauses ($(count 20))" test "$(count 20)" -ge 5
expect "the new balls' 100 ms pauses ($(count 100))" test "$(count 100)" -ge 3
others=$(grep -vx -e 20 -e 100 "$work/pauses" | sort -n | uniq -c | tr '\n' ' ')
expect "no pause of another length (${others:-none})" test -z "$others"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
