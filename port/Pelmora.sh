#!/bin/bash
# Pelmora for PortMaster: move balls into lines of five on a 9x9 board.
# The game is SDL 1.2; it brings sdl12-compat as libs.aarch64/libSDL-1.2.so.0,
# which draws through the firmware's own SDL2.

XDG_DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}
if [ -d "/opt/system/Tools/PortMaster/" ]; then
  controlfolder="/opt/system/Tools/PortMaster"
elif [ -d "/opt/tools/PortMaster/" ]; then
  controlfolder="/opt/tools/PortMaster"
elif [ -d "$XDG_DATA_HOME/PortMaster/" ]; then
  controlfolder="$XDG_DATA_HOME/PortMaster"
else
  controlfolder="/roms/ports/PortMaster"
fi

source "$controlfolder/control.txt"
[ -f "$controlfolder/mod_${CFW_NAME}.txt" ] && source "$controlfolder/mod_${CFW_NAME}.txt"
get_controls

GAMEDIR="/$directory/ports/pelmora"
# The game reads its bitmaps from PelmoraData/ in its working folder.
cd "$GAMEDIR" || exit 1
> "$GAMEDIR/log.txt" && exec > >(tee "$GAMEDIR/log.txt") 2>&1
# gptokeyb's kill (SELECT held with START) ends every process whose command
# line names the game, this log's tee among them: the script still goes on
# to pm_finish and ends with the game's status, not by SIGPIPE.
trap : PIPE

export LD_LIBRARY_PATH="$GAMEDIR/libs.${DEVICE_ARCH}:$LD_LIBRARY_PATH"
export SDL_GAMECONTROLLERCONFIG="$sdl_controllerconfig"
# SDL2 draws through GLES2, which every handheld's GPU has: its own first
# choice, desktop GL, leaves the screen black on a firmware whose SDL2 has
# it built in but whose root has no libGL. A firmware's own choice stands.
export SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-opengles2}
# Swaps wait for the vertical blank: on some firmwares every flip after
# the first fails otherwise.
export SDL12COMPAT_SYNC_TO_VBLANK=1
# sdl12-compat shows the 480x272 picture at the largest scale that fits
# the panel. Where that scale is whole (960x544 is twice 480x272), every
# pixel of the game becomes a square of the panel's: crisp. Elsewhere
# (640x480, 1280x720) the picture is smoothed, so that no row or column
# of the game is drawn wider than its neighbours.
if [ -n "$DISPLAY_WIDTH" ] && [ -n "$DISPLAY_HEIGHT" ]; then
  if [ $((DISPLAY_WIDTH * 272)) -le $((DISPLAY_HEIGHT * 480)) ]; then
    [ $((DISPLAY_WIDTH % 480)) -eq 0 ] && SDL12COMPAT_SCALE_METHOD=nearest
  else
    [ $((DISPLAY_HEIGHT % 272)) -eq 0 ] && SDL12COMPAT_SCALE_METHOD=nearest
  fi
  export SDL12COMPAT_SCALE_METHOD
fi

$GPTOKEYB "pelmora" -c "./pelmora.gptk" &
# The game finds its keyboards as it starts, and where no udevd tells SDL
# of one made later, a keyboard made after that never reaches it: the pad's,
# gptokeyb's "Fake Keyboard", is waited for, five seconds at most.
for ((wait = 0; wait < 50; wait++)); do
  grep -q '^N: Name="Fake Keyboard"$' /proc/bus/input/devices 2>/dev/null && break
  sleep 0.1
done
pm_platform_helper "$GAMEDIR/pelmora"
./pelmora
status=$?

pm_finish
exit $status
