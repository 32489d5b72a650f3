#!/usr/bin/env bash
# The real game's start-up, seen from outside: its exit status when SDL,
# the display or a bitmap fails, and a normal start without a title picture.
#   startup_test.sh GAME DATA_DIR
# PELMORA_WRAPPER may name a command that runs the game (valgrind).
# PELMORA_SDL_WATCH may name the library (sdl_watch.cpp) that counts the
# game's SDL_Init and SDL_Quit and can refuse the display's mode: then
# every end but SDL's own failure must have quit SDL as often as it
# started it, and a refused mode ends with 254.
set -u
game=$1
data=$2
. "$(dirname "$0")/../support/xsession.sh"
. "$(dirname "$0")/../support/expect.sh"

work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT

# A run directory with the real bitmaps, then changed by "$@" inside it.
rundir() {
  rm -rf "$work/run"
  mkdir -p "$work/run/PelmoraData"
  cp "$data"/*.bmp "$work/run/PelmoraData/"
  (cd "$work/run/PelmoraData" && eval "$1")
}

# The game's environment, with the watch preloaded where there is one.
watch=()
if [ -n "${PELMORA_SDL_WATCH:-}" ]; then
  watch=(env "LD_PRELOAD=$PELMORA_SDL_WATCH${LD_PRELOAD:+:$LD_PRELOAD}" "PELMORA_WATCH_LOG=$work/watch.log")
fi

# After a run: SDL was quit as often as it was started.
expect_quit() {
  [ -n "${PELMORA_SDL_WATCH:-}" ] || return 0
  local said
  said=$(cat "$work/watch.log" 2>/dev/null)
  rm -f "$work/watch.log"
  expect "$1: SDL_Init and SDL_Quit" "init 1 quit 1" "$said"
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
  (cd "$work/run" && timeout 60 "${watch[@]}" ${PELMORA_WRAPPER:-} "$game" </dev/null)
  expect "${c%%|*}" 253 $?
  expect_quit "${c%%|*}"
done

rundir true
(cd "$work/run" && SDL_VIDEODRIVER=no-such-driver timeout 60 "${watch[@]}" ${PELMORA_WRAPPER:-} "$game" </dev/null)
expect "unknown video driver" 255 $?
rm -f "$work/watch.log"

if [ -n "${PELMORA_SDL_WATCH:-}" ]; then
  (cd "$work/run" && PELMORA_WATCH_NO_MODE=1 timeout 60 "${watch[@]}" ${PELMORA_WRAPPER:-} "$game" </dev/null)
  expect "display mode refused" 254 $?
  expect_quit "display mode refused"
fi

# windowed NAME CHANGE ENDING: the game started in a run directory changed
# by CHANGE shows its window, then ENDING (a command, given the game's
# pid) ends it, with status 0 and SDL quit.
windowed() {
  rundir "$2"
  (cd "$work/run" && exec "${watch[@]}" ${PELMORA_WRAPPER:-} "$game" </dev/null) &
  local pid=$!
  if window_wait >/dev/null; then
    $3 $pid
    status_wait $pid
    expect "$1" 0 "$STATUS"
    expect_quit "$1"
  else
    kill -9 $pid 2>/dev/null
    expect "$1, window shown" window none
  fi
}
quit_key() { xdotool key Pause; }

unset SDL_VIDEODRIVER
xvfb_start || exit 1
# Without a title picture the game still starts, shows its window and
# ends normally on the power switch.
windowed "title missing, quit key" "rm title.bmp" quit_key
# SIGTERM ends a game whose window is shown as closing the window does.
windowed "SIGTERM" true "kill -TERM"

finish
