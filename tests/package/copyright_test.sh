#!/usr/bin/env bash
# debian/copyright, in Debian's machine-readable format, must say whose
# each file of the source is and under which licence: every file git
# tracks matches the pattern of one of its Files paragraphs (as Debian
# matches them: "*" any characters, "/" included, and "?" one), every
# pattern matches a file, and every licence named has its text.
#   copyright_test.sh SOURCE
set -u
source=$1
. "$(dirname "$0")/../support/expect.sh"
copyright=$source/debian/copyright

# The patterns of the Files paragraphs, one a line (a field's
# continuation lines go on naming them).
patterns=$(awk '/^Files:/ { on = 1; sub(/^Files:/, ""); print; next }
                on && /^[ \t]/ { print; next } { on = 0 }' "$copyright" | tr ' \t' '\n\n' | grep -v '^$')
files=$(git -C "$source" ls-files)
check "git tracks the source's files" test -n "$files"

uncovered=() unused=()
declare -A used=()
while read -r file; do
  covered=no
  while read -r pattern; do
    # shellcheck disable=SC2053 # the pattern is matched as a pattern
    if [[ $file == $pattern ]]; then
      covered=yes used[$pattern]=1
    fi
  done <<<"$patterns"
  [ "$covered" = yes ] || uncovered+=("$file")
done <<<"$files"
while read -r pattern; do
  [ -n "${used[$pattern]:-}" ] || unused+=("$pattern")
done <<<"$patterns"
expect "every file is covered by a Files paragraph; not covered" "" "${uncovered[*]}"
expect "every pattern names a file; naming none" "" "${unused[*]}"

# Each licence a Files paragraph names has a paragraph of its own with
# its text.
missing=()
while read -r licence; do
  awk -v l="$licence" '$0 == "License: " l { getline; if ($0 ~ /^ /) found = 1 } END { exit !found }' "$copyright" ||
    missing+=("$licence")
done < <(awk '/^Files:/ { f = 1 } /^$/ { f = 0 } f && /^License: / { sub(/^License: /, ""); print }' "$copyright" | sort -u)
expect "every licence named has its text; without it" "" "${missing[*]}"
finish
