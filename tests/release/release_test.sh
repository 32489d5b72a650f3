#!/usr/bin/env bash
# A release anyone can check: scripts/release, run twice on this commit, in
# two fresh clones at folders of different depth, a minute apart or more,
# with another time zone, locale and umask each time, must write the same
# bytes into dist/pelmora-VERSION/; where a file differs, diffoscope says
# how. Each download must name the one version (the CMake project's), and
# a version without its entry in NEWS.md is refused in one line. The
# caches (~/.cache/pelmora-*) are shared by the two builds, their build
# folders are not.
#   tests/release/release_test.sh [SDL12COMPAT_SOURCE]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
source=${1:-}
[ -z "$source" ] || source=$(readlink -f "$source")
. "$here/scripts/stamp.sh"
version=$PELMORA_VERSION
# Both clones are of the commit checked out now, whatever lands meanwhile.
commit=$(git -C "$here" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/tests/support/expect.sh"

# release FOLDER TZ LC_ALL UMASK: this commit cloned into FOLDER and
# released there, with that time zone, locale and umask; its output in
# FOLDER.log.
release() {
  mkdir -p "$(dirname "$1")"
  (
    umask "$4"
    git clone -q "$here" "$1" && cd "$1" && git checkout -q "$commit" &&
      env -u SOURCE_DATE_EPOCH TZ="$2" LC_ALL="$3" scripts/release ${source:+--source "$source"}
  ) >"$1.log" 2>&1
}

first=$work/a/pelmora
second=$work/b/c/d/pelmora
began=$(date +%s)
release "$first" UTC0 C 022
check "the first release is made" test $? -eq 0 || tail -n 20 "$first.log"
# The second begins a minute after the first began, or later.
while [ $(($(date +%s) - began)) -lt 61 ]; do sleep 1; done
release "$second" KIR-14 fr_FR.UTF-8 077
check "the second release is made (another folder, time zone, locale and umask)" test $? -eq 0 ||
  tail -n 20 "$second.log"
a=$first/dist/pelmora-$version
b=$second/dist/pelmora-$version

# ---- the same bytes ------------------------------------------------------------------
names="RELEASE-NOTES.md SHA256SUMS pelmora-$version-mips32-static.tar.gz pelmora-$version-portmaster.zip pelmora-$version-web.zip pelmora-$version.opk pelmora_$version.orig.tar.gz pelmora_$version-1.dsc pelmora_$version-1.debian.tar.xz pelmora_$version-1_amd64.deb pelmora_$version-1_arm64.deb pelmora_$version-1_armhf.deb pelmora-$version-windows-x64.zip pelmora-$version-setup-x64.exe"
check "the release holds the downloads (the source, the source package, three architectures' packages, the OPK, the static binary, the port, the web page, the Windows zip and installer), their checksums and notes" \
  test "$(ls "$a" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')" = "$(echo "$names" | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')"
check "both releases hold the same files" test "$(ls "$a" 2>/dev/null)" = "$(ls "$b" 2>/dev/null)"
for name in $names; do
  check "$name is the same in both releases" cmp -s "$a/$name" "$b/$name" ||
    { [ -f "$a/$name" ] && [ -f "$b/$name" ] && diffoscope --text - "$a/$name" "$b/$name" | head -n 150; }
done
check "the checksums hold" sh -c "cd '$a' && sha256sum --quiet -c SHA256SUMS"
check "SHA256SUMS names every file of the release but itself" \
  test "$(awk '{ sub(/^\*/, "", $2); print $2 }' "$a/SHA256SUMS" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')" = \
  "$(ls "$a" 2>/dev/null | grep -vx SHA256SUMS | LC_ALL=C sort | tr '\n' ' ')"

# The source is the commit as git archives it, debian/ aside.
git -C "$here" archive --format=tar --prefix="pelmora-$version/" "$commit" -- . ':(exclude)debian' |
  gzip -9n >"$work/source.tar.gz"
check "the source tarball is git's archive of the commit, without debian/" \
  cmp -s "$work/source.tar.gz" "$a/pelmora_$version.orig.tar.gz"

# ---- one version ---------------------------------------------------------------------
released=$(sed -n "s/^## $version (\([0-9-]*\))$/\1/p" "$here/NEWS.md")
deb=$a/pelmora_${version}-1_amd64.deb
mkdir -p "$work/deb" && dpkg-deb -x "$deb" "$work/deb" 2>/dev/null
check "the package's version is $version-1" test "$(dpkg-deb -f "$deb" Version 2>/dev/null)" = "$version-1"
check "the package's launcher says $version" test "$("$work/deb/usr/games/pelmora" --version 2>/dev/null)" = "pelmora $version"
check "the package's metadata: release $version of $released, the newest" \
  grep -q "^    <release version=\"$version\" date=\"$released\">" "$work/deb/usr/share/metainfo/"*.metainfo.xml
check "the source package's version is $version-1" grep -qx "Version: $version-1" "$a/pelmora_$version-1.dsc"
check "the package's changelog: $version-1 on top" \
  sh -c "zcat '$work/deb/usr/share/doc/pelmora/changelog.Debian.gz' | head -n1 | grep -q '^pelmora ($version-1) '"
check "the OPK's entry names $version" sh -c \
  "unsquashfs -cat '$a/pelmora-$version.opk' default.lepus.desktop | grep -qx 'X-Pelmora-Version=$version'"
check "the static binary's note names $version" sh -c \
  "tar -xOzf '$a/pelmora-$version-mips32-static.tar.gz' pelmora/README.txt | head -n1 | grep -q '^Pelmora $version for '"
zip=$a/pelmora-$version-portmaster.zip
check "the port's README names $version" sh -c "unzip -p '$zip' pelmora/README.md | grep -qx 'Version $version.'"
check "the port's gameinfo.xml is dated $released" sh -c \
  "unzip -p '$zip' pelmora/gameinfo.xml | grep -q '<releasedate>${released//-/}T000000</releasedate>'"
zip=$a/pelmora-$version-web.zip
check "the web page names $version" sh -c "unzip -p '$zip' index.html | grep -q 'Pelmora $version\.</p>'"
check "the web page's worker names $version" sh -c "unzip -p '$zip' sw.js | grep -qx 'const VERSION = \"$version\";'"
zip=$a/pelmora-$version-windows-x64.zip
check "the Windows zip's folder and README name $version" \
  sh -c "unzip -p '$zip' Pelmora-$version/README.txt | grep -q '^Pelmora $version for 64-bit Windows'"
check "the Windows installer names $version" sh -c "strings -el -n 3 '$a/pelmora-$version-setup-x64.exe' | grep -qx '$version'"
check "the notes are $version's" test "$(head -n1 "$a/RELEASE-NOTES.md" 2>/dev/null)" = "# Pelmora $version"
# Between their heading and how to check a download, the notes hold the
# changes of the version's NEWS.md entry, as written there.
trimmed() { sed '/./,$!d' | tac | sed '/./,$!d' | tac; }
entry=$(git -C "$here" show "$commit:NEWS.md" |
  awk -v v="$version" '/^## / && found { exit } found { print } index($0, "## " v " (") == 1 { found = 1 }' | trimmed)
body=$(sed '1d;/^## Checking a download$/,$d' "$a/RELEASE-NOTES.md" 2>/dev/null | trimmed)
expect "the notes' changes are NEWS.md's entry for $version, line for line" "$entry" "$body"

# ---- no release without its changelog -------------------------------------------------
git clone -q "$here" "$work/unlisted" && git -C "$work/unlisted" checkout -q "$commit"
sed -i "s/^## $version (/## 0.0.0 (/" "$work/unlisted/NEWS.md"
(cd "$work/unlisted" && scripts/release) >"$work/out" 2>"$work/err"
check "without its entry in NEWS.md: refused" test $? -ne 0
check "without its entry in NEWS.md: said in one line" \
  sh -c "[ \"\$(wc -l <'$work/err')\" -eq 1 ] && grep -q 'NEWS.md has no entry for version $version' '$work/err'"
check "without its entry in NEWS.md: nothing made" test ! -e "$work/unlisted/dist/pelmora-$version"

finish
