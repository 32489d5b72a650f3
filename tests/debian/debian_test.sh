#!/usr/bin/env bash
# The Debian packages as a distribution takes them, made by scripts/debian:
# the source package and its packages for amd64, arm64 and armhf built in
# clean Debian 12 roots, and the amd64 one in a clean root of trixie.
# lintian finds no error and no warning in the source or any package;
# each package's programs are built for its architecture (armhf's with the
# hard-float convention) and its other files are the amd64 package's,
# byte for byte; every package whose files the build used is in the
# source's Build-Depends; each game is linked with every hardening flag;
# the native builds ran the package's own tests; the source's own test
# (debian/tests/) passes when autopkgtest runs it in a clean root on the
# package, on classic SDL and on sdl12-compat, and fails on a package whose
# game cannot start or ends with an error; the armhf game draws its title
# under qemu-arm.
#   debian_test.sh DIR SCREEN_READ
# DIR holds scripts/debian's folders: DIR/bookworm (the source, amd64,
# arm64, armhf) and DIR/trixie (amd64), and DIR/run, made before this
# run's packages: a file of DIR older than it is an earlier run's, and
# fails. SCREEN_READ is the screen reader (tests/emulated/screen_read.cpp).
# Needs root, for the roots.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(readlink -f "$1")
reader=$(readlink -f "$2")
. "$here/scripts/archive.sh"
. "$here/scripts/stamp.sh"
. "$here/tests/support/expect.sh"
version=$PELMORA_VERSION
. "$here/tests/support/roots.sh"
work=$(mktemp -d)
# However it ends (a signal too), all it started ends, and its roots'
# mounts are undone, before its files go.
trap 'roots_end "$work" || exit 1' EXIT
. "$here/tests/support/xsession.sh"
cache=${PELMORA_DEBIAN_CACHE:-$HOME/.cache/pelmora-debian}
deb() { echo "$dir/$1/pelmora_$version-1_$2.deb"; }
# made WHAT FILE: the file is there, and this run's.
made() { check "$1 is made by this run" test -f "$2" -a "$2" -nt "$dir/run"; }

# ---- lintian ---------------------------------------------------------------------------
# Its errors and warnings fail it; its notes are shown. The overrides
# that debian/ holds say why each is there.
check "the run's mark is there ($dir/run)" test -f "$dir/run"
for file in "$dir/bookworm/pelmora_$version-1.dsc" "$(deb bookworm amd64)" "$(deb bookworm arm64)" \
  "$(deb bookworm armhf)" "$(deb trixie amd64)"; do
  made "${file#"$dir/"}" "$file" || continue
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
# The hardening a game is linked with: DYN (PIE), RELRO, NOW (-z now:
# every symbol bound at its start, so that all of RELRO is read-only).
hardening_of() {
  local said
  said=$(readelf -hld "$1")
  echo "$(sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p' <<<"$said")" \
    "$(grep -qw GNU_RELRO <<<"$said" && echo RELRO)" "$(grep -qE 'BIND_NOW|Flags:.* NOW( |$)' <<<"$said" && echo NOW)"
}
declare -A machine=([amd64]="Advanced Micro Devices X86-64" [arm64]=AArch64 [armhf]="ARM, hard-float")
for arch in amd64 arm64 armhf; do
  file=$(deb bookworm "$arch")
  [ -f "$file" ] || continue
  expect "the $arch package's architecture" "$arch" "$(dpkg-deb -f "$file" Architecture)"
  mkdir -p "$work/$arch" && dpkg-deb -x "$file" "$work/$arch"
  expect "the $arch package's programs are built for it" "/usr/lib/games/pelmora/pelmora ${machine[$arch]}" \
    "$(elf_kinds "$work/$arch" | tr '\n' ';' | sed 's/;$//')"
  expect "the $arch game is linked as PIE, with its relocations read-only and bound at its start" \
    "DYN RELRO NOW" "$(hardening_of "$work/$arch/usr/lib/games/pelmora/pelmora")"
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
files_of "$(deb bookworm amd64)" >"$work/files-amd64"
files_of "$file" >"$work/files-trixie" 2>/dev/null
check "built on trixie, it holds the same files" diff "$work/files-amd64" "$work/files-trixie"

# The native builds ran the package's own tests (the cross builds are
# made with nocheck): CTest tallied more than none, and none failed.
for log in "$dir/bookworm/pelmora_$version-1_amd64.build" "$dir/trixie/pelmora_$version-1_amd64.build"; do
  made "${log#"$dir/"}" "$log" || continue
  check "${log#"$dir/"}: the package's own tests ran and passed" \
    grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$log"
done

# ---- Build-Depends ---------------------------------------------------------------------
# Each package that owns a file the build's CMake found (scripts/debian's
# .uses), and that the clean root did not hold already, is named in the
# source's Build-Depends: a line dropped that another package brings in
# along with its own still fails here. (One whose absence fails the
# build fails scripts/debian.)
named=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$dir/bookworm/pelmora_$version-1.dsc" | sed '1s/^Build-Depends://;$d' |
  tr ',' '\n' | sed 's/^ *//;s/[ :(<].*//' | grep -v '^$' | sort -u)
for uses in "$dir"/bookworm/*.uses "$dir"/trixie/*.uses; do
  made "${uses#"$dir/"}" "$uses" || continue
  check "${uses#"$dir/"} names some package" test -s "$uses"
  expect "each package whose files the build used is in Build-Depends (${uses#"$dir/"}); not there" "" \
    "$(comm -23 "$uses" <(echo "$named") | tr '\n' ' ' | sed 's/ $//')"
done

# ---- the archive at its worst ----------------------------------------------------------
# mirror_start MODE [URL]: a stand-in mirror (mirror.py) of that mode, its
# address in $mirror_url, what it answered in $work/mirror-MODE.log.
mirror_start() {
  python3 "$here/tests/debian/mirror.py" "$@" >"$work/mirror-$1.port" 2>"$work/mirror-$1.log" &
  mirror=$!
  until_true 10 test -s "$work/mirror-$1.port" || return 1
  mirror_url=http://127.0.0.1:$(head -n1 "$work/mirror-$1.port")
}
# A busy mirror, failing each file's first four requests (one more than
# apt's own three tries again): a clean root made with the options the
# scripts give apt is made all the same.
mirror_start flaky "$(archive_mirror)" 4
check_said=$work/flaky-root.log
check "a clean root is made from a mirror that fails each file's first four requests" \
  mmdebstrap --mode=root --variant=extract --include=hello "${ARCHIVE_MMDEBSTRAP[@]}" bookworm "$work/flaky-root" \
  "$mirror_url" >"$check_said" 2>&1
check_said=
check "that mirror failed some requests" grep -q '^503 ' "$work/mirror-flaky.log"
kill "$mirror"
rm -rf "$work/flaky-root"
# A mirror without the suite (the security archive's, given for the
# archive's own): scripts/debian says so.
mirror_start empty
PELMORA_DEBIAN_MIRROR=$mirror_url/debian-security "$here/scripts/debian" --out "$work/nosuite" amd64 >"$work/nosuite.log" 2>&1
expect "scripts/debian, given a mirror without the suite, fails" 1 "$?"
expect "and says the mirror has no such suite" \
  "scripts/debian: the mirror $mirror_url/debian-security has no suite bookworm: apt found no dists/bookworm/Release there" \
  "$(tail -n1 "$work/nosuite.log")"
kill "$mirror"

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
# autopkgtest_run NAME DEB [SETUP]: the source's tests on the package DEB,
# in a fresh root, the shell commands SETUP run in it first; autopkgtest's
# status, its summary in $work/NAME/summary, its log in $work/NAME.log.
autopkgtest_run() {
  local root=$work/testbed-$1 status
  mkdir -p "$root" && tar -xf "$work/testbed.tar" -C "$root"
  root_mount "$root"
  # Linked in, not mounted: a run beside this one keeps its own apt lock.
  archive_cache_take "$cache/bookworm/archives" "$root/var/cache/apt/archives"
  autopkgtest --user=player ${3:+--setup-commands="$3"} --output-dir "$work/$1" \
    "$dir/bookworm/pelmora_$version-1.dsc" "$2" -- chroot "$root" >"$work/$1.log" 2>&1 </dev/null
  status=$?
  archive_cache_keep "$root/var/cache/apt/archives" "$cache/bookworm/archives"
  root_unmount "$root" && rm -rf --one-file-system "$root"
  return $status
}
# On the package: on classic SDL 1.2, as a testbed that installs no
# Recommends has it, and on sdl12-compat, which its Recommends bring.
# sdl | the commands that make the testbed so | the library the game runs on
while IFS='|' read -r sdl setup library; do
  autopkgtest_run "$sdl" "$(deb bookworm amd64)" "$setup"
  status=$?
  check "autopkgtest passes on the package, on $sdl (status $status)" test "$status" -eq 0 ||
    sed -n '/^play /,$p;/FAIL/p' "$work/$sdl.log" | head -n 40
  check "its test \"play\" ran and passed, on $sdl" grep -qE '^play +PASS' "$work/$sdl/summary"
  expect "its game ran on $sdl" "the game runs on $library" \
    "$(grep -m1 -o 'the game runs on [^ ]*' "$work/$sdl.log" | sed 's/\.so\.[.0-9]*$/.so/')"
done <<'EOF'
classic||/usr/lib/x86_64-linux-gnu/libSDL-1.2.so
sdl12-compat|apt-get install -y -q libsdl1.2-compat|/usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so
EOF

# The same package, its game changed, as a player would meet it: the test
# must fail (autopkgtest's status 4), saying what the player saw.
broken_empty() { : >"$1"; }
broken_status() {
  mv "$1" "$1.real"
  printf '#!/bin/sh\n"$0.real" "$@"\nexit 3\n' >"$1" && chmod 755 "$1"
}
# name | the failure play must name
while IFS='|' read -r name words; do
  rm -rf "$work/tree" && dpkg-deb -R "$(deb bookworm amd64)" "$work/tree"
  "broken_$name" "$work/tree/usr/lib/games/pelmora/pelmora"
  (cd "$work/tree" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
  mkdir -p "$work/$name-deb"
  dpkg-deb --root-owner-group -b "$work/tree" "$work/$name-deb/pelmora_$version-1_amd64.deb" >/dev/null
  autopkgtest_run "$name" "$work/$name-deb/pelmora_$version-1_amd64.deb"
  status=$?
  expect "autopkgtest fails on a package whose game is \"$name\" (its status)" 4 "$status"
  check "its test \"play\" failed, saying \"$words\"" grep -qF "FAIL: $words" "$work/$name.log"
done <<'EOF'
empty|the game's window opens
status|Pause quits with status 0 (status 3)
EOF

# ---- the source of a work tree -----------------------------------------------------------
# A checkout with a change not yet committed and a file git does not track:
# the source holds the change and names it, and names the file it leaves
# out.
git clone -q --no-hardlinks "$here" "$work/checkout"
echo "changed, not committed" >>"$work/checkout/README.md"
echo "not tracked" >"$work/checkout/notes.txt"
check_said=$work/checkout.log
check "scripts/debian makes the source of a work tree" \
  sh -c 'cd "$1" && scripts/debian --out "$2" none >"$3" 2>&1' _ "$work/checkout" "$work/checkout-source" "$check_said"
orig=$work/checkout-source/pelmora_$version.orig.tar.gz
expect "the source holds the change" "changed, not committed" \
  "$(tar -xzOf "$orig" "pelmora-$version/README.md" 2>/dev/null | tail -n1)"
expect "the source leaves out the file git does not track" "" "$(tar -tzf "$orig" 2>/dev/null | grep notes.txt)"
expect "it names the change, and the file left out" \
  "scripts/debian: the source holds the work tree's changes, not yet committed, to:|  README.md|scripts/debian: left out of the source, as git does not track them:|  notes.txt" \
  "$(grep -E '^(scripts/debian: |  )' "$check_said" | tr '\n' '|' | sed 's/|$//')"
check_said=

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
