# What the emulated handhelds share (the MIPS board of tests/opk/machine.sh
# and the ARM64 one of tests/port/machine.sh): QEMU runs in the background
# ($qemu_pid), its monitor on $monitor and its QMP on $qmp; the guest's
# init writes its lines on the serial line, into $serial. The screen is
# read through the monitor (screendump) by the screen reader ($reader,
# screen_read.cpp) against the game's bitmaps in $art, into $work/read;
# keys are typed on the emulated keyboard. Every wait is bounded and
# watches for what it needs. Sourced, after setting work (a scratch
# folder, removed by the caller), reader and art.
serial=$work/serial.log
monitor=$work/monitor.sock
qmp=$work/qmp.sock
qemu_pid=

# The options that give QEMU its serial line, monitor and QMP.
machine_channels() {
  echo -serial "file:$serial" -monitor "unix:$monitor,server,nowait" -qmp "unix:$qmp,server,nowait"
}

# What the serial line said, in lines (it ends them with CR LF).
lines() { tr -d '\r' 2>/dev/null <"$serial"; }
# Waits up to $2 seconds for the serial line to say $1 (a line of its own).
said() {
  local i
  for i in $(seq $(($2 * 10))); do
    lines | grep -qx "$1" && return 0
    kill -0 $qemu_pid 2>/dev/null || break
    sleep 0.1
  done
  lines | grep -qx "$1"
}
# Waits up to $2 seconds for a line that starts with the words $1, then
# prints what follows them (in the last such line).
reported() {
  said "$1 .*" "$2"
  lines | sed -n "s/^$1 //p" | tail -n1
}
# Each command is bounded: a machine that no longer answers fails the wait.
monitor() { echo "$1" | timeout 10 socat -t 5 - "UNIX-CONNECT:$monitor" >/dev/null 2>&1; }
keys() { local k; for k in "$@"; do monitor "sendkey $k"; done; }
# A key pressed and released at once, through QMP. The monitor's sendkey
# releases the key on a timer of the guest's clock, which was seen to
# stall QEMU under -icount while the guest was busy.
press() {
  local event='{"execute": "input-send-event", "arguments": {"events": [{"type": "key", "data": {"down": %s, "key": {"type": "qcode", "data": "%s"}}}]}}\n'
  { echo '{"execute": "qmp_capabilities"}'; printf "$event" true "$1"; printf "$event" false "$1"; } |
    timeout 10 socat -t 2 - "UNIX-CONNECT:$qmp" >/dev/null 2>&1
}
# The screen as read now, in $work/read (and $work/screen.ppm).
shot() {
  rm -f "$work/screen.ppm"
  monitor "screendump $work/screen.ppm" || return 1
  "$reader" "$work/screen.ppm" "$art" >"$work/read" 2>/dev/null
}
# Waits up to $2 seconds for the screen to hold what the awk program $1
# finds in the read (exit 0).
screen_until() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -le $end ]; do
    shot && awk "$1" "$work/read" && return 0
    kill -0 $qemu_pid 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# As screen_until, and then until two reads in a row are the same: a
# picture judged once it has stopped changing, never a frame caught while
# it is being drawn or shown.
screen_steady() {
  local end=$((SECONDS + $2)) before=""
  while [ $SECONDS -le $end ]; do
    if shot && awk "$1" "$work/read"; then
      [ "$(cat "$work/read")" = "$before" ] && return 0
      before=$(cat "$work/read")
    else
      before=""
    fi
    kill -0 $qemu_pid 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# Waits up to $1 seconds for the machine to power off by itself; fails if
# it does not, or if QEMU then ends with a fault.
machine_off() {
  local i
  for i in $(seq $(($1 * 10))); do
    if ! kill -0 $qemu_pid 2>/dev/null; then
      wait $qemu_pid
      local status=$?
      qemu_pid=
      return $status
    fi
    sleep 0.1
  done
  return 1
}
. "$(dirname "${BASH_SOURCE[0]}")/reads.sh"
