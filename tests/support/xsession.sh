# Shell helpers for tests that run the real game: a private virtual X
# display, the game's window on it, keys sent to that window. Every wait is
# bounded.

XVFB_PID=
# xvfb_start [WIDTHxHEIGHT]: starts Xvfb (640x480 unless told) on a
# display number it chooses itself and exports DISPLAY.
xvfb_start() {
  local out
  out=$(mktemp)
  # -noreset: the server stays up when its last client leaves, as SDL's
  # probe of the display does just before it connects for real.
  Xvfb -displayfd 1 -noreset -screen 0 "${1:-640x480}x24" -nolisten tcp >"$out" 2>/dev/null &
  XVFB_PID=$!
  local i
  for i in $(seq 100); do
    if [ -s "$out" ]; then
      export DISPLAY=":$(head -n1 "$out")"
      rm -f "$out"
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}

xvfb_stop() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

# Waits for the game's window and gives it the keyboard; prints its id.
window_wait() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pelmora$' | head -n1) || return 1
  [ -n "$id" ] || return 1
  xdotool windowfocus --sync "$id" >/dev/null 2>&1 || true
  echo "$id"
}

# window_shot WINDOW FILE: the window's picture as a PPM file (xwd and
# netpbm), cut from the screen, where no window manager moves it.
window_shot() {
  local X= Y= WIDTH= HEIGHT=
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=-?[0-9]+$')"
  # A window partly off the screen has no whole picture to cut.
  [ -n "$WIDTH" ] && [ -n "$HEIGHT" ] && [ "${X:--1}" -ge 0 ] && [ "${Y:--1}" -ge 0 ] || return 1
  xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pamdepth 255 2>/dev/null |
    pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" >"$2" 2>/dev/null
}

# Waits up to 20 s for the shell's child $1 to end; its exit status goes
# to STATUS ("timeout" if it had to be killed).
status_wait() {
  local i
  for i in $(seq 200); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  STATUS=timeout
}

# The game's window read against its bitmaps, for the tests that judge it
# by the screen reader (tests/emulated/screen_read.cpp): shot reads the
# window $window by the reader $reader against the bitmaps in $art, into
# $work/read; screen_until AWK SECONDS waits up to SECONDS for the read to
# hold what the awk program AWK finds, while the game $game runs.
shot() {
  window_shot "$window" "$work/screen.ppm" && "$reader" "$work/screen.ppm" "$art" >"$work/read" 2>/dev/null
}
screen_until() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -le $end ]; do
    shot && awk "$1" "$work/read" && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
