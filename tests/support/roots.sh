# Sourced by the tests that run things in roots of their own (chroot):
# /proc and the terminals mounted in a root, and, however the test ends
# (a signal too: CI's time limit, Ctrl-C), everything it started and
# everything running in its roots ended and each mount undone, tried again
# while it is busy, before its files go. Needs root.

ROOTS_MOUNTED=()
# root_mount ROOT: /proc and /dev/pts mounted in ROOT.
root_mount() {
  mount -t proc proc "$1/proc" && ROOTS_MOUNTED=("$1/proc" "${ROOTS_MOUNTED[@]}")
  mount --bind /dev/pts "$1/dev/pts" && ROOTS_MOUNTED=("$1/dev/pts" "${ROOTS_MOUNTED[@]}")
}
# root_unmount ROOT: what root_mount mounted there undone; fails, saying
# so, when a mount stays.
root_unmount() {
  local m kept=() status=0
  for m in "${ROOTS_MOUNTED[@]}"; do
    case $m in
      "$1"/*) unmount "$m" || { status=1; kept+=("$m"); } ;;
      *) kept+=("$m") ;;
    esac
  done
  ROOTS_MOUNTED=("${kept[@]}")
  return $status
}
# unmount DIR: unmounted, tried again for 10 s while it is busy.
unmount() {
  local end=$((SECONDS + 10))
  while mountpoint -q "$1"; do
    umount "$1" 2>/dev/null && return 0
    if [ $SECONDS -ge $end ]; then
      echo "FAIL: $1 is still mounted ($(umount "$1" 2>&1))"
      return 1
    fi
    sleep 0.1
  done
}

# processes_below PID: the ids of every process below PID, a line each.
processes_below() {
  cat /proc/[0-9]*/stat 2>/dev/null | sed -E 's/^([0-9]+) \(.*\) [A-Za-z] ([0-9]+) .*/\1 \2/' |
    awk -v top="$1" '{ kids[$2] = kids[$2] " " $1 }
      END { n = split(kids[top], queue, " ")
            while (n > 0) { p = queue[n--]; print p; m = split(kids[p], more, " "); for (i = 1; i <= m; i++) queue[++n] = more[i] } }'
}
# processes_in DIR: the ids of the processes whose root or working folder
# is in DIR (what runs in a root there), a line each.
processes_in() {
  local p
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/root" 2>/dev/null)/ $(readlink "$p/cwd" 2>/dev/null)/" in
      "$1"/*|*" $1"/*) echo "${p#/proc/}" ;;
    esac
  done
}
# alive PID...: those of the processes that still run (neither ended nor
# ended and waiting to be reaped), but the shell asking, a line each.
alive() {
  local p
  for p; do
    [ "$p" != "$BASHPID" ] && [ -e "/proc/$p" ] && [ "$(sed -E 's/^[0-9]+ \(.*\) ([A-Za-z]) .*/\1/' "/proc/$p/stat" 2>/dev/null)" != Z ] && echo "$p"
  done
  return 0
}
# roots_end DIR: every process this shell started and every one in DIR
# killed, waited for (10 s at most), then every mount undone and DIR
# removed; fails, saying so, when something stays.
roots_end() {
  local end=$((SECONDS + 10)) left
  while left=$(alive $( { processes_below $$; processes_in "$1"; } | grep -vx "$$" | sort -u)); [ -n "$left" ]; do
    kill -KILL $left 2>/dev/null
    if [ $SECONDS -ge $end ]; then
      echo "FAIL: still running: $(for p in $left; do echo "$p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"; done)"
      break
    fi
    sleep 0.1
  done
  root_unmount "$1" || return 1
  rm -rf --one-file-system "$1"
}
