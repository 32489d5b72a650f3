#!/bin/bash
# A stand-in for ROCKNIX's portmaster_sway_fullscreen.sh that always comes
# late: the window is made full screen only once the test has seen it
# shown at its own size, and says so on the second serial line
# (/dev/hvc0). What it did is written to /tmp/fullscreen.said.
name=$1
if ! read -r -t 240 line </dev/hvc0 || [ "$line" != fullscreen ]; then
  echo "never asked" >/tmp/fullscreen.said
  exit 1
fi
for status in /proc/[0-9]*/comm; do
  read -r comm <"$status" 2>/dev/null && [ "$comm" = "$name" ] && pid=${status#/proc/} && pid=${pid%/comm} && break
done
if [ -z "${pid:-}" ]; then
  echo "no $name running" >/tmp/fullscreen.said
  exit 1
fi
swaymsg "[pid=$pid] fullscreen enable" >/tmp/fullscreen.said 2>&1
