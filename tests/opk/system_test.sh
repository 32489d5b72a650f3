#!/usr/bin/env bash
# The handheld's own screen path, off the device: the emulated handheld
# (machine.sh) boots our own init (init.c), which starts the game on the
# first virtual terminal with SDL's framebuffer driver, as the firmware
# does. The test reads the screen, types on the emulated keyboard, and
# reads the game's exit status and the console's modes from the serial
# line.
#   system_test.sh CPU KIND OPK_DIR KERNEL SCREEN_READ MODE
# KIND: static (the static binary) or opk (the OPK's game on the musl and
# SDL libraries that scripts/opk builds, laid out as on the device). MODE:
# 480x272 (two games: keys, the title and back, the power switch),
# 640x480 (the picture whole and unskewed on a larger screen) or none (no
# framebuffer: status 255, nothing printed). PELMORA_OPK_TOOLCHAIN names
# the toolchain that builds the init.
set -u
cpu=$1 kind=$2 dir=$(readlink -f "$3") kernel=$4 reader=$5 mode=$6
work=$(mktemp -d)
. "$(dirname "$0")/machine.sh"
# The machine goes with the test, however the test ends.
trap '[ -n "$qemu_pid" ] && kill -9 $qemu_pid 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP
. "$(dirname "$0")/../support/expect.sh"
name="$cpu $kind $mode"
checking=$name

machine_root "$kind" || { echo "FAIL: $name: the init did not build"; finish; }
case $mode in
  480x272) video="video=cirrusfb:480x272M-16@60" vga=(-vga cirrus) runs=2 ;;
  640x480) video="video=cirrusfb:640x480M-16@60" vga=(-vga cirrus) runs=1 ;;
  none) video="" vga=(-vga none) runs=1 ;;
esac
machine_boot "$cpu" "$kernel" "$video pelmora.runs=$runs" "${vga[@]}"
# The console as the init saw it before and after game $1.
console_same() {
  local before after
  before=$(reported "PELMORA-CONSOLE $1 before" 10)
  after=$(reported "PELMORA-CONSOLE $1 after" 10)
  expect "game $1: the console after is as before ($before)" "$before" "$after"
}
# Game $1 paused in its loop, as it does 50 times a second: a kernel or C
# library whose sleeps fail at once lets it run flat out, never waiting.
paused() {
  local waits
  waits=$(reported "PELMORA-WAITS $1" 10)
  expect "game $1 waits in its loop at least 10 times (it waited: ${waits:-no line})" yes "$([ "${waits:-0}" -ge 10 ] && echo yes)"
}

# The init's lines may take a while on a loaded machine: the boot itself
# takes some seconds under emulation.
if ! said "PELMORA-START 1" 120; then
  echo "FAIL: $name: the init did not start the game"; lines | tail -n 20; failures=$((failures + 1)); finish
fi
case $mode in
  480x272)
    screen_until "$title" 60; expect "the title on the framebuffer" 0 $?
    expect "the picture at the screen's corner" "at 0 0" "$(head -n1 "$work/read")"
    keys spc
    screen_until "$dealt" 30; expect "Space deals three balls and three colours" 0 $?
    screen_until "$(cursor_at 4 4)" 10; expect "the cursor in the middle" 0 $?
    keys right
    screen_until "$(cursor_at 5 4)" 10; expect "right moves the cursor" 0 $?
    keys up up up up up
    screen_until "$(cursor_at 5 8)" 10; expect "up wraps at the top edge" 0 $?
    keys esc
    screen_until "$title" 30; expect "Escape goes back to the title" 0 $?
    keys esc
    said "PELMORA-STATUS 1 0" 30; expect "Escape on the title ends the game with 0" 0 $?
    console_same 1
    paused 1
    said "PELMORA-START 2" 30 && screen_until "$title" 60; expect "the second game's title" 0 $?
    keys spc
    screen_until "$dealt" 30; expect "the second game deals" 0 $?
    keys pause
    said "PELMORA-STATUS 2 0" 30; expect "the power switch ends a game with 0" 0 $?
    console_same 2
    paused 2
    ;;
  640x480)
    screen_until "$title" 60; expect "the title whole and unskewed on a 640x480 screen" 0 $?
    keys esc
    said "PELMORA-STATUS 1 0" 30; expect "Escape on the title ends the game with 0" 0 $?
    console_same 1
    ;;
  none)
    said "PELMORA-STATUS 1 255" 60; expect "without a framebuffer the game ends with 255" 0 $?
    printed=$(lines | sed -n '/^PELMORA-START 1$/,/^PELMORA-STATUS 1 /p' | sed '1d;$d')
    expect "and prints nothing" "" "$printed"
    ;;
esac
said "PELMORA-DONE" 30; expect "the init reports its end" 0 $?
off=no
machine_off 30 && off=yes
expect "the machine powers off by itself" yes $off
finish
