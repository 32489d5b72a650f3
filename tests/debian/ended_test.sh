#!/usr/bin/env bash
# A test that runs things in a root of its own (tests/support/roots.sh,
# as debian_test.sh runs its autopkgtest testbeds), ended by a signal to
# its process group, as CI's time limit ends it, while two processes run
# in that root: one that ignores the signal and keeps the root's
# terminals busy (its working folder in /dev/pts), as a testbed's game or
# X server may. The test ends, and leaves no process, no mount and no
# file behind. Needs root.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/tests/support/expect.sh"
. "$here/tests/support/roots.sh"
top=$(mktemp -d)
# Whatever the test under test left, ended here.
trap 'kill -KILL $(processes_in "$top") 2>/dev/null; grep -o " $top/[^ ]*" /proc/mounts | sort -r | xargs -r umount -l
  rm -rf --one-file-system "$top"' EXIT

# A root of busybox and the libraries it needs.
root=$top/work/root
mkdir -p "$root/bin" "$root/proc" "$root/dev/pts"
cp /bin/busybox "$root/bin/"
for lib in $(ldd /bin/busybox | grep -o '/[^ ]*'); do
  mkdir -p "$root$(dirname "$lib")" && cp "$lib" "$root$lib"
done
cat >"$top/under-test.sh" <<'SCRIPT'
. "$1/tests/support/roots.sh"
work=$2
trap 'roots_end "$work"' EXIT
root_mount "$work/root"
chroot "$work/root" /bin/busybox sleep 600 &
chroot "$work/root" /bin/busybox sh -c 'trap "" HUP INT TERM; cd /dev/pts && /bin/busybox touch /ready && exec /bin/busybox sleep 600'
SCRIPT

# Its own session and process group, led by its shell.
setsid bash -c 'echo $$ >"$1/pid"; exec bash "$1/under-test.sh" "$2" "$1/work"' _ "$top" "$here" >"$top/said" 2>&1 </dev/null &
ready() { [ -e "$root/ready" ] && [ -s "$top/pid" ]; }
gone() { ! kill -0 "$(cat "$top/pid")" 2>/dev/null; }
check "the test under test runs in its root within 20 s" until_true 20 ready || { cat "$top/said"; finish; }
check "its root's terminals are mounted" mountpoint -q "$root/dev/pts"
kill -TERM -- "-$(cat "$top/pid")"
check "it ends within 30 s of SIGTERM" until_true 30 gone
expect "nothing is left mounted in its root" "" "$(grep -o " $top/work[^ ]*" /proc/mounts)"
expect "no process is left in its root" "" "$(processes_in "$top/work")"
check "its files are gone" test ! -e "$top/work"
[ ! -s "$top/said" ] || sed 's/^/  it said: /' "$top/said"
finish
