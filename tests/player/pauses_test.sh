#!/usr/bin/env bash
# The real game's real pauses, as it asks the kernel for them (strace):
# the main loop's 20 ms on the title and in a game, and the animation's
# 100 ms per new ball when a game starts; no pause of any other length.
#   pauses_test.sh GAME DATA_DIR
set -u
game=$1
data=$2
. "$(dirname "$0")/../support/xsession.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
mkdir -p "$work/run/PelmoraData"
cp "$data"/*.bmp "$work/run/PelmoraData/"
xvfb_start || exit 1

(cd "$work/run" && exec strace -f -qq -e trace=nanosleep,clock_nanosleep -o "$work/trace" "$game" </dev/null) &
pid=$!

# Each pause asked for so far, in milliseconds, in the order asked.
pauses() {
  grep -o 'nanosleep(.*{tv_sec=[0-9]*, tv_nsec=[0-9]*}' "$work/trace" |
    sed 's/.*tv_sec=\([0-9]*\), tv_nsec=\([0-9]*\)}/\1 \2/' |
    awk '{ printf "%g\n", $1 * 1000 + $2 / 1000000 }'
}
# The loop's pauses before the first new ball's, and after the last one's.
on_title() { pauses | awk '$1 == 100 { exit } $1 == 20 { n++ } END { print n + 0 }'; }
in_game() { pauses | awk '$1 == 100 { n = 0; b++ } $1 == 20 { n++ } END { print (b >= 3 ? n : 0) }'; }
# Waits up to 10 s, polling, until the function $1 gives at least $2.
until_at_least() {
  local _
  for _ in $(seq 200); do
    [ "$("$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  return 1
}

window_wait >/dev/null || { kill -9 $pid; echo "0 passed, 1 failed: no window"; exit 1; }
# A few passes of the title's loop, then a game: its three new balls'
# pauses and a few passes of its loop, then the power switch.
until_at_least on_title 3
xdotool key ctrl
until_at_least in_game 3
xdotool key Pause
status_wait $pid

pauses >"$work/pauses"
count() { grep -cx "$1" "$work/pauses"; }
passed=0
failed=0
expect() { # name, then a test
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $name"; failed=$((failed + 1)); fi
}
expect "ended with 0 (status $STATUS)" test "$STATUS" = 0
expect "the loop's 20 ms pauses on the title ($(on_title))" test "$(on_title)" -ge 3
expect "the loop's 20 ms pauses in a game ($(in_game))" test "$(in_game)" -ge 3
expect "the new balls' 100 ms pauses ($(count 100))" test "$(count 100)" -ge 3
others=$(grep -vx -e 20 -e 100 "$work/pauses" | sort -n | uniq -c | tr '\n' ' ')
expect "no pause of another length (${others:-none})" test -z "$others"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
