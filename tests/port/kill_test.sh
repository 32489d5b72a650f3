#!/usr/bin/env bash
# gptokeyb's kill (SELECT held with START) as the launch script meets it,
# made to happen the same way every time, here on the host: the kill ends
# every process whose command line names the game, the tee of the
# script's log among them; then pm_finish ends gptokeyb with SIGKILL, and
# bash reports that death on standard error, which is the log's pipe, its
# reader gone. The script must still end with the game's status, 0, not
# die of SIGPIPE (141). On a handheld the report comes or not by how the
# processes race (gptokeyb, sent SIGTERM by its own kill, may have ended
# before pm_finish, and bash reports no SIGTERM): here it always comes.
# The stand-ins are PortMaster's control.txt's (get_controls,
# pm_platform_helper, pm_finish, as in tests/port/PortMaster/), a
# gptokeyb that only waits, and a game that does what the kill does to
# the log's tee and ends 0.
#   kill_test.sh PORT_DIR (scripts/port's build-port/port/)
set -u
port=$(readlink -f "$1")
work=$(mktemp -d)
script=
# The launch script runs in a process group of its own, which goes with
# the test.
trap '[ -n "$script" ] && kill -9 -- -$script 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/expect.sh"

control=$work/data/PortMaster gamedir=$work/ports/pelmora
mkdir -p "$control" "$gamedir"
cp "$port/Pelmora.sh" "$work/"
mkfifo "$work/never"
cat >"$control/control.txt" <<EOF
controlfolder=$control
directory=${work#/}
ESUDO=""
ESUDOKILL="-1"
CFW_NAME=StandIn
GPTOKEYB="$control/gptokeyb"
DEVICE_ARCH=aarch64
get_controls() { sdl_controllerconfig=""; }
pm_platform_helper() { echo "pm_platform_helper: \$1" >&2; }
# As PortMaster's, and then until bash has seen gptokeyb's end.
pm_finish() {
  pkill -9 -x -P \$\$ gptokeyb 2>/dev/null
  while pgrep -x -P \$\$ gptokeyb >/dev/null; do sleep 0.05; done
}
EOF
printf '#!/bin/bash\nread -r -t 60 <>"%s"\n' "$work/never" >"$control/gptokeyb"
# The game ends the log's tee, its launch script's child, as the kill does.
cat >"$gamedir/pelmora" <<'EOF'
#!/bin/bash
pkill -x -P $PPID tee
while pgrep -x -P $PPID tee >/dev/null; do sleep 0.05; done
exit 0
EOF
chmod +x "$control/gptokeyb" "$gamedir/pelmora"

cd "$work"
setsid env -i HOME="$work" PATH=/usr/bin:/bin XDG_DATA_HOME="$work/data" timeout 60 bash ./Pelmora.sh \
  </dev/null >"$work/out" 2>&1 &
script=$!
wait $script
expect "after gptokeyb's kill ended the log's tee, the launch script ends with the game's status" 0 $?
expect "the log holds what the run wrote on standard error" yes \
  "$(grep -qxF "pm_platform_helper: $gamedir/pelmora" "$gamedir/log.txt" && echo yes)"
expect "nothing of the run is left" "" "$(pgrep -g "$script" | tr '\n' ' ')"
finish
