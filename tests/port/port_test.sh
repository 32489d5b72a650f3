#!/usr/bin/env bash
# What the ARM64 port ships (scripts/port's build-port/), read as the
# devices, PortMaster's catalogue and a player read it, against the
# sources it is made from: the binaries' processor, the libraries and
# glibc versions they need (the oldest firmware has glibc 2.30 and no
# libstdc++ to lend), the zip's files, port.json, gameinfo.xml, the
# README, the licences, the gamepad mapping, and the catalogue's form.
#   port_test.sh PORT_BUILD_DIR REPOSITORY
set -u
dir=$(readlink -f "$1") repo=$2
tree=$dir/port
game=$tree/pelmora/pelmora
library=$tree/pelmora/libs.aarch64/libSDL-1.2.so.0
. "$(dirname "$0")/../support/expect.sh"

# ---- the binaries ---------------------------------------------------------------
needed() { readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | LC_ALL=C sort | tr '\n' ' '; }
newest_glibc() { objdump -T "$1" 2>/dev/null | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n1; }
# Symbols taken from elsewhere without a version: a library of the C
# library's linked without its version (a link that found the static
# archive instead) shows here. SDL 1.2's own symbols carry no versions.
unversioned() {
  objdump -T "$1" 2>/dev/null | awk '$0 ~ /\*UND\*/ && $2 != "w" && $0 !~ /GLIBC_/ { print $NF }' |
    grep -v '^SDL_' | LC_ALL=C sort | tr '\n' ' '
}
for binary in "$game" "$library"; do
  name=${binary#$tree/}
  expect "$name: an aarch64 ELF" AArch64 "$(readelf -h "$binary" 2>/dev/null | sed -n 's/^ *Machine: *//p')"
  glibc=$(newest_glibc "$binary")
  expect "$name: needs glibc 2.30 at most (it needs $glibc)" yes \
    "$([ -n "$glibc" ] && [ "$(printf '%s\n2.30\n' "$glibc" | sort -V | tail -n1)" = 2.30 ] && echo yes)"
  expect "$name: needs nothing of libstdc++ or libgcc" "" \
    "$(objdump -T "$binary" 2>/dev/null | grep -oE 'GLIBCXX_[0-9.]*|CXXABI_[0-9.]*|GCC_[0-9.]*' | sort -u | tr '\n' ' ')"
  expect "$name: every symbol of the C library by its version" "" "$(unversioned "$binary")"
done
expect "the game needs only SDL 1.2, libm and libc" "libSDL-1.2.so.0 libc.so.6 libm.so.6 " "$(needed "$game")"
expect "sdl12-compat needs only libc and libdl" "libc.so.6 libdl.so.2 " "$(needed "$library")"
expect "sdl12-compat's soname" libSDL-1.2.so.0 \
  "$(readelf -d "$library" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
expect "sdl12-compat loads the firmware's SDL2" yes "$(grep -aq 'libSDL2-2.0.so.0' "$library" && echo yes)"
# gptokeyb's hot-key ends the game by its process name, which the kernel
# cuts at 15 characters.
name=${game##*/}
expect "the game's name fits a process name" yes "$([ ${#name} -le 15 ] && echo yes)"

# ---- the zip -------------------------------------------------------------------
zip=$(readlink -f "$dir/pelmora.zip")
expect "the zip's files" "Pelmora.sh
pelmora/
pelmora/PelmoraData/
pelmora/PelmoraData/font.bmp
pelmora/PelmoraData/sprites.bmp
pelmora/PelmoraData/title.bmp
pelmora/README.md
pelmora/gameinfo.xml
pelmora/libs.aarch64/
pelmora/libs.aarch64/libSDL-1.2.so.0
pelmora/licenses/
pelmora/licenses/LICENSE.font.txt
pelmora/licenses/LICENSE.pelmora.txt
pelmora/licenses/LICENSE.sdl12-compat.txt
pelmora/pelmora
pelmora/pelmora.gptk
pelmora/port.json
pelmora/screenshot.png" "$(unzip -Z1 "$zip" 2>/dev/null | LC_ALL=C sort)"
# zipinfo's first column: - a file, d a folder, l a symbolic link.
expect "the zip holds plain files and folders only" "" \
  "$(unzip -Z "$zip" 2>/dev/null | awk '$1 ~ /^[-dl][-rwxsStT]+$/ && $1 !~ /^[-d]/')"
expect "the zip's launch script and game can be run" "-rwxr-xr-x -rwxr-xr-x" \
  "$(unzip -Z "$zip" Pelmora.sh pelmora/pelmora 2>/dev/null | awk '{ print $1 }' | tr '\n' ' ' | sed 's/ $//')"
expect "the zip's files are the built ones" "" \
  "$(cd "$tree" && for f in $(unzip -Z1 "$zip" | grep -v '/$'); do unzip -p "$zip" "$f" | cmp -s - "$f" || echo "$f"; done)"
expect "the launch script parses" 0 "$(bash -n "$tree/Pelmora.sh" 2>/dev/null; echo $?)"
# A PNG's size stands in its header, as two big-endian words at byte 16.
expect "the screenshot is a PNG of 640x480" "PNG 640 480" \
  "$(head -c 4 "$tree/pelmora/screenshot.png" | tail -c 3) $(od -An -tu1 -j16 -N8 "$tree/pelmora/screenshot.png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')"

# ---- port.json ------------------------------------------------------------------
json=$tree/pelmora/port.json
field() { jq -r "$1" "$json" 2>/dev/null; }
expect "port.json parses" 0 "$(jq -e . "$json" >/dev/null 2>&1; echo $?)"
expect "port.json: its format" 4 "$(field .version)"
expect "port.json: the zip's name" pelmora.zip "$(field .name)"
expect "port.json: what the zip installs" "Pelmora.sh pelmora/" "$(field '.items | join(" ")')"
expect "port.json: the title" Pelmora "$(field .attr.title)"
expect "port.json: the processor" aarch64 "$(field '.attr.arch | join(" ")')"
expect "port.json: ready to run, no runtime" "true null" "$(field '"\(.attr.rtr) \(.attr.runtime)"')"
expect "port.json: the glibc it needs is the binaries' newest" \
  "$(printf '%s\n' "$(newest_glibc "$game")" "$(newest_glibc "$library")" | sort -V | tail -n1)" "$(field .attr.min_glibc)"
# What the catalogue reads of the rest, as a player meets it: not
# experimental (the catalogue hides those by default), open to every
# player, no store and nothing else required, no image, nothing optional,
# and its porters named.
while IFS=$'\t' read -r key wanted; do
  expect "port.json: $key" "$wanted" "$(jq -c "$key" "$json" 2>/dev/null)"
done <<'EOF'
.attr.exp	false
.attr.availability	"full"
.attr.store	[]
.attr.reqs	[]
.attr.image	null
.items_opt	[]
.attr.porter | type == "array" and length > 0 and all(type == "string" and length > 0)	true
EOF
for key in desc inst; do
  expect "port.json: attr.$key says something" yes "$([ "$(field ".attr.$key | length")" -gt 40 ] && echo yes)"
done

# The catalogue's genres, as its tooling spells them.
genres=" action adventure arcade casino/card fps platformer puzzle racing rhythm rpg simulation sports strategy visual novel other "
expect "port.json: the genre a word of the catalogue's own, lowercase" puzzle "$(field '.attr.genres | join(" ")')"
expect "port.json: every genre one the catalogue knows" "" \
  "$(field '.attr.genres[]' | while read -r genre; do case $genres in *" $genre "*) ;; *) echo "$genre" ;; esac; done)"

# ---- what a player reads ---------------------------------------------------------
info=$tree/pelmora/gameinfo.xml
expect "gameinfo.xml parses" 0 "$(xmllint --noout "$info" >/dev/null 2>&1; echo $?)"
xpath() { xmllint --xpath "string($1)" "$info" 2>/dev/null; }
expect "gameinfo.xml: its path is the launch script as the zip spells it" "./$(unzip -Z1 "$zip" | grep '\.sh$')" \
  "$(xpath /gameList/game/path)"
image=$(xpath /gameList/game/image)
expect "gameinfo.xml: its image ($image) one the port holds" yes "$([ -n "$image" ] && [ -f "$tree/$image" ] && echo yes)"
expect "gameinfo.xml: the title" "$(field .attr.title)" "$(xpath /gameList/game/name)"
. "$repo/scripts/stamp.sh"
expect "the port's README is its own, with this version" same \
  "$(sed "s/@PELMORA_VERSION@/$PELMORA_VERSION/" "$repo/port/README.md" | cmp -s - "$tree/pelmora/README.md" && echo same)"
# Text: UTF-8, with no control characters but line ends, tabs and form feeds.
readable() {
  [ -s "$1" ] && iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1 &&
    ! tr -d '\t\n\r\f' <"$1" | LC_ALL=C grep -q '[[:cntrl:]]' && echo text || echo bytes
}
for licence in "$tree"/pelmora/licenses/*; do
  expect "${licence#$tree/}: readable text" text "$(readable "$licence")"
done
expect "the game's licence is the project's" same "$(cmp -s "$repo/LICENSE" "$tree/pelmora/licenses/LICENSE.pelmora.txt" && echo same)"

# ---- the catalogue's form ----------------------------------------------------------
catalogue=$dir/catalogue/pelmora
expect "the catalogue's folder: the script, the port's folder, README, screenshot, port.json, gameinfo.xml" \
  "Pelmora.sh README.md gameinfo.xml pelmora port.json screenshot.png" "$(ls "$catalogue" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
expect "the catalogue's README and screenshot are beside the port's folder, not in it" "" \
  "$(ls "$catalogue/pelmora" 2>/dev/null | grep -E '^(README.md|screenshot.png|port.json|gameinfo.xml)$')"
expect "the catalogue's folder name: lowercase letters, digits, . _ -" yes \
  "$(basename "$catalogue" | grep -qE '^[a-z0-9._-]+$' && echo yes)"
expect "the catalogue's port.json: its name, the folder's plus .zip" "$(basename "$catalogue").zip" \
  "$(jq -r .name "$catalogue/port.json" 2>/dev/null)"
expect "the catalogue's port.json: its items exactly the script and the folder" \
  "$(cd "$catalogue" && ls -d *.sh) $(basename "$catalogue")/" "$(jq -r '.items | join(" ")' "$catalogue/port.json" 2>/dev/null)"
expect "the catalogue's folder holds no launch script" "" "$(cd "$catalogue" && find pelmora -name '*.sh')"
expect "the catalogue's files are the zip's" "" \
  "$(cd "$catalogue" && for f in $(find . -type f | sed 's|^\./||'); do
       case $f in Pelmora.sh | pelmora/*) g=$f ;; *) g=pelmora/$f ;; esac
       cmp -s "$f" "$tree/$g" || echo "$f"; done)"

# ---- the gamepad mapping ---------------------------------------------------------
gptk=$tree/pelmora/pelmora.gptk
buttons=$(tr -s ' \n' ' ' <<<" a b x y l1 l2 l3 r1 r2 r3 start back guide up down left right left_analog_up left_analog_down
  left_analog_left left_analog_right right_analog_up right_analog_down right_analog_left right_analog_right ")
known_keys=$(tr -s ' \n' ' ' <<<" up down left right space enter esc leftctrl leftalt leftshift rightctrl rightalt rightshift tab
  backspace pause home end pageup pagedown insert delete repeat ")
mapping=$(sed 's/#.*//' "$gptk" | awk -F= 'NF == 2 { gsub(/[ \t]/, ""); print $1 " " $2 }')
unknown=
while read -r button key; do
  case $buttons in *" $button "*) ;; *) unknown+="$button " ;; esac
  case $known_keys in *" $key "*) ;; *) unknown+="$key " ;; esac
done <<<"$mapping"
expect "every button and key of the mapping is one gptokeyb knows" "" "$unknown"
# The handheld's buttons, as the game's keys table names them.
while read -r button key; do
  expect "the mapping: $button sends $key" "$key" "$(awk -v b="$button" '$1 == b { print $2 }' <<<"$mapping")"
done <<'TABLE'
up up
down down
left left
right right
left_analog_up up
left_analog_down down
left_analog_left left
left_analog_right right
a leftctrl
b leftalt
x space
start enter
back esc
guide pause
TABLE
expect "every button is mapped once" "" "$(awk '{ print $1 }' <<<"$mapping" | sort | uniq -d)"
# The catalogue's instructions name each button the mapping gives a key,
# by the name a player knows it by, and no button it leaves out.
inst=$(field .attr.inst)
while read -r name buttons; do
  given=no
  for button in $buttons; do [ -n "$(awk -v b="$button" '$1 == b' <<<"$mapping")" ] && given=yes; done
  said=$(grep -qwF -- "$name" <<<"$inst" && echo yes || echo no)
  expect "port.json: attr.inst $([ $given = yes ] && echo names || echo "leaves out") $name" "$given" "$said"
done <<'TABLE'
D-pad up down left right
left stick left_analog_up left_analog_down left_analog_left left_analog_right
right stick right_analog_up right_analog_down right_analog_left right_analog_right
A a
B b
X x
Y y
L1 l1
L2 l2
L3 l3
R1 r1
R2 r2
R3 r3
START start
SELECT back
MENU guide
TABLE

finish
