# Sourced by the Windows tests: a Wine of their own on a virtual X display
# of their own, as a fresh Windows user has it. Every wait is bounded.
. "$(dirname "${BASH_SOURCE[0]}")/../support/xsession.sh"
export WINEDEBUG=-all WINEARCH=win64
# No offer to install Wine's .NET and browser (nothing to fetch them from).
export WINEDLLOVERRIDES="mscoree,mshtml="

# wine_new FOLDER [WIDTHxHEIGHT]: a fresh Wine prefix in FOLDER, and the
# display it shows on (640x480 unless told).
wine_new() {
  export WINEPREFIX=$1
  xvfb_start "${2:-640x480}" || return 1
  timeout 180 wineboot -i >/dev/null 2>&1 && timeout 120 wineserver -w
}

# wine_screen WIDTHxHEIGHT: the same prefix on a new display of that size.
wine_screen() {
  wine_end
  xvfb_start "$1"
}

# Ends every program of the prefix, then its display.
wine_end() {
  timeout 60 wineserver -k 2>/dev/null
  timeout 60 wineserver -w 2>/dev/null
  xvfb_stop
}

# wine_path WINDOWS_PATH: where a Windows path of the prefix is in Linux.
wine_path() {
  winepath -u "$1" 2>/dev/null
}

# wine_folder NAME: a folder of the user's, by its variable's name
# (LOCALAPPDATA, APPDATA), as a Linux path.
wine_folder() {
  wine_path "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"
}

# game_window SECONDS [PID]: waits for the game's window (not its message
# box), gives it the keyboard and prints its X id; fails at once when the
# game PID has ended.
game_window() {
  local end=$((SECONDS + $1)) id WIDTH HEIGHT
  while [ $SECONDS -le $end ]; do
    [ -z "${2:-}" ] || kill -0 "$2" 2>/dev/null || return 1
    for id in $(xdotool search --onlyvisible --name '^Pelmora$' 2>/dev/null); do
      # The game's window is at least 480x272; a message box is smaller.
      WIDTH= HEIGHT=
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
      if [ "${WIDTH:-0}" -ge 480 ] && [ "${HEIGHT:-0}" -ge 272 ]; then
        # The keyboard's focus, which no window manager gives it here.
        xdotool windowfocus --sync "$id" >/dev/null 2>&1 || true
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}
