#!/usr/bin/env bash
# The Windows downloads (scripts/windows), as Windows reads them and as a
# player plays them under Wine, each run in a fresh Wine prefix of its own
# on a virtual display of its own:
#   windows_test.sh MODE DIR READER ASK SOURCE, MODE one of
#     program    what the zip holds, and its programs as Windows reads them
#     play       the zip's game played: its window's size, every key of the
#                mapping, three deals, its ends
#     fail       a game that cannot start says why
#     installer  the installer: install, play from the shortcut, upgrade,
#                uninstall
#     source     scripts/windows refuses an SDL2 source package whose files
#                fail its .dsc's checksums
# DIR holds the zip and the installer; READER is the screen reader
# (tests/emulated/screen_read.cpp), ASK the Windows helper window_ask.exe,
# SOURCE the project's folder (its installer script makes an older version).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine.sh"
. "$here/../support/expect.sh"
. "$here/../emulated/reads.sh"
mode=$1
dir=$2
reader=$3
ask=$4
source=$5
work=$(mktemp -d)
trap 'wine_end >/dev/null 2>&1; rm -rf "$work"' EXIT
. "$source/scripts/stamp.sh"
version=$PELMORA_VERSION
zip=$dir/pelmora-$version-windows-x64.zip
setup=$dir/pelmora-$version-setup-x64.exe
[ -f "$zip" ] && [ -f "$setup" ] || { echo "0 passed, 1 failed: no zip and installer of $version in $dir"; exit 1; }
name=Pelmora-$version
unzip -q "$zip" -d "$work/unpacked" || { echo "0 passed, 1 failed: the zip does not unpack"; exit 1; }
tree=$work/unpacked/$name
objdump=x86_64-w64-mingw32-objdump

# ---- what the zip holds, read as Windows reads it -----------------------------------
program() {
  expect "the zip holds one folder, $name" "$name" "$(ls "$work/unpacked")"
  expect "the folder's files" \
    "LICENSE.SDL2.txt LICENSE.font.txt LICENSE.sdl12-compat.txt LICENSE.txt PelmoraData/font.bmp PelmoraData/sprites.bmp PelmoraData/title.bmp README.txt SDL.dll SDL2.dll pelmora.exe" \
    "$(cd "$tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
  check "the zip is under 1.5 MB ($(stat -c %s "$zip") bytes)" [ "$(stat -c %s "$zip")" -lt 1500000 ]
  local text
  for text in README.txt LICENSE.txt LICENSE.SDL2.txt LICENSE.sdl12-compat.txt LICENSE.font.txt; do
    expect "$text ends every line with CR LF" 0 "$(grep -c -v $'\r$' "$tree/$text")"
  done
  check "README.txt gives the keys and how to start" \
    grep -q 'Left Ctrl, Left Alt or Space.*start a game' "$tree/README.txt"
  check "README.txt names the version" grep -q "^Pelmora $version for 64-bit Windows" "$tree/README.txt"
  check "the SDL2 licence is zlib's" grep -q 'This software is provided .as-is.' "$tree/LICENSE.SDL2.txt"
  check "the sdl12-compat licence is zlib's" grep -q 'This software is provided .as-is.' "$tree/LICENSE.sdl12-compat.txt"

  local file dlls
  for file in pelmora.exe SDL.dll SDL2.dll; do
    checking=$file
    expect "built for x86-64" "pei-x86-64" "$($objdump -f "$tree/$file" | sed -n 's/.*file format //p')"
    expect "stripped: no symbols" 0 "$($objdump -t "$tree/$file" | grep -c '^\[')"
    # Windows' own DLLs, and SDL's: nothing of the compiler's runtime.
    dlls=$($objdump -p "$tree/$file" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | LC_ALL=C sort | tr '\n' ' ')
    case $file in
      pelmora.exe) expect "imports SDL's and Windows' own DLLs alone" "kernel32.dll msvcrt.dll sdl.dll user32.dll " "$dlls" ;;
      SDL.dll) expect "imports Windows' own DLLs alone" "kernel32.dll user32.dll " "$dlls" ;;
      SDL2.dll)
        expect "imports Windows' own DLLs alone" "" \
          "$(echo "$dlls" | tr ' ' '\n' | grep -v -x -E '(advapi32|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|setupapi|shell32|user32|version|winmm)\.dll|' | tr '\n' ' ')"
        ;;
    esac
  done
  checking=pelmora.exe
  local exe=$tree/pelmora.exe
  expect "a GUI program, with no console window" "00000002 (Windows GUI)" \
    "$($objdump -p "$exe" | sed -n "s/^Subsystem[[:space:]]*//p" | tr "\t" " ")"
  # Its icon, as Explorer shows it: every size from 16 to 256 pixels.
  wrestool -x -t 14 "$exe" >"$work/icon.ico" 2>/dev/null
  expect "its icon's sizes" "16 32 48 64 128 256" \
    "$(icotool -l "$work/icon.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ' | sed 's/ $//')"
  # Its version, as the file's properties show it.
  wrestool -x --raw -t 16 "$exe" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr '\0' '\n' |
    grep -a -v '^$' >"$work/version"
  local key
  for key in ProductName FileVersion ProductVersion LegalCopyright; do
    grep -a -A1 "$key\$" "$work/version" | tail -n1 >"$work/value"
    case $key in
      ProductName) expect "its $key" Pelmora "$(cat "$work/value")" ;;
      LegalCopyright) check "its $key names the developers" grep -q 'The Pelmora developers' "$work/value" ;;
      *) expect "its $key" "$version" "$(cat "$work/value")" ;;
    esac
  done
  # The fixed part's file version: major and minor in its first word.
  local major=${version%%.*} minor=${version#*.}
  expect "its fixed file version" "$(printf '%04x%04x' "$minor" "$major")" \
    "$(wrestool -x --raw -t 16 "$exe" 2>/dev/null | od -An -tx1 -v | tr -d ' \n' | sed -n 's/.*bd04effe00000100\(........\).*/\1/p' |
       sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/' | sed 's/^\(....\)\(....\)$/\2\1/')"
  # Its manifest: per-monitor DPI aware, as user, the Windows it supports.
  wrestool -x --raw -t 24 "$exe" >"$work/manifest.xml" 2>/dev/null
  check "its manifest is well-formed XML" xmllint --noout "$work/manifest.xml"
  expect "its manifest: per-monitor DPI aware" "PerMonitorV2, PerMonitor" \
    "$(xmllint --xpath 'string(//*[local-name()="dpiAwareness"])' "$work/manifest.xml" 2>/dev/null)"
  expect "its manifest: runs as the user" asInvoker \
    "$(xmllint --xpath 'string(//*[local-name()="requestedExecutionLevel"]/@level)' "$work/manifest.xml" 2>/dev/null)"
  check "its manifest names Windows 10 and 11" grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' "$work/manifest.xml"
  checking=
  expect "the installer is for 64-bit Windows" "pei-x86-64" "$($objdump -f "$setup" | sed -n 's/.*file format //p')"
}

# ---- the zip's game, played ----------------------------------------------------------
art=$tree/PelmoraData
game=
# launch [VAR=VALUE...]: starts the zip's game from another working folder,
# as a terminal elsewhere does, with the environment given.
launch() {
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && exec env "$@" wine "$tree/pelmora.exe" >/dev/null 2>&1) &
  game=$!
  window=$(game_window 90 "$game") || { window=; return 1; }
}
# Waits for the game to end by itself (30 s at most), its status in STATUS.
ended() {
  local i
  for i in $(seq 300); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  status_wait "$game"
  game=
}
key() { xdotool key --delay 60 "$@"; }
shown() { # the picture's place and size: "X Y W H"
  awk '/^at / { a = $2 " " $3 } /^size / { s = $2 " " $3 } END { print a " " s }' "$work/read"
}
# moves CX CY X Y: the arrow keys that take the cursor from CX CY to X Y.
moves() {
  local n
  for ((n = $3; n < $1; n++)); do printf 'Left '; done
  for ((n = $1; n < $3; n++)); do printf 'Right '; done
  for ((n = $4; n < $2; n++)); do printf 'Up '; done
  for ((n = $2; n < $4; n++)); do printf 'Down '; done
}
# The balls on the board, one "X Y" a line, row by row.
balls() {
  awk "$board_row"' { for (x = 1; x <= 9; x++) if (substr($0, x, 1) ~ /[1-7]/) print x - 1, y + 0; y++ }' "$work/read"
}
board() { awk "$board_row" "$work/read" | tr -d '\n'; }
title_at() { # X Y W H: the title shown there, that large, crisp
  echo "/^at $1 $2\$/ { a = 1 } /^size $3 $4\$/ { s = 1 } /^crisp 1\$/ { c = 1 } /^title 1\$/ { t = 1 } END { exit !(a && s && c && t) }"
}

play() {
  wine_new "$work/prefix" 1280x1024 || { echo "0 passed, 1 failed: no Wine prefix"; exit 1; }
  # The window's size: twice where the screen's work area holds it, the
  # player's PELMORA_SCALE as asked; each judged by the title it shows.
  local row screen asked size last=1280x1024
  for row in "1280x1024 - 960x544" "800x600 - 480x272" "1280x1024 PELMORA_SCALE=1 480x272" \
    "1920x1080 PELMORA_SCALE=3 1440x816" "1280x1024 PELMORA_SCALE=big 960x544"; do
    read -r screen asked size <<<"$row"
    checking="on a ${screen} screen, ${asked/-/PELMORA_SCALE unset}"
    [ "$screen" = "$last" ] || wine_screen "$screen"
    last=$screen
    if ! launch ${asked/-/PELMORA_SCALE=}; then
      check "the game's window opens" false
      continue
    fi
    check "the window is ${size}, showing the title crisp" screen_until "$(title_at 0 0 ${size/x/ } )" 60 ||
      { echo "  read: $(shown)"; }
    key Pause
    ended
    expect "Pause on the title ends it with 0" 0 "$STATUS"
  done
  checking=
  wine_screen 1280x1024

  # Every key of the mapping, judged by what the screen shows (1:1).
  launch PELMORA_SCALE=1 || { check "the game's window opens" false; finish; }
  check "the title" screen_until "$title" 60 || finish
  local start back at
  # Each start key from the title, and each way back to it.
  for row in "space Escape" "Control_L Return" "Alt_L Escape"; do
    read -r start back <<<"$row"
    checking="$start on the title, then $back"
    key "$start"
    check "deals a game" screen_until "$dealt" 20 || break
    key "$back"
    check "$back goes back to the title" screen_until "$title" 20 || break
  done
  checking=
  key space
  check "a deal" screen_until "$dealt" 20 && check "the cursor starts in the middle" screen_until "$(cursor_at 4 4)" 10
  local deals
  deals=$(board)
  # The D-pad, each arrow from the middle and back.
  for row in "Right 5 4" "Left 4 4" "Down 4 5" "Up 4 4" "Left 3 4" "Right 4 4" "Up 4 3" "Down 4 4"; do
    read -r start at <<<"$row"
    checking="$start in a game"
    key "$start"
    check "moves the cursor to ${at/ /,}" screen_until "$(cursor_at $at)" 10
  done
  # The three action keys, each selecting a ball of its own.
  local x y cx=4 cy=4
  balls >"$work/balls"
  for start in space Control_L Alt_L; do
    read -r x y || break
    checking="$start on the ball at $x,$y"
    # shellcheck disable=SC2046
    [ $cx = $x ] && [ $cy = $y ] || key $(moves $cx $cy $x $y)
    cx=$x cy=$y
    check "the cursor reaches it" screen_until "$(cursor_at $x $y)" 10
    key "$start"
    # The selection's frame shows once the cursor's is off it.
    key Right
    cx=$(((x + 1) % 9))
    check "selects it" screen_until "/^selected $x $y\$/ { s = 1 } END { exit !s }" 10
  done <"$work/balls"
  checking=
  key Pause
  ended
  expect "Pause in a game ends it with 0" 0 "$STATUS"

  # Ending on the title, and by the window's close.
  for row in "Return title" "Escape title" "close game"; do
    read -r back at <<<"$row"
    checking="$back in the $at"
    launch PELMORA_SCALE=1 || { check "the game's window opens" false; continue; }
    screen_until "$title" 60 || { check "the title" false; continue; }
    if [ "$at" = game ]; then
      key space
      check "a deal" screen_until "$dealt" 20 && deals="$deals $(board)"
    fi
    if [ "$back" = close ]; then
      check "the window is asked to close" wine "$ask" close 20
    else
      key "$back"
    fi
    ended
    expect "ends it with 0" 0 "$STATUS"
  done
  checking=
  # One more deal: three launches, three games.
  launch PELMORA_SCALE=1 && screen_until "$title" 60 && key space && screen_until "$dealt" 20 && deals="$deals $(board)"
  key Pause
  ended
  expect "three launches deal three different games" "3 3" \
    "$(echo "$deals" | tr ' ' '\n' | grep -c .) $(echo "$deals" | tr ' ' '\n' | sort -u | grep -c .)"
}

# ---- a game that cannot start --------------------------------------------------------
fail() {
  wine_new "$work/prefix" || { echo "0 passed, 1 failed: no Wine prefix"; exit 1; }
  local row case status said copy windows
  for row in "font_missing 253 font.bmp" "sprites_damaged 253 sprites.bmp" "no_video 255 -"; do
    read -r case status said <<<"$row"
    checking=$case
    copy="$work/$case/Pelmora games"
    rm -rf "$work/$case" && mkdir -p "$copy" && cp -r "$tree/." "$copy/"
    local env=()
    case $case in
      font_missing) rm "$copy/PelmoraData/font.bmp" ;;
      sprites_damaged) head -c 100 "$tree/PelmoraData/sprites.bmp" >"$copy/PelmoraData/sprites.bmp" ;;
      no_video) env=(SDL_VIDEODRIVER=none) ;;
    esac
    (cd "$work" && exec env "${env[@]}" wine "$copy/pelmora.exe" >/dev/null 2>&1) &
    game=$!
    wine "$ask" box 60 >"$work/box" 2>/dev/null
    windows=$(winepath -w "$copy" 2>/dev/null)
    if [ "$said" = - ]; then
      expect "the message box says why" "No display could be opened." "$(tr -d '\r' <"$work/box")"
    else
      expect "the message box names the file" \
        "The bitmap $windows\PelmoraData\\$said is missing or damaged; reinstall the game." "$(tr -d '\r' <"$work/box")"
    fi
    ended
    expect "the status is the game's" "$status" "$STATUS"
  done
}

# ---- the installer ---------------------------------------------------------------------
entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora'
# entry_value NAME: the installed apps' entry's value, or nothing.
entry_value() {
  wine reg query "$entry" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# The installed folder's files, one a line.
installed() { (cd "$1" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
# silently EXE ARGS...: runs an installer or uninstaller with /S and waits
# for everything it started (an uninstaller runs on from a copy of itself).
silently() {
  timeout 120 wine "$@" /S >/dev/null 2>&1
  local status=$?
  timeout 120 wineserver -w
  return $status
}
installer() {
  wine_new "$work/prefix" 1280x1024 || { echo "0 passed, 1 failed: no Wine prefix"; exit 1; }
  local programs menu folder shortcut
  programs=$(wine_folder LOCALAPPDATA)/Programs
  menu="$(wine_folder APPDATA)/Microsoft/Windows/Start Menu/Programs"
  folder=$programs/Pelmora
  shortcut=$menu/Pelmora.lnk
  (cd "$tree" && find . -type f | sed 's|^\./||'; echo uninstall.exe) | LC_ALL=C sort >"$work/expected"

  # An older version, made by the same script from the zip's files and one
  # more that the newer has not.
  local old=$work/old/Pelmora-0.1
  mkdir -p "$old" && cp -r "$tree/." "$old/" && echo old >"$old/only-in-0.1.txt"
  "$source/windows/uninstall_list.sh" "$old" >"$work/old/files.nsh"
  wrestool -x -t 14 "$tree/pelmora.exe" >"$work/old/icon.ico" 2>/dev/null
  check "an older version's installer is made" makensis -V1 -DVERSION=0.1 -DTREE="$old" -DFILES="$work/old/files.nsh" \
    -DSIZE_KB=1 -DICON="$work/old/icon.ico" -DOUTFILE="$work/old/setup.exe" "$source/windows/installer.nsi"
  checking="0.1 installed"
  check "installs silently" silently "$work/old/setup.exe"
  expect "its entry's version" 0.1 "$(entry_value DisplayVersion)"
  check "its own file is there" test -f "$folder/only-in-0.1.txt"

  checking="$version installed over 0.1"
  check "installs silently" silently "$setup"
  expect "every file of the zip, and the uninstaller, nothing of 0.1's" "$(cat "$work/expected")" "$(installed "$folder")"
  expect "the entry's name" Pelmora "$(entry_value DisplayName)"
  expect "the entry's version" "$version" "$(entry_value DisplayVersion)"
  expect "the entry's publisher" "The Pelmora developers" "$(entry_value Publisher)"
  local windows
  windows=$(winepath -w "$folder" 2>/dev/null)
  expect "the entry's icon" "$windows\pelmora.exe,0" "$(entry_value DisplayIcon)"
  expect "the entry's uninstall command" "\"$windows\uninstall.exe\"" "$(entry_value UninstallString)"
  expect "the entry's silent uninstall command" "\"$windows\uninstall.exe\" /S" "$(entry_value QuietUninstallString)"
  expect "the entry's size, in KB" "$(du -sk --apparent-size "$tree" | cut -f1)" "$(($(entry_value EstimatedSize)))"
  check "the Start menu's shortcut is there" test -f "$shortcut"
  expect "one entry among the installed apps" 1 \
    "$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' | grep -c '\\Pelmora$')"

  # Played from the shortcut, as the Start menu starts it.
  checking="started from the Start menu's shortcut"
  (cd "$work" && exec timeout 60 wine start /unix "$shortcut" >/dev/null 2>&1)
  if window=$(game_window 90); then
    art=$folder/PelmoraData
    game=$(pgrep -f -n 'pelmora\.exe' || echo 0)
    check "shows the title" screen_until "$title" 60
    key space
    check "deals a game" screen_until "$dealt" 20
    key Pause
    check "Pause ends it" timeout 30 sh -c 'while pgrep -f "pelmora\.exe" >/dev/null; do sleep 0.2; done'
  else
    check "the game's window opens" false
  fi

  checking="uninstalled"
  check "uninstalls silently" silently "$folder/uninstall.exe"
  check "the folder is gone" test ! -e "$folder"
  check "the shortcut is gone" test ! -e "$shortcut"
  check "the entry is gone" sh -c '! wine reg query "$1" >/dev/null 2>&1' sh "$entry"
  checking=
}

# ---- SDL2's source package, checked ---------------------------------------------------
# The one scripts/windows fetched (in its cache), with a byte of its
# upstream tarball changed, named as one's own: refused before anything
# is built from it.
source_checked() {
  local cache=${PELMORA_WINDOWS_CACHE:-$HOME/.cache/pelmora-windows} dsc orig
  dsc=$(ls "$cache"/source/*.dsc 2>/dev/null | head -n1)
  check "scripts/windows keeps the source package it fetched" test -f "$dsc" || return
  mkdir -p "$work/source" && cp "$(dirname "$dsc")"/* "$work/source/"
  orig=$(ls "$work/source"/*.orig.tar.* | head -n1)
  printf 'x' | dd of="$orig" bs=1 seek=100000 conv=notrunc 2>/dev/null
  (cd "$source" && PELMORA_WINDOWS_CACHE="$work/cache" PELMORA_SDL2_DSC="$work/source/${dsc##*/}" \
    scripts/windows --out "$work/out") >"$work/said" 2>&1
  check "a file that fails the .dsc's checksums is refused" test $? -ne 0
  check_said=$work/said check "and said so" grep -q -i 'checksum' "$work/said"
  check "and no SDL2 is built from it" test -z "$(ls -d "$work/cache"/sdl2-*/bin 2>/dev/null)"
}

case $mode in
  program | play | fail | installer) "$mode" ;;
  source) source_checked ;;
  *) echo "usage: windows_test.sh program|play|fail|installer|source DIR READER ASK SOURCE" >&2; exit 2 ;;
esac
finish
