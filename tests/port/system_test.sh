#!/usr/bin/env bash
# The port on an emulated ARM64 handheld (machine.sh) standing in for one
# firmware (firmwares/NAME: where it keeps PortMaster and the ports, its
# control.txt, its SDL stack) with one panel, as that firmware's PortMaster
# runs it: our init, standing in for the firmware's start-up, runs the
# port's Pelmora.sh from the menu's folder, with the environment that
# firmware's start-up gives it and nothing more, on a root that has no
# desktop GL: SDL draws through GLES2, which the launch script asks for,
# or through the renderer the firmware chose itself. The test reads the
# screen, plays on the handheld's pad (pad.c, through PortMaster's own
# gptokeyb, as the port's mapping says), and reads from the serial line
# what the machine itself saw: the game's working folder, settings, input
# devices and loaded libraries, the launch script's status, what gptokeyb
# and the stand-ins were asked and the processes left. With "table", it
# plays the whole mapping, each entry judged by the screen, over four runs
# of the launch script.
#   system_test.sh PORT_DIR SDL2_IMAGES SDL3_IMAGES INIT SCREEN_READ FIRMWARE PANEL [table]
# PELMORA_PORT_GPTOKEYB: PortMaster's gptokeyb (aarch64).
# SDL2_IMAGES, SDL3_IMAGES: "KERNEL_DIR ROOT_DIR" of each stack (images.sh).
# PANEL (WIDTHxHEIGHT): the title, and a game after A, stand whole at
# the largest scale that fits the panel, in its middle, black outside;
# crisp (nearest-pixel) where that scale is whole, smoothed where it is
# not, so that no column or row of the game is drawn wider than its
# neighbours. Inside sway, the window is first shown at its own size and
# made full screen after (firmwares/rocknix/): the title must then be
# shown again, at the panel's scale.
set -u
port=$(readlink -f "$1") init=$4 reader=$5 firmware=$6 panel=$7 table=${8:-}
declare -A stacks=([sdl2]=$2 [sdl3]=$3)
work=$(mktemp -d)
. "$(dirname "$0")/machine.sh"
# The machine goes with the test, however the test ends.
trap '[ -n "$qemu_pid" ] && kill -9 $qemu_pid 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP
. "$(dirname "$0")/../support/expect.sh"
checking="$firmware $panel"
fail_boot() {
  echo "FAIL: $checking: $1"
  lines | tail -n 30
  failures=$((failures + 1))
  finish
}
# A check the rest of the row stands on (the pad answering, a run ending):
# when it fails, the row says so and ends, rather than wait out every
# later bound on a screen that can no longer change.
need() {
  expect "$@"
  [ "$2" = "$3" ] && return 0
  echo "FAIL: $checking: the rest of the row depends on that; the serial line's last lines:"
  lines | tail -n 30
  finish
}
# A line of the read.
read_line() { sed -n "s/^$1 //p" "$work/read"; }

width=${panel%x*} height=${panel#*x}
machine_root "$width" "$height" "$firmware"
images=${stacks[$stack]}
machine_boot "$width" "$height" "$([ "$table" = table ] && echo pelmora.runs=4)"

# Where the picture must stand: the largest scale that fits, in the
# middle; whole or not.
read -r fit_w fit_h fit_x fit_y whole <<<"$(awk -v w="$width" -v h="$height" 'BEGIN {
  s = w / 480 < h / 272 ? w / 480 : h / 272
  printf "%d %d %d %d %d\n", int(480 * s + 0.5), int(272 * s + 0.5), int((w - 480 * s) / 2), int((h - 272 * s) / 2),
    s == int(s) ? s : 0 }')"
# Whether the read shows the picture placed and scaled so ($1: what it
# shows, "title" or "game").
placed() {
  local at x y
  at=$(read_line at)
  x=${at% *} y=${at#* }
  expect "$1: the picture at the scale that fits, ${fit_w}x$fit_h" "$fit_w $fit_h" "$(read_line size)"
  if [ "$1" = title ]; then
    expect "$1: in the panel's middle, within a pixel (at $fit_x $fit_y)" yes \
      "$([ $((x - fit_x)) -ge -1 ] && [ $((x - fit_x)) -le 1 ] && [ $((y - fit_y)) -ge -1 ] && [ $((y - fit_y)) -le 1 ] && echo yes)"
  fi
  expect "$1: black outside the picture (no stretch, no crop)" 0 "$(read_line outside)"
  if [ "$whole" -gt 0 ]; then
    expect "$1: every game pixel a square of ${whole}x$whole" "1 nearest $whole-$whole $whole-$whole" \
      "$(read_line crisp) $(read_line sampling)"
  else
    expect "$1: smoothed, no column or row drawn wider than its neighbours" smooth "$(read_line sampling)"
  fi
}
# The title picture, drawn $1 x $2.
title_at() { echo "/^title 1\$/ { t = 1 } /^size $1 $2\$/ { s = 1 } END { exit !(t && s) }"; }

# The boot takes a while under emulation on a loaded machine, and so does
# Mesa's first frame, drawn by the processor.
said PELMORA-START 240 || fail_boot "the init did not start the launch script"
lines | grep -q '^PELMORA-NO-DISPLAY$' && fail_boot "the emulated GPU gave no display"
expect "the firmware's root holds no desktop GL" none "$(reported PELMORA-DESKTOP-GL 10)"
if [ "$(firmware_conf session)" = sway ]; then
  expect "sway's Wayland session runs" yes "$(lines | grep -q '^PELMORA-SESSION WAYLAND_DISPLAY=wayland-' && echo yes)"
  # The window shows first at its own size, floating in the middle...
  screen_until "$(title_at 480 272)" 240 || { cat "$work/read" 2>/dev/null; fail_boot "no title in a window of its own size"; }
  # ...and is then made full screen, late, by the firmware's helper.
  hvc_say fullscreen || fail_boot "the second serial line does not answer"
  screen_steady "$(title_at "$fit_w" "$fit_h")" 120
  need "the window made full screen after it showed: the title shown again at the panel's size" 0 $?
else
  screen_steady "$title" 240 || { cat "$work/read" 2>/dev/null; fail_boot "no title picture on the screen"; }
fi
placed title
libs=$(reported PELMORA-LIBS 10)
mapped() { echo "$libs" | tr ' ' '\n' | grep -c "$1"; }
expect "the game runs in its folder, beside PelmoraData/" "$gamedir" "$(reported PELMORA-CWD 10)"
settings=" $(reported PELMORA-ENV 10) "
set_to() { case $settings in *" $1 "*) echo yes ;; *) echo no ;; esac; }
expect "the port's libraries come first (LD_LIBRARY_PATH)" yes \
  "$(case $settings in *" LD_LIBRARY_PATH=$gamedir/libs.aarch64:"*) echo yes ;; *) echo no ;; esac)"
expect "swaps wait for the vertical blank" yes "$(set_to SDL12COMPAT_SYNC_TO_VBLANK=1)"
expect "nearest-pixel scaling asked for where the scale is whole, only there" "$([ "$whole" -gt 0 ] && echo yes || echo no)" \
  "$(set_to SDL12COMPAT_SCALE_METHOD=nearest)"
expect "the game has the port's sdl12-compat" 1 "$(mapped "^$gamedir/libs.aarch64/libSDL-1.2.so.0\$")"
expect "sdl12-compat draws through the firmware's SDL2" 1 "$(mapped '^/usr/lib/aarch64-linux-gnu/libSDL2-2.0.so.0')"
case $stack in
  sdl2) expect "the firmware's SDL2 is SDL2 itself (no SDL3 below it)" 0 "$(mapped 'libSDL3')" ;;
  sdl3) expect "the firmware's SDL2 is sdl2-compat, over the firmware's SDL3" 1 \
          "$(mapped '^/usr/lib/aarch64-linux-gnu/libSDL3.so.0')" ;;
esac
# The renderer: the firmware's own choice (an env line of firmware.conf),
# else GLES2.
renderer=$(firmware_conf env | sed -n 's/^SDL_RENDER_DRIVER=//p')
chosen="GLES2"
[ -z "$renderer" ] || chosen="the firmware's own choice, $renderer"
expect "SDL draws through $chosen" yes "$(set_to "SDL_RENDER_DRIVER=${renderer:-opengles2}")"
expect "the game draws through GLES2" 1 "$(mapped '/libGLESv2.so.2')"
expect "the game loads no desktop GL" 0 "$(mapped '/libGL.so.1')"
expect "the game loads no GLX" 0 "$(mapped '/libGLX')"

# ---- played on the pad, through PortMaster's gptokeyb --------------------------
expect "the handheld's pad is there" yes "$(lines | grep -q '^PELMORA-PAD ' && echo yes)"
# A button pressed and let go; the stick pushed to one side and let go.
tap() { local b; for b in "$@"; do pad_say "$b 1" "$b 0"; done; }
push() { pad_say "$1 $2" "$1 0"; }
# What the Nth run reported ($1, its words after them): waits up to $3
# seconds (30 by default) for its Nth such line.
run_reported() {
  local i
  for i in $(seq $((${3:-30} * 10))); do
    [ "$(lines | grep -c "^$1 ")" -ge "$2" ] && break
    kill -0 $qemu_pid 2>/dev/null || break
    sleep 0.1
  done
  lines | sed -n "s/^$1 //p" | sed -n "$2p"
}
# The Nth run's status, waited for up to $2 seconds.
ended() { run_reported PELMORA-STATUS "$1" "$2"; }
# The board's nine rows as read; the board and the queue on one line.
board_rows() { sed -n '/^board$/,/^queue /p' "$work/read" | sed '1d;$d'; }
state() { sed -n '/^board$/,/^queue /p' "$work/read" | tr '\n' ' '; }
title_back="$(title_at "$fit_w" "$fit_h")"

# The Nth run's gptokeyb has the pad open: it takes what the pad says.
pad_read() {
  local i
  for i in $(seq 1200); do
    [ "$(lines | grep -c '^PELMORA-GPTOKEYB-READS .*Pelmora Handheld Joypad')" -ge "$1" ] && return 0
    kill -0 $qemu_pid 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
# What the Nth run started with: gptokeyb's keyboard there, the game not
# kept waiting once it was, and the pad's mapping given to gptokeyb.
pad_line=$(grep -F ',Pelmora Handheld Joypad,' "$here/PortMaster/gamecontrollerdb.txt")
run_begun() {
  local waited
  checking="$firmware $panel, run $1"
  expect "gptokeyb's keyboard was there when the game started" yes \
    "$(case ", $(run_reported PELMORA-INPUTS "$1"), " in *", Fake Keyboard, "*) echo yes ;; *) echo no ;; esac)"
  # The script looks for the keyboard ten times a second, and the init
  # as often: a script that went on seconds after the keyboard came (to
  # the platform's helper, then the game) kept the player waiting for
  # nothing.
  waited=$(run_reported PELMORA-KEYBOARD-WAITED "$1")
  expect "the script went on to the game at most 2 s after gptokeyb's keyboard came" "at most 2000 ms" \
    "$(if [[ ! $waited =~ ^[0-9]+$ ]]; then echo "${waited:-no report}"; elif [ "$waited" -le 2000 ]; then
         echo "at most 2000 ms"; else echo "$waited ms"; fi)"
  expect "gptokeyb was given the pad's line of the controller database (SDL_GAMECONTROLLERCONFIG)" yes \
    "$(run_reported PELMORA-GPTOKEYB-ENV "$1" | grep -qF "SDL_GAMECONTROLLERCONFIG=$pad_line" && echo yes)"
  checking="$firmware $panel"
}
run_begun 1
pad_read 1; need "run 1: gptokeyb reads the pad" 0 $?
tap a
screen_steady "$dealt" 90 || { echo "what the screen showed:"; cat "$work/read"; }
need "A on the title deals three balls and three colours" yes "$(awk "$dealt" "$work/read" && echo yes)"
screen_until "$(cursor_at 4 4)" 30; expect "the cursor in the middle" 0 $?
placed game
tap right
screen_until "$(cursor_at 5 4)" 30; need "right on the d-pad moves the cursor" 0 $?

# The mapping, each entry judged by what the screen shows: on the rows
# that play the whole table (crisp panels, where the yellow frame reads).
if [ "$table" = table ]; then
  tap start
  screen_until "$title_back" 60; need "START in a game goes back to the title" 0 $?
  tap b
  screen_until "$dealt" 90; need "B on the title deals" 0 $?
  tap select
  screen_until "$title_back" 60; need "SELECT in a game goes back to the title" 0 $?
  tap x
  screen_until "$dealt" 90; need "X on the title deals" 0 $?
  screen_until "$(cursor_at 4 4)" 30
  # control | pressed as | the cell the cursor goes to
  while IFS='|' read -r control how cell; do
    case $how in
      tap) tap "$control" ;;
      *) push "$control" "$how" ;;
    esac
    screen_until "$(cursor_at $cell)" 30
    need "$control ${how/tap/} moves the cursor to $cell" 0 $?
  done <<'TABLE'
right|tap|5 4
down|tap|5 5
left|tap|4 5
up|tap|4 4
lx|32767|5 4
ly|32767|5 5
lx|-32767|4 5
ly|-32767|4 4
left|tap|3 4
left|tap|2 4
left|tap|1 4
left|tap|0 4
left|tap|8 4
right|tap|0 4
up|tap|0 3
up|tap|0 2
up|tap|0 1
up|tap|0 0
up|tap|0 8
down|tap|0 0
lx|-32767|8 0
ly|-32767|8 8
TABLE
  # The buttons the mapping leaves out change nothing: pressed, then right,
  # whose cursor step shows that they have been taken.
  before=$(state)
  tap y l1 r1 right
  screen_until "$(cursor_at 0 8)" 30
  expect "Y, L1 and R1 change nothing on the screen" "$before|selected none" "$(state)|selected $(read_line selected)"
  # A, B and X each select a ball (its yellow frame, seen once the cursor
  # has moved on). The last ball chosen has an empty cell beside it, where
  # it then goes.
  balls=$(board_rows | awk '{ for (x = 1; x <= 9; x++) if (substr($0, x, 1) ~ /[1-7]/) print x - 1, NR - 1, substr($0, x, 1) }')
  empty_beside() { # x y: an empty cell beside it, or nothing
    board_rows | awk -v x="$1" -v y="$2" '{ row[NR - 1] = $0 }
      END { split("1 0 -1 0 0 1 0 -1", d, " ")
        for (i = 1; i < 8; i += 2) { nx = x + d[i]; ny = y + d[i + 1]
          if (nx >= 0 && nx < 9 && ny >= 0 && ny < 9 && substr(row[ny], nx + 1, 1) == ".") { print nx, ny; exit } } }'
  }
  last=$(while read -r bx by colour; do [ -n "$(empty_beside "$bx" "$by")" ] && echo "$bx $by $colour" && break; done <<<"$balls")
  order=$(grep -vxF "$last" <<<"$balls"; echo "$last")
  cx=0 cy=8
  to() { # x y: the d-pad taps from the cursor's cell to there, the short way round
    local dx=$((($1 - cx + 9) % 9)) dy=$((($2 - cy + 9) % 9)) i
    for ((i = 0; i < (dx <= 4 ? dx : 9 - dx); i++)); do tap "$([ $dx -le 4 ] && echo right || echo left)"; done
    for ((i = 0; i < (dy <= 4 ? dy : 9 - dy); i++)); do tap "$([ $dy -le 4 ] && echo down || echo up)"; done
    cx=$1 cy=$2
    screen_until "$(cursor_at "$1" "$2")" 60
  }
  button=(a b x)
  i=0
  while read -r bx by colour; do
    to "$bx" "$by"
    tap "${button[$i]}"
    to $(((bx + 1) % 9)) "$by"
    screen_until "/^selected $bx $by\$/ { s = 1 } END { exit !s }" 30
    expect "${button[$i]^^} in a game selects the ball at $bx $by (its yellow frame)" 0 $?
    i=$((i + 1))
  done <<<"$order"
  # A turn: the ball X selected moves beside it, and three new balls come.
  read -r bx by colour <<<"$last"
  read -r tx ty <<<"$(empty_beside "$bx" "$by")"
  to "$tx" "$ty"
  tap a
  turned="$board_row"' { n += gsub(/[1-7]/, "") } END { exit n != 6 }'
  screen_until "$turned" 60
  expect "A on the cell beside the selected ball moves it, and three new balls come" "6 $colour" \
    "$(board_rows | tr -cd '1-7' | wc -c) $(board_rows | sed -n "$((ty + 1))p" | cut -c$((tx + 1)))"
fi
tap start
screen_until "$title_back" 90; need "START goes back to the title" 0 $?
# The port's screenshot is the title on a 640x480 panel (scripts/screenshots
# port makes it anew, through PELMORA_PORT_SCREENSHOT).
if [ "$panel $stack" = "640x480 sdl2" ]; then
  "$reader" "$work/screen.ppm" "$art" --png "$work/screen.png" >/dev/null
  if [ -n "${PELMORA_PORT_SCREENSHOT:-}" ]; then
    cp "$work/screen.png" "$PELMORA_PORT_SCREENSHOT"
  else
    expect "the port's screenshot shows the title as a 640x480 panel does" same \
      "$(cmp -s "$work/screen.png" "$port/pelmora/screenshot.png" && echo same || echo different)"
  fi
fi
# How each run ends: START on the title here; on the table's rows, in the
# runs that follow, SELECT on the title, GUIDE in a game, and gptokeyb's
# kill (SELECT held, then START, the game ended while both are held down).
tap "$([ "$table" = table ] && echo start || echo select)"
need "$([ "$table" = table ] && echo START || echo SELECT) on the title ends the game, and the launch script ends 0" 0 "$(ended 1 60)"
runs=1
if [ "$table" = table ]; then
  # The Nth run takes what the pad says once its gptokeyb reads the pad
  # and its game reads gptokeyb's keyboard and has made its renderer (on
  # KMS/DRM, GLES loaded: the last game's picture may still be on the
  # panel, so the screen cannot tell), or once its window shows the title
  # (inside sway: the last game's window is gone by then).
  run_ready() {
    local i ready=no
    if [ "$stack" = sdl2 ]; then
      for i in $(seq 2400); do
        lines | awk -v n="$1" '/^PELMORA-STATUS / { s++ } s == n - 1 && /^PELMORA-READS .*Fake Keyboard/ { k = 1 }
          s == n - 1 && /^PELMORA-LIBS .*\/libGLESv2/ { g = 1 } END { exit !(k && g) }' && ready=yes && break
        kill -0 $qemu_pid 2>/dev/null || break
        sleep 0.1
      done
    else
      for i in $(seq 2400); do
        [ "$(lines | grep -c '^PELMORA-ENV ')" -ge "$1" ] && break
        sleep 0.1
      done
      screen_until "$(title_at 480 272)" 240 && hvc_say fullscreen && screen_until "$title_back" 120 && ready=yes
    fi
    [ $ready = yes ] || return 1
    run_begun "$1"
    pad_read "$1"
  }
  run_ready 2; need "run 2: the pad reaches the game" 0 $?
  tap select
  need "SELECT on the title ends the game, status 0" 0 "$(ended 2 60)"
  run_ready 3; need "run 3: the pad reaches the game" 0 $?
  tap a
  screen_until "$dealt" 90; need "run 3: A deals" 0 $?
  tap guide
  need "GUIDE in a game ends it, status 0" 0 "$(ended 3 60)"
  run_ready 4; need "run 4: the pad reaches the game" 0 $?
  tap a
  screen_until "$dealt" 90; need "run 4: A deals" 0 $?
  pad_say "select 1"
  pad_say "start 1"
  need "SELECT held with START: gptokeyb's kill ends the game, both still held, and the script ends 0" 0 "$(ended 4 30)"
  pad_say "start 0" "select 0"
  runs=4
fi
for run in $(seq $runs); do
  checking="$firmware $panel, run $run"
  expect "the launch script asked for the pad's set-up (get_controls)" called "$(run_reported PELMORA-GET-CONTROLS "$run")"
  expect "gptokeyb ran beside the game with the port's mapping" "-1 pelmora -c ./pelmora.gptk" \
    "$(run_reported PELMORA-GPTOKEYB "$run")"
  expect "the platform's helper was asked for the game (pm_platform_helper)" "$gamedir/pelmora" \
    "$(run_reported PELMORA-PLATFORM-HELPER "$run")"
  expect "log.txt holds what the run wrote on standard error" "$gamedir/pelmora" \
    "$(run_reported "PELMORA-LOG pm_platform_helper:" "$run")"
  expect "nothing is left running (pm_finish ended gptokeyb)" none "$(run_reported PELMORA-LEFT "$run")"
done
checking="$firmware $panel"
control=$(firmware_conf control)
expect "gptokeyb started through the firmware's ESUDO" \
  "$(grep -q '^ESUDO=""' "$here/firmwares/$firmware/control.txt" && echo "(not asked)" || echo "$control/gptokeyb -1 pelmora -c ./pelmora.gptk")" \
  "$(reported PELMORA-SUDO 10)"
said PELMORA-DONE 30; expect "the init reports its end" 0 $?
off=no
machine_off 30 && off=yes
expect "the machine powers off by itself" yes $off
finish
