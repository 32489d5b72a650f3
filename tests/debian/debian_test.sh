#!/usr/bin/env bash
# The Debian packages as a distribution takes them, made by scripts/debian:
# the source package and its packages for amd64, arm64 and armhf built in
# clean Debian 12 roots, and the amd64 one in a clean root of trixie.
# lintian finds no error and no warning in the source or any package;
# each package's programs are built for its architecture (armhf's with the
# hard-float convention) and its other files are the amd64 package's,
# byte for byte; every package whose files the build used is in the
# source's Build-Depends; the source's own test (debian/tests/) passes when
# autopkgtest runs it in a clean root on the package, and fails on a
# package whose game cannot start; the armhf game draws its title under
# qemu-arm.
#   debian_test.sh DIR SCREEN_READ
# DIR holds scripts/debian's folders: DIR/bookworm (the source, amd64,
# arm64, armhf) and DIR/trixie (amd64); SCREEN_READ is the screen reader
# (tests/emulated/screen_read.cpp). Needs root, for the roots.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(readlink -f "$1")
reader=$(readlink -f "$2")
. "$here/scripts/archive.sh"
. "$here/scripts/stamp.sh"
. "$here/tests/support/expect.sh"
version=$PELMORA_VERSION
work=$(mktemp -d)
mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/tests/support/xsession.sh"
cache=${PELMORA_DEBIAN_CACHE:-$HOME/.cache/pelmora-debian}
deb() { echo "$dir/$1/pelmora_$version-1_$2.deb"; }

# ---- lintian ---------------------------------------------------------------------------
# Its errors and warnings fail it; its notes are shown. The overrides
# that debian/ holds say why each is there.
for file in "$dir/bookworm/pelmora_$version-1.dsc" "$(deb bookworm amd64)" "$(deb bookworm arm64)" \
  "$(deb bookworm armhf)" "$(deb trixie amd64)"; do
  lintian --fail-on error,warning "$file" >"$work/lintian" 2>&1
  check "lintian finds no error or warning in ${file#"$dir/"}" test $? -eq 0
  grep -v 'running with root privileges' "$work/lintian" | sed 's/^/  /'
done

# ---- each architecture's package -----------------------------------------------------
# The machine, and for ARM the float convention, of each ELF file of a
# package, a line each.
elf_kinds() {
  local file
  find "$1" -type f | LC_ALL=C sort | while read -r file; do
    [ "$(head -c4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    printf '%s %s%s\n' "${file#"$1"}" "$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')" \
      "$(readelf -h "$file" | grep -q 'hard-float ABI' && echo ', hard-float')"
  done
}
# The package's files with their modes and owners, and the checksums of
# all but the game; the launcher's with the folder of the architecture's
# libraries (where it looks for sdl12-compat) written as amd64's.
files_of() {
  local triplet
  triplet=$(dpkg-architecture -a "$(dpkg-deb -f "$1" Architecture)" -qDEB_HOST_MULTIARCH 2>/dev/null)
  dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }'
  dpkg-deb -I "$1" md5sums | grep -vE ' usr/(lib/games/pelmora/pelmora|games/pelmora)$'
  dpkg-deb --fsys-tarfile "$1" | tar -xOf - ./usr/games/pelmora | sed "s|/usr/lib/$triplet/|/usr/lib/x86_64-linux-gnu/|g" | md5sum
}
declare -A machine=([amd64]="Advanced Micro Devices X86-64" [arm64]=AArch64 [armhf]="ARM, hard-float")
for arch in amd64 arm64 armhf; do
  file=$(deb bookworm "$arch")
  check "the $arch package is made" test -f "$file" || continue
  expect "the $arch package's architecture" "$arch" "$(dpkg-deb -f "$file" Architecture)"
  mkdir -p "$work/$arch" && dpkg-deb -x "$file" "$work/$arch"
  expect "the $arch package's programs are built for it" "/usr/lib/games/pelmora/pelmora ${machine[$arch]}" \
    "$(elf_kinds "$work/$arch" | tr '\n' ';' | sed 's/;$//')"
  if [ "$arch" = armhf ]; then
    expect "the armhf game passes its floats in VFP registers" "Tag_ABI_VFP_args: VFP registers" \
      "$(readelf -A "$work/armhf/usr/lib/games/pelmora/pelmora" | grep -o 'Tag_ABI_VFP_args: .*')"
  fi
  [ "$arch" = amd64 ] && continue
  files_of "$(deb bookworm amd64)" >"$work/files-amd64"
  files_of "$file" >"$work/files-$arch"
  check "the $arch package holds the amd64 one's files, the same but the game" \
    diff "$work/files-amd64" "$work/files-$arch"
done
file=$(deb trixie amd64)
check "the source builds in a clean trixie root" test -f "$file"
files_of "$(deb bookworm amd64)" >"$work/files-amd64"
files_of "$file" >"$work/files-trixie" 2>/dev/null
check "built on trixie, it holds the same files" diff "$work/files-amd64" "$work/files-trixie"

# ---- Build-Depends ---------------------------------------------------------------------
# Each package that owns a file the build's CMake found (scripts/debian's
# .uses), and that the clean root did not hold already, is named in the
# source's Build-Depends: a line dropped that another package brings in
# along with its own still fails here. (One whose absence fails the
# build fails scripts/debian.)
named=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$dir/bookworm/pelmora_$version-1.dsc" | sed '1s/^Build-Depends://;$d' |
  tr ',' '\n' | sed 's/^ *//;s/[ :(<].*//' | grep -v '^$' | sort -u)
for uses in "$dir"/bookworm/*.uses "$dir"/trixie/*.uses; do
  check "${uses#"$dir/"} names some package" test -s "$uses"
  expect "each package whose files the build used is in Build-Depends (${uses#"$dir/"}); not there" "" \
    "$(comm -23 "$uses" <(echo "$named") | tr '\n' ' ' | sed 's/ $//')"
done

# ---- autopkgtest -----------------------------------------------------------------------
# A clean Debian 12 root with apt's lists and a player who is not root,
# made once here; each run has a fresh copy, with /proc and the terminals
# mounted in it and the archive's packages (kept for the next run).
if ! mmdebstrap --quiet --mode=root --variant=apt --skip=cleanup/apt/lists "${ARCHIVE_MMDEBSTRAP[@]}" \
  --customize-hook='chroot "$1" useradd --create-home player' \
  bookworm "$work/testbed.tar" "$(archive_mirror)" >"$work/testbed.log" 2>&1; then
  tail -n 20 "$work/testbed.log"
  echo "FAIL: $(archive_said "$work/testbed.log" || echo "no clean root for autopkgtest")"
  failures=$((failures + 1))
  finish
fi
# autopkgtest_run NAME DEB: the source's tests on the package DEB, in a
# fresh root; autopkgtest's status, its summary in $work/NAME/summary.
autopkgtest_run() {
  local root=$work/testbed-$1 status
  mkdir -p "$root" && tar -xf "$work/testbed.tar" -C "$root"
  mount -t proc proc "$root/proc" && mounted=("$root/proc" "${mounted[@]}")
  mount --bind /dev/pts "$root/dev/pts" && mounted=("$root/dev/pts" "${mounted[@]}")
  # Linked in, not mounted: a run beside this one keeps its own apt lock.
  archive_cache_take "$cache/bookworm/archives" "$root/var/cache/apt/archives"
  autopkgtest --user=player --output-dir "$work/$1" "$dir/bookworm/pelmora_$version-1.dsc" "$2" \
    -- chroot "$root" >"$work/$1.log" 2>&1
  status=$?
  archive_cache_keep "$root/var/cache/apt/archives" "$cache/bookworm/archives"
  umount "$root/dev/pts" "$root/proc"
  rm -rf "$root"
  return $status
}
autopkgtest_run installed "$(deb bookworm amd64)"
status=$?
check "autopkgtest passes on the package (status $status)" test "$status" -eq 0 ||
  sed -n '/^play /,$p;/FAIL/p' "$work/installed.log" | head -n 40
check "its test \"play\" ran and passed" grep -qE '^play +PASS' "$work/installed/summary"

# The same package with a game that cannot start: the test must fail.
dpkg-deb -R "$(deb bookworm amd64)" "$work/broken-tree"
: >"$work/broken-tree/usr/lib/games/pelmora/pelmora"
(cd "$work/broken-tree" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
dpkg-deb --root-owner-group -b "$work/broken-tree" "$work/pelmora_$version-1_amd64.deb" >/dev/null
autopkgtest_run broken "$work/pelmora_$version-1_amd64.deb"
status=$?
# autopkgtest's status 4: a test failed.
expect "autopkgtest fails on a package whose game cannot start (its status)" 4 "$status"
check "its test \"play\" failed, saying the window did not open" grep -q "FAIL: the game's window opens" \
  "$work/broken.log"

# ---- the armhf game under qemu-arm -------------------------------------------------------
# Debian 12's armhf SDL 1.2, unpacked (kept for the next run), with the
# package unpacked into it; the game started under qemu-arm in its
# bitmaps' folder, on a virtual display, shows the title, 1:1.
armhf_root=$cache/armhf-sdl
(
  flock 9
  if [ ! -f "$armhf_root/.complete" ]; then
    rm -rf "$armhf_root"
    mmdebstrap --quiet --variant=extract --architectures=armhf "${ARCHIVE_MMDEBSTRAP[@]}" \
      --include=libsdl1.2debian bookworm "$armhf_root" "$(archive_mirror)" && touch "$armhf_root/.complete"
  fi
) 9>"$cache/armhf-sdl.lock" >"$work/armhf.log" 2>&1
check "Debian 12's armhf SDL 1.2 is unpacked" test -f "$armhf_root/.complete" || tail -n 20 "$work/armhf.log"
rm -rf "$work/armhf-root" && cp -a "$armhf_root" "$work/armhf-root" && dpkg-deb -x "$(deb bookworm armhf)" "$work/armhf-root"
xvfb_start
(cd "$work/armhf-root/usr/share/games/pelmora" &&
  exec qemu-arm -L "$work/armhf-root" "$work/armhf-root/usr/lib/games/pelmora/pelmora") >"$work/armhf-game.log" 2>&1 &
game=$!
title=no
if window=$(window_wait); then
  for i in $(seq 150); do
    window_shot "$window" "$work/armhf.ppm" &&
      "$reader" "$work/armhf.ppm" "$work/armhf-root/usr/share/games/pelmora/PelmoraData" >"$work/read" 2>/dev/null &&
      grep -qx 'title 1' "$work/read" && grep -qx 'size 480 272' "$work/read" && title=yes && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.2
  done
fi
expect "the armhf game, under qemu-arm, draws its title 1:1" yes "$title"
[ "$title" = yes ] || cat "$work/armhf-game.log" "$work/read" 2>/dev/null
xdotool key Pause 2>/dev/null
status_wait "$game"
expect "and Pause quits it with status 0" 0 "$STATUS"
finish
