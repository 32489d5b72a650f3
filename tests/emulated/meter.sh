# The host's side of the meter (meter.h), for the cost benches
# (bench/cost.sh, on both emulated handhelds): the guest's meter listens on
# the socket $control; periods last $period guest seconds. Sourced after
# tests/emulated/machine.sh, by a bench that defines fail MESSAGE.
periods=0
ask() { printf %s "$1" | timeout 10 socat -t 2 - "UNIX-CONNECT:$control" >/dev/null 2>&1; }
# One period measured while the function $1 (or nothing) runs every tenth
# of a second; sets loops and ns. Under -icount the guest's seconds may be
# longer than the host's: the wait is bounded at twenty times the period.
measure() {
  periods=$((periods + 1))
  ask p
  said "PELMORA-PERIOD-BEGIN $periods" 30 || fail "period $periods did not begin"
  local end=$((SECONDS + 20 * period + 30)) result
  while [ $SECONDS -le $end ]; do
    result=$(lines | sed -n "s/^PELMORA-PERIOD $periods //p")
    if [ -n "$result" ]; then
      read -r loops ns <<<"$result"
      # Whole numbers, over the period asked for and a little more.
      [[ "$loops $ns" =~ ^[0-9]+\ [0-9]+$ ]] && [ "$ns" -ge $((period * 1000000000)) ] &&
        [ "$ns" -le $((period * 1100000000)) ] || fail "period $periods reads \"$result\""
      return 0
    fi
    [ -n "${1:-}" ] && "$1"
    sleep 0.1
  done
  fail "period $periods did not end"
}
# The spinner's rate in the last period, and the share of the processor
# that the program took from it, against $base (the rate with nothing
# running), in per cent.
rate() { awk -v l="$loops" -v n="$ns" 'BEGIN { printf "%.9f", l / n }'; }
share() { awk -v r="$(rate)" -v b="$base" 'BEGIN { printf "%.2f", 100 * (1 - r / b) }'; }
