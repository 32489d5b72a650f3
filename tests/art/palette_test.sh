#!/usr/bin/env bash
# The art generator's palette check, one check at a time: each palette
# below fails in one way alone, and the generator must say exactly that
# and write no bitmap; the game's own palette passes, with its smallest
# figures at or above the floors.
#   palette_test.sh ARTGEN CONSOLE_FONT
set -u
artgen=$1
font=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
fail() { echo "FAIL: $1"; sed 's/^/  said: /' "$work/said"; failures=$((failures + 1)); }

# The game's colours in order: red, green, lavender, yellow, purple, slate,
# white; each row changes one of them (the old palette, several).
# name | palette | what the generator must say, one line a check failed
cases=(
  "protanopia alone|081db9,36d694,d0b3ff,ffff00,b03ce6,6d8b87,e8ffff|balls 1 and 5 are only 11.9 apart in protanopia"
  "deuteranopia alone|ff3509,36d694,d0b3ff,ffff00,ef53df,6d8b87,e8ffff|balls 3 and 5 are only 10.5 apart in deuteranopia"
  "tritanopia alone|ff3509,36d694,8cbcee,ffff00,b03ce6,6d8b87,e8ffff|balls 2 and 3 are only 9.2 apart in tritanopia"
  "white and yellow in tritanopia|ff3509,36d694,d0b3ff,ffff00,b03ce6,6d8b87,f9f5f2|balls 4 and 7 are only 10.7 apart in tritanopia"
  "the old palette|db2921,29ad38,295ceb,f5d41f,b338d1,1fc7d1,e6e6e6|balls 3 and 5 are only 3.5 apart in protanopia;balls 3 and 5 are only 6.3 apart in deuteranopia;balls 2 and 6 are only 12.1 apart in tritanopia"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name palette expected <<<"$c"
  rm -rf "$work/data" "$work/icons"
  mkdir "$work/data" "$work/icons"
  "$artgen" --palette "$palette" "$font" "$work/data" "$work/icons" 2>"$work/said"
  status=$?
  grep -v '^pelmora_artgen: no bitmaps written$' "$work/said" | sed 's/^pelmora_artgen: //; s/ (CIEDE2000.*//' >"$work/got"
  tr ';' '\n' <<<"$expected" >"$work/want"
  if [ "$status" -ne 1 ]; then fail "$name: status $status, expected 1"
  elif ! cmp -s "$work/got" "$work/want"; then fail "$name: not said as expected: $(tr '\n' ';' <"$work/want")"
  elif [ -n "$(ls -A "$work/data")" ]; then fail "$name: bitmaps written: $(ls "$work/data")"
  else passed=$((passed + 1)); fi
done

# The game's own palette: written, and its figures stated.
rm -rf "$work/data" "$work/icons"
mkdir "$work/data" "$work/icons"
"$artgen" --report "$font" "$work/data" "$work/icons" >"$work/report" 2>"$work/said"
status=$?
least() { awk -v what="$1" 'index($0, what) == 1 { sub(/.*: /, ""); print $1 }' "$work/report"; }
if [ "$status" -ne 0 ] || [ ! -s "$work/data/sprites.bmp" ]; then fail "the game's palette: status $status"
else passed=$((passed + 1)); fi
for vision in "normal vision" protanopia deuteranopia tritanopia; do
  d=$(least "bodies, $vision")
  if awk -v d="${d:-0}" 'BEGIN { exit !(d >= 15) }'; then passed=$((passed + 1))
  else fail "the game's palette: bodies only ${d:-?} apart in $vision"; fi
done
marks=$(least "queue marks")
if [ "${marks:-0}" -ge 8 ]; then passed=$((passed + 1))
else fail "the game's queue marks only ${marks:-?} pixels apart"; fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
