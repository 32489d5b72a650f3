#!/usr/bin/env bash
# The real game's start-up, seen from outside: its exit status when SDL,
# the display or a bitmap fails, and a normal start without a title picture.
#   startup_test.sh GAME DATA_DIR
# PELMORA_WRAPPER may name a command that runs the game (valgrind).
set -u
game=$1
data=$2
. "$(dirname "$0")/xsession.sh"

failures=0
passed=0
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT

# A run directory with the real bitmaps, then changed by "$@" inside it.
rundir() {
  rm -rf "$work/run"
  mkdir -p "$work/run/PelmoraData"
  cp "$data"/*.bmp "$work/run/PelmoraData/"
  (cd "$work/run/PelmoraData" && eval "$1")
}

expect() {
  local name=$1 want=$2 got=$3
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name: status $got, expected $want"
    failures=$((failures + 1))
  fi
}

# A 4x16 bitmap: too narrow for one glyph.
narrow_font() {
  printf 'BM' >font.bmp
  # file size 54 + 16 rows * 12 bytes, offset 54, header 40, 4 x 16, 24 bit
  printf '\x06\x01\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00' >>font.bmp
  printf '\x04\x00\x00\x00\x10\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00' >>font.bmp
  printf '\xc0\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00' >>font.bmp
  printf '\x00\x00\x00\x00' >>font.bmp
  head -c 192 /dev/zero >>font.bmp
}

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cases=(
  "font missing|rm font.bmp"
  "sprites missing|rm sprites.bmp"
  "font unreadable|rm font.bmp; mkdir font.bmp"
  "sprites unreadable|head -c 30 /dev/urandom >sprites.bmp"
  "font narrower than a glyph|narrow_font"
  "font and sprites missing|rm font.bmp sprites.bmp"
)
for c in "${cases[@]}"; do
  rundir "${c#*|}"
  (cd "$work/run" && timeout 60 ${PELMORA_WRAPPER:-} "$game" </dev/null)
  expect "${c%%|*}" 253 $?
done

rundir true
(cd "$work/run" && SDL_VIDEODRIVER=no-such-driver timeout 60 ${PELMORA_WRAPPER:-} "$game" </dev/null)
expect "unknown video driver" 255 $?

# Without a title picture the game still starts, shows its window and
# ends normally on the power switch.
unset SDL_VIDEODRIVER
xvfb_start || exit 1
rundir "rm title.bmp"
(cd "$work/run" && exec ${PELMORA_WRAPPER:-} "$game" </dev/null) &
pid=$!
if window_wait >/dev/null; then
  xdotool key Pause
  status_wait $pid
  expect "title missing, quit key" 0 "$STATUS"
else
  kill -9 $pid 2>/dev/null
  expect "title missing, window shown" window none
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
