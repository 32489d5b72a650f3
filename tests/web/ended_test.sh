#!/usr/bin/env bash
# The web tests ended part way by a signal to their process group, as CI's
# time limit or a person's Ctrl-C ends them, in each engine: once the
# engine's browser runs its pages, the group is sent SIGTERM (which does
# not reach the browsers: each runs in a process group of its own). The
# tests end within 30 s, and leave no process and no file behind.
#   ended_test.sh SITE_DIR ART_DIR
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/tests/support/expect.sh"
site=$(readlink -f "$1")
art=$(readlink -f "$2")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# The processes whose environment holds TEXT, a line each: id and command.
processes_with() {
  local file pid
  for file in $(grep -lsF -- "$1" /proc/[0-9]*/environ); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-80)"
  done
}
# The tests' own processes: node's environment holds TMPDIR=DIR, what it
# starts TMPDIR=DIR/its own folder.
started() { [ "$(processes_with "TMPDIR=$dir/" | wc -l)" -ge 3 ]; }
gone() { ! kill -0 "$pid" 2>/dev/null; }
none_left() { [ -z "$(processes_with "TMPDIR=$dir")" ]; }

for engine in chromium gecko webkit; do
  dir=$root/$engine
  mkdir -p "$dir"
  # A session and process group of its own, led by node.
  setsid bash -c 'echo $$ >"$1.pid"; exec env TMPDIR="$1" NODE_PATH=/usr/share/nodejs node "$2" --engine "$3" "$4" "$5"' \
    _ "$dir" "$here/tests/web/run.js" "$engine" "$site" "$art" >"$dir.log" 2>&1 </dev/null &
  until_true 10 test -s "$dir.pid"
  pid=$(cat "$dir.pid")
  check "$engine: its browser runs within 60 s" until_true 60 started || { cat "$dir.log"; continue; }
  kill -TERM -- "-$pid"
  check "$engine: the tests end within 30 s of SIGTERM" until_true 30 gone
  check "$engine: they say what ended them" grep -q "ended by SIGTERM" "$dir.log"
  until_true 15 none_left
  expect "$engine: no process they started is left" "" "$(processes_with "TMPDIR=$dir")"
  expect "$engine: no file they wrote is left" "" "$(find "$dir" -mindepth 1 | head -n 5)"
  kill -KILL -- "-$pid" 2>/dev/null
  processes_with "TMPDIR=$dir" | cut -d' ' -f1 | xargs -r kill -KILL 2>/dev/null
done
finish
