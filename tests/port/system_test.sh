#!/usr/bin/env bash
# The port on an emulated ARM64 handheld (machine.sh), as PortMaster runs
# it: our init, standing in for the firmware's start-up, runs the port's
# Pelmora.sh from the card's ports folder, with SDL2 drawing through GLES2
# (SDL_RENDER_DRIVER=opengles2) on a root that has no desktop GL. The test
# reads the screen, types on the emulated keyboard, and reads from the
# serial line what the machine itself saw: the game's working folder and
# loaded libraries, the launch script's status, the gptokeyb stand-in's
# arguments and the processes left.
#   system_test.sh PORT_DIR KERNEL_DIR FIRMWARE_DIR INIT SCREEN_READ MODE
# MODE: 960x544 (a panel twice the game's size: the title crisp at twice
# its size, a deal, the cursor, back to the title and out) or 640x480 (the
# title whole, centred, at the scale that fits, as the port's screenshot
# shows it).
set -u
port=$(readlink -f "$1") images="$2 $3" init=$4 reader=$5 mode=$6
work=$(mktemp -d)
. "$(dirname "$0")/machine.sh"
# The machine goes with the test, however the test ends.
trap '[ -n "$qemu_pid" ] && kill -9 $qemu_pid 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP
. "$(dirname "$0")/../support/expect.sh"
checking=$mode
fail_boot() {
  echo "FAIL: $mode: $1"
  lines | tail -n 30
  failures=$((failures + 1))
  finish
}
# A line of the read.
read_line() { sed -n "s/^$1 //p" "$work/read"; }

width=${mode%x*} height=${mode#*x}
machine_root "$width" "$height"
machine_boot "$width" "$height" ""

# The boot takes a while under emulation on a loaded machine, and so does
# Mesa's first frame, drawn by the processor.
said PELMORA-START 180 || fail_boot "the init did not start the launch script"
lines | grep -q '^PELMORA-NO-DISPLAY$' && fail_boot "the emulated GPU gave no display"
expect "the firmware's root holds no desktop GL" none "$(reported PELMORA-DESKTOP-GL 10)"
screen_until "$title" 180 || { cat "$work/read" 2>/dev/null; fail_boot "no title picture on the screen"; }
libs=$(reported PELMORA-LIBS 10)
has() { case " $libs " in *" $1 "*) echo yes ;; *) echo no ;; esac; }
has_name() { echo "$libs" | tr ' ' '\n' | grep -q "/$1" && echo yes || echo no; }
expect "the game runs in its folder, beside PelmoraData/" /roms/ports/pelmora "$(reported PELMORA-CWD 10)"
settings=" $(reported PELMORA-ENV 10) "
set_to() { case $settings in *" $1 "*) echo yes ;; *) echo no ;; esac; }
expect "the port's libraries come first (LD_LIBRARY_PATH)" yes \
  "$(case $settings in *" LD_LIBRARY_PATH=/roms/ports/pelmora/libs.aarch64:"*) echo yes ;; *) echo no ;; esac)"
expect "swaps wait for the vertical blank" yes "$(set_to SDL12COMPAT_SYNC_TO_VBLANK=1)"
expect "the game has the port's sdl12-compat" yes "$(has /roms/ports/pelmora/libs.aarch64/libSDL-1.2.so.0)"
expect "sdl12-compat draws through the firmware's SDL2" yes \
  "$(echo "$libs" | tr ' ' '\n' | grep -q '^/usr/lib/aarch64-linux-gnu/libSDL2-2.0.so.0' && echo yes || echo no)"
expect "the game draws through GLES2" yes "$(has_name 'libGLESv2.so.2')"
expect "the game loads no desktop GL" no "$(has_name 'libGL.so.1')"
expect "the game loads no GLX" no "$(has_name 'libGLX')"

case $mode in
  960x544)
    expect "the title fills the panel" "0 0" "$(read_line at)"
    expect "the title at exactly twice its size" "960 544" "$(read_line size)"
    expect "nearest-pixel scaling asked for" yes "$(set_to SDL12COMPAT_SCALE_METHOD=nearest)"
    expect "the title's pixels crisp" 1 "$(read_line crisp)"
    keys spc
    screen_until "$dealt" 60; expect "Space deals three balls and three colours" 0 $?
    screen_until "$(cursor_at 4 4)" 20; expect "the cursor in the middle" 0 $?
    keys right
    screen_until "$(cursor_at 5 4)" 20; expect "right moves the cursor" 0 $?
    keys esc
    screen_until "$title" 60; expect "Escape goes back to the title" 0 $?
    ;;
  640x480)
    # 480x272 at 4/3 is 640x362.67: the rows above and below stay black.
    expect "the title whole across the panel" 0 "$(read_line at | cut -d' ' -f1)"
    top=$(read_line at | cut -d' ' -f2)
    expect "the title in the panel's middle (its top at $top)" yes "$([ "${top:-0}" -ge 58 ] && [ "${top:-0}" -le 59 ] && echo yes)"
    expect "the title at the scale that fits" "640 363" "$(read_line size)"
    expect "smoothed, not nearest-pixel, at a scale of 4/3" no "$(set_to SDL12COMPAT_SCALE_METHOD=nearest)"
    # The port's screenshot is this screen (scripts/screenshots port makes
    # it anew, through PELMORA_PORT_SCREENSHOT).
    "$reader" "$work/screen.ppm" "$art" --png "$work/screen.png" >/dev/null
    if [ -n "${PELMORA_PORT_SCREENSHOT:-}" ]; then
      cp "$work/screen.png" "$PELMORA_PORT_SCREENSHOT"
    else
      expect "the port's screenshot shows the title as a 640x480 panel does" same \
        "$(cmp -s "$work/screen.png" "$port/pelmora/screenshot.png" && echo same || echo different)"
    fi
    ;;
esac
keys esc
said "PELMORA-STATUS 0" 60; expect "Escape on the title ends the game, and the launch script ends 0" 0 $?
expect "gptokeyb was started on the game with the port's mapping" "-1 pelmora -c ./pelmora.gptk" \
  "$(reported PELMORA-GPTOKEYB 10)"
expect "nothing is left running (gptokeyb ended)" none "$(reported PELMORA-LEFT 10)"
said PELMORA-DONE 30; expect "the init reports its end" 0 $?
off=no
machine_off 30 && off=yes
expect "the machine powers off by itself" yes $off
finish
