#!/usr/bin/env bash
# The arm64 package as installed on an ARM64 machine that boots to a
# console, without a desktop, as a Raspberry Pi often does: a root of
# Debian 12's arm64 packages with the package and what it depends on,
# sdl12-compat (which it recommends) over SDL2 and Mesa, booted on the
# emulated ARM64 machine of the port's tests (tests/port/machine.sh, its
# kernel and init) with a 1280x720 display. The init runs the installed
# /usr/games/pelmora, which plays on KMS/DRM; the test reads the screen
# and types on the machine's keyboard: the title, Space deals a game,
# Right moves the cursor, and Pause quits with status 0.
#   arm64_test.sh DEB INIT SCREEN_READ
# INIT is the port tests' init (tests/port/init.c) built for aarch64,
# SCREEN_READ the screen reader (tests/emulated/screen_read.cpp).
set -u
deb=$(readlink -f "$1") init=$2 reader=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
. "$top/scripts/archive.sh"
. "$top/tests/port/machine.sh"
trap '[ -n "$qemu_pid" ] && kill -9 $qemu_pid 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP
. "$top/tests/support/expect.sh"
fail_boot() {
  echo "FAIL: $1"
  lines | tail -n 30
  failures=$((failures + 1))
  finish
}
cache=${PELMORA_DEBIAN_CACHE:-$HOME/.cache/pelmora-debian}/bookworm-arm64/archives
archive_cache_take "$cache" "$work/archives"

# The root: the package with its dependencies, as apt resolves them,
# sdl12-compat, and Mesa's EGL, GLES2 and GBM, through which SDL2 draws on
# KMS/DRM.
# apt takes the package from a folder of the same name inside the root.
mkdir -p "$work/root" "$work/package"
cp "$deb" "$work/package/"
if ! mmdebstrap --quiet --variant=extract --architectures=arm64 "${ARCHIVE_MMDEBSTRAP[@]}" \
  --include="bash,dash,coreutils,libsdl1.2-compat,libegl1,libegl-mesa0,libgles2,libgbm1,libgl1-mesa-dri,libudev1,$work/package/${deb##*/}" \
  --setup-hook="mkdir -p \"\$1$work/package\" && cp $work/package/${deb##*/} \"\$1$work/package/\"" \
  --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
  --setup-hook="sync-in $work/archives /var/cache/apt/archives" \
  --customize-hook="sync-out /var/cache/apt/archives $work/fetched" \
  bookworm "$work/root/tree" "$(archive_mirror)" >"$work/root.log" 2>&1; then
  tail -n 20 "$work/root.log"
  fail_boot "$(archive_said "$work/root.log" || echo "no arm64 root with the package")"
fi
# The screen is read against the package's own bitmaps.
dpkg-deb -x "$deb" "$work/unpacked"
archive_cache_keep "$work/fetched" "$cache"
art=$work/unpacked/usr/share/games/pelmora/PelmoraData
rm -rf "$work"/root/tree/usr/share/{doc,man,info,locale} "$work/root/tree/var/cache/apt" "$work/root/tree$work"
(cd "$work/root/tree" && find . | cpio -o -H newc --quiet >"../root.cpio")
check "the root holds the package's game and Debian's sdl12-compat" \
  test -x "$work/root/tree/usr/lib/games/pelmora/pelmora" -a -e "$work/root/tree/usr/lib/aarch64-linux-gnu/sdl12-compat/libSDL-1.2.so.0"
rm -rf "$work/root/tree"

# The machine's own part: the init, the display's EDID, and what the
# init runs, as a console's start-up would: the installed game.
stack=sdl2
images="$("$top/tests/port/images.sh" kernel sdl2) $work/root"
mkdir -p "$extra"/{dev,proc,sys,tmp,run,root} "$extra/firmware/edid" "$extra/console"
cp "$init" "$extra/init"
panel_edid 1280 720 >"$extra/firmware/edid/panel.bin"
printf 'menu /console\n' >"$extra/firmware.conf"
printf '#!/bin/sh\nexec /usr/games/pelmora\n' >"$extra/console/Pelmora.sh"
machine_boot 1280 720 ""

said PELMORA-START 240 || fail_boot "the init did not start the game"
lines | grep -q '^PELMORA-NO-DISPLAY$' && fail_boot "the emulated GPU gave no display"
screen_steady "$title" 240 || { cat "$work/read" 2>/dev/null; fail_boot "no title on the screen"; }
# Drawn so by sdl12-compat over SDL2: classic SDL 1.2 has no KMS/DRM.
expect "the title, at the largest scale that fits 1280x720" "1271 720" "$(sed -n 's/^size //p' "$work/read")"
press spc
screen_steady "$dealt" 90; expect "Space deals three balls, with three colours next" 0 $?
screen_until "$(cursor_at 4 4)" 30; expect "the cursor starts in the middle" 0 $?
press right
screen_until "$(cursor_at 5 4)" 30; expect "Right moves the cursor" 0 $?
[ "$failures" -eq 0 ] || { echo "what the screen showed:"; cat "$work/read"; }
press pause
expect "Pause quits the game, status 0" 0 "$(reported PELMORA-STATUS 60)"
machine_off 60; expect "the machine powers off" 0 $?
finish
