#!/usr/bin/env bash
# scripts/port takes sdl12-compat's source only when its tar stream is the
# one the project pins, and says in one line what to fetch when it has
# none; either way it stops before it builds or keeps anything.
#   source_test.sh REPOSITORY GOOD_TARBALL
set -u
repo=$1 good=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/expect.sh"
export PELMORA_PORT_CACHE=$work/cache
unset PELMORA_SDL12COMPAT

# Another tar stream in a gzip wrapper: the good source with one file changed.
mkdir "$work/src"
tar -xzf "$good" -C "$work/src"
echo '/* changed */' >>"$work/src/sdl12-compat-release-1.2.68/src/SDL12_compat.c"
tar -czf "$work/other.tar.gz" -C "$work/src" sdl12-compat-release-1.2.68
"$repo/scripts/port" --source "$work/other.tar.gz" >"$work/out" 2>&1
expect "another source is refused" 1 $?
expect "and said so in one line" 1 "$(grep -c "is not sdl12-compat 1.2.68's source" "$work/out")"
printf 'not a tarball' >"$work/junk.tar.gz"
"$repo/scripts/port" --source "$work/junk.tar.gz" >/dev/null 2>&1
expect "a file that is no tarball is refused" 1 $?
expect "nothing refused is kept" "" "$(ls "$work/cache" 2>/dev/null)"

"$repo/scripts/port" >"$work/out" 2>&1
expect "without a source it stops" 1 $?
expect "and says in one line what to download, and where to put it" \
  "1 yes yes" "$(wc -l <"$work/out") $(grep -q 'release-1.2.68' "$work/out" && echo yes) $(grep -q "$work/cache/sdl12-compat-release-1.2.68.tar.gz" "$work/out" && echo yes)"

finish
