#!/usr/bin/env bash
# The port on an emulated ARM64 handheld (machine.sh) standing in for one
# firmware (firmwares/NAME: where it keeps PortMaster and the ports, its
# control.txt, its SDL stack) with one panel, as that firmware's PortMaster
# runs it: our init, standing in for the firmware's start-up, runs the
# port's Pelmora.sh from the menu's folder, with the environment that
# firmware's start-up gives it and nothing more, on a root that has no
# desktop GL: SDL draws through GLES2, which the launch script asks for,
# or through the renderer the firmware chose itself. The test
# reads the screen, types on the emulated keyboard, and reads from the
# serial line what the machine itself saw: the game's working folder,
# settings and loaded libraries, the launch script's status, what the
# stand-ins were asked and the processes left.
#   system_test.sh PORT_DIR SDL2_IMAGES SDL3_IMAGES INIT SCREEN_READ FIRMWARE PANEL
# SDL2_IMAGES, SDL3_IMAGES: "KERNEL_DIR ROOT_DIR" of each stack (images.sh).
# PANEL (WIDTHxHEIGHT): the title, and a game after Space, stand whole at
# the largest scale that fits the panel, in its middle, black outside;
# crisp (nearest-pixel) where that scale is whole, smoothed where it is
# not, so that no column or row of the game is drawn wider than its
# neighbours. Inside sway, the window is first shown at its own size and
# made full screen after (firmwares/rocknix/): the title must then be
# shown again, at the panel's scale.
set -u
port=$(readlink -f "$1") init=$4 reader=$5 firmware=$6 panel=$7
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
# A line of the read.
read_line() { sed -n "s/^$1 //p" "$work/read"; }

width=${panel%x*} height=${panel#*x}
machine_root "$width" "$height" "$firmware"
images=${stacks[$stack]}
machine_boot "$width" "$height" ""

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
  screen_until "$(title_at "$fit_w" "$fit_h")" 120
  expect "the window made full screen after it showed: the title shown again at the panel's size" 0 $?
else
  screen_until "$title" 240 || { cat "$work/read" 2>/dev/null; fail_boot "no title picture on the screen"; }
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

keys spc
screen_until "$dealt" 90 || { echo "what the screen showed:"; cat "$work/read"; }
expect "Space deals three balls and three colours" yes "$(awk "$dealt" "$work/read" && echo yes)"
screen_until "$(cursor_at 4 4)" 30; expect "the cursor in the middle" 0 $?
placed game
keys right
screen_until "$(cursor_at 5 4)" 30; expect "right moves the cursor" 0 $?
keys esc
screen_until "$(title_at "$fit_w" "$fit_h")" 90; expect "Escape goes back to the title" 0 $?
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
keys esc
said "PELMORA-STATUS 0" 60; expect "Escape on the title ends the game, and the launch script ends 0" 0 $?
expect "the launch script asked for the pad's set-up (get_controls)" called "$(reported PELMORA-GET-CONTROLS 10)"
expect "gptokeyb was started on the game with the port's mapping" "-1 pelmora -c ./pelmora.gptk" \
  "$(reported PELMORA-GPTOKEYB 10)"
control=$(firmware_conf control)
expect "gptokeyb started through the firmware's ESUDO" \
  "$(grep -q '^ESUDO=""' "$here/firmwares/$firmware/control.txt" && echo "(not asked)" || echo "$control/gptokeyb -1 pelmora -c ./pelmora.gptk")" \
  "$(reported PELMORA-SUDO 10)"
expect "nothing is left running (gptokeyb ended)" none "$(reported PELMORA-LEFT 10)"
said PELMORA-DONE 30; expect "the init reports its end" 0 $?
off=no
machine_off 30 && off=yes
expect "the machine powers off by itself" yes $off
finish
