#!/usr/bin/env bash
# A version is not configured without its entry in NEWS.md: the Debian
# changelog and the metadata's releases are made from that entry, and a
# build would otherwise name the last version's. On a copy of the source,
# each case below must stop CMake in one line that names the entry it
# lacks. Then, on the source itself, both are held against NEWS.md, item
# for item, and the source package's debian/changelog must be the one
# made from NEWS.md, line for line: its version, each entry's items and
# date.
#   news_test.sh SOURCE VERSION
set -u
source=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/expect.sh"
check_said=$work/err

# case | what is changed in the copy | the line CMake must say
while IFS='|' read -r case change line; do
  rm -rf "$work/src" "$work/build"
  mkdir "$work/src"
  tar -C "$source" --exclude='./build*' --exclude=./.git --exclude='./dist/pelmora-*' -cf - . | tar -C "$work/src" -xf -
  sed -i "$change" "$work/src/${case%% *}"
  cmake -S "$work/src" -B "$work/build" >"$work/out" 2>"$work/err"
  check "$case: refused" test $? -ne 0
  check "$case: said in one line" grep -qxF "  $line" "$work/err"
  check "$case: nothing configured" test ! -e "$work/build/Makefile"
done <<LIST
CMakeLists.txt bumped to $version.1|s/^project(pelmora VERSION $version /project(pelmora VERSION $version.1 /|NEWS.md's newest entry is $version, not this version $version.1: add its entry
NEWS.md without $version's entry|0,/^## $version (/s//## 0.0.1 (/|NEWS.md's newest entry is 0.0.1, not this version $version: add its entry
LIST

# What is made of the entries, in the source as it is: each item's text
# as NEWS.md words it, in the metadata's releases (its lines joined by
# one space) and in the Debian changelog (its lines as they are).
rm -rf "$work/build"
cmake -S "$source" -B "$work/build" >"$work/out" 2>"$work/err"
check "the source as it is: configured" test $? -eq 0
news_items() { # VERSION|text, an item a line, its lines joined by one space
  awk '/^## [0-9.]+ \(/ { v = $2; next } v == "" { next }
       /^- / { if (item != "") print v "|" item; item = substr($0, 3); next }
       /^  / && item != "" { item = item " " substr($0, 3); next }
       { if (item != "") print v "|" item; item = "" }
       END { if (item != "") print v "|" item }' "$source/NEWS.md"
}
metainfo_items() {
  sed -n -e 's/^ *<release version="\([^"]*\)".*/\1/p' -e 's/^ *<li>\(.*\)<\/li>$/|\1/p' "$work/build/dist/"*.metainfo.xml |
    awk '/^\|/ { print v $0; next } { v = $0 }' | sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g'
}
expect "the metadata's releases: every item of NEWS.md, worded as there" "$(news_items)" "$(metainfo_items)"
expect "the Debian changelog: every item of NEWS.md, its lines as there" \
  "$(awk '/^## [0-9.]+ \(/ { v = 1; next } v && /^(- |  )/' "$source/NEWS.md" | sed -e 's/^- /  * /' -e 's/^  \([^*]\)/    \1/')" \
  "$(grep -E '^(  \* |    )' "$work/build/dist/changelog.Debian")"
check "debian/changelog is the one made from NEWS.md (version $version-1 on top)" \
  diff "$work/build/dist/changelog.Debian" "$source/debian/changelog"

finish
