#!/usr/bin/env bash
# The art generator's palette check refuses a palette that some eyes
# cannot read: the game's old one, whose blue and violet look the same
# with protanopia and whose queue balls look alike in grey. It writes no
# bitmap then.
#   palette_test.sh ARTGEN CONSOLE_FONT
set -u
artgen=$1
font=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data" "$work/icons"
old=db2921,29ad38,295ceb,f5d41f,b338d1,1fc7d1,e6e6e6
"$artgen" --palette "$old" "$font" "$work/data" "$work/icons" 2>"$work/said"
status=$?
failures=0
fail() { echo "FAIL: $1"; cat "$work/said"; failures=$((failures + 1)); }
[ "$status" -eq 1 ] || fail "status $status, expected 1"
grep -q "balls 3 and 5 are only .* apart in protanopia" "$work/said" || fail "no word of blue and violet"
grep -q "pairs of queue balls look alike in grey" "$work/said" || fail "no word of the queue in grey"
[ -z "$(ls -A "$work/data")" ] || fail "bitmaps written: $(ls "$work/data")"
echo "$((failures == 0)) passed, $((failures > 0)) failed"
[ "$failures" -eq 0 ]
