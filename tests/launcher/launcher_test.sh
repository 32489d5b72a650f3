#!/usr/bin/env bash
# The installed launcher as a player meets it: its options, the line it
# says when the game cannot start, the statuses it ends with, the signals
# it passes on, and the hints it gives SDL. Run on a copy of an installed
# tree (a prefix, or the Debian package's root):
#   launcher_test.sh TREE LAUNCHER GAME DATA
# with LAUNCHER, GAME and DATA (the folder holding PelmoraData/) relative
# to TREE, and PELMORA_VERSION the project's version. Most cases put a stand-in in the game's place that reports what
# it was given; the real game then shows the real statuses, with the SDL
# watch (PELMORA_SDL_WATCH, sdl_watch.cpp) refusing the display's mode for
# 254. PELMORA_COMPAT_DIR is where sdl12-compat is installed here.
set -u
tree=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$tree" "$work/tree"
launcher=$work/tree/$2
game=$work/tree/$3
data=$work/tree/$4
folder=$(readlink -f "$data")/PelmoraData
cp "$game" "$work/real-game"
. "$(dirname "$0")/../support/expect.sh"
# A failed check shows what the launcher said on its standard error.
check_said=$work/err

# The stand-in: writes its arguments, working directory and SDL's hints
# to report, says "ready" (with its pid) once it can take signals, and
# ends with $STAND_IN_STATUS, or when STAND_IN_WAIT=1 waits for a signal:
# on SIGTERM it writes TERM and ends with 0, as the game does; SIGHUP ends
# it. With STAND_IN_WAIT=still it takes no signal itself and waits as a
# sleep, which a signal ends whenever it comes, making no more calls of its
# own (the traced runs below count each process's calls). With
# STAND_IN_KILL=SIGNAL it kills itself with that signal.
stand_in() {
  cat >"$game" <<EOF
#!/bin/sh
{
  echo "args:\$*"
  echo "cwd:\$(pwd)"
  echo "scaling:\${SDL12COMPAT_WINDOW_SCALING-unset}"
  echo "method:\${SDL12COMPAT_SCALE_METHOD-unset}"
  echo "libraries:\${LD_LIBRARY_PATH-unset}"
  echo "renderer:\${SDL_RENDER_DRIVER-unset}"
} >"$work/report"
[ "\${STAND_IN_WAIT:-0}" != still ] || { echo \$\$ >"$work/ready"; exec sleep 1000; }
trap 'echo TERM >>"$work/report"; exit 0' TERM
echo \$\$ >"$work/ready"
[ -z "\${STAND_IN_KILL:-}" ] || { trap - TERM; kill -s "\$STAND_IN_KILL" \$\$; }
[ "\${STAND_IN_WAIT:-0}" = 1 ] || exit "\${STAND_IN_STATUS:-0}"
while :; do sleep 0.05; done
EOF
  chmod +x "$game"
}

said() { grep -qF -- "$2" "$work/$1"; }
silent() { [ ! -s "$work/$1" ]; }
report() { grep -qxF -- "$1" "$work/report"; }

# launch [VAR=value...]: the launcher with a clean set of its variables.
launch() {
  rm -f "$work/report" "$work/ready"
  env -u PELMORA_SCALE -u PELMORA_SDL -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD \
    -u LD_LIBRARY_PATH -u SDL_RENDER_DRIVER "$@" >"$work/out" 2>"$work/err" </dev/null
}

stand_in

# ---- options ----------------------------------------------------------------
launch "$launcher" --version
check "--version: status 0" test $? -eq 0
check "--version: the version" test "$(cat "$work/out")" = "pelmora ${PELMORA_VERSION:?}"
check "--version: starts no game" test ! -e "$work/report"
launch "$launcher" --help
check "--help: status 0" test $? -eq 0
for word in "Usage: pelmora" PELMORA_SCALE PELMORA_SDL=classic "arrow keys" "Left Ctrl" Return Escape Pause; do
  check "--help names $word" said out "$word"
done
check "--help: starts no game" test ! -e "$work/report"
# What --help names, the manual page names too.
man_page=$(find "$work/tree" -name pelmora.6.gz | head -n1)
check "the manual page is installed" test -n "$man_page"
if [ -n "$man_page" ]; then
  zcat "$man_page" | sed 's/\\-/-/g' >"$work/man"
  for word in --help --version PELMORA_SCALE PELMORA_SDL classic "Left Ctrl" "Left Alt" Space Return Escape Pause; do
    check "the manual page names $word" said man "$word"
  done
fi
for args in "-x" "--help extra" "play"; do
  # shellcheck disable=SC2086
  launch "$launcher" $args
  check "'$args': status 2" test $? -eq 2
  check "'$args': the usage on stderr only" sh -c "grep -q 'Usage: pelmora' '$work/err' && [ ! -s '$work/out' ]"
done

# ---- the shells ------------------------------------------------------------------
# The launcher is a /bin/sh script, and /bin/sh is dash on Debian, bash on
# many other distributions and busybox's ash on small ones: its statuses and
# signals are checked under each that is installed here, started as "sh"
# (bash, so started, keeps to POSIX, as it does as /bin/sh).
shells=()
for name in dash bash busybox; do
  binary=$(command -v "$name") || continue
  mkdir -p "$work/shells/$name"
  ln -s "$binary" "$work/shells/$name/sh"
  shells+=("$name")
done
check "dash, the /bin/sh of Debian, is here to run the launcher" test "${shells[0]:-}" = dash

# ---- the game's statuses and what the launcher says --------------------------
statuses() { # the shell to run the launcher with
local sh=$1 c status words
for c in "0|" "255|no display could be opened" "254|cannot show 480x272 pixels in 16-bit colour" \
  "253|a bitmap in $folder is missing or damaged"; do
  status=${c%%|*} words=${c#*|}
  launch STAND_IN_STATUS="$status" "$sh" "$launcher"
  check "game ends $status: the launcher too" test $? -eq "$status"
  if [ -z "$words" ]; then
    check "game ends 0: nothing said on standard error" silent err
    check "game ends 0: nothing said on standard output" silent out
  else
    check "game ends $status: says \"$words\"" said err "$words"
    check "game ends $status: one line" test "$(wc -l <"$work/err")" -eq 1
  fi
done
}
for shell in "${shells[@]}"; do
  checking="sh is $shell" statuses "$work/shells/$shell/sh"
done
launch "$launcher"
check "the game is started in its data folder" report "cwd:$(readlink -f "$data")"
check "the game gets no arguments" report "args:"

# ---- PELMORA_SCALE against the hints given ---------------------------------------
# value | scaling hint | method hint | warned
for c in "unset|2|nearest|no" "|2|nearest|no" "1|unset|unset|no" "2|2|nearest|no" "3|3|nearest|no" \
  "0|2|nearest|yes" "-1|2|nearest|yes" "abc|2|nearest|yes" "123456789|2|nearest|yes"; do
  IFS='|' read -r value scaling method warned <<<"$c"
  if [ "$value" = unset ]; then launch "$launcher"; else launch PELMORA_SCALE="$value" "$launcher"; fi
  check "PELMORA_SCALE=$value: scaling $scaling" report "scaling:$scaling"
  check "PELMORA_SCALE=$value: method $method" report "method:$method"
  if [ "$warned" = yes ]; then
    check "PELMORA_SCALE=$value: warned" said err "PELMORA_SCALE is a whole number from 1 up"
  else
    check "PELMORA_SCALE=$value: not warned" silent err
  fi
done
# A player's own hints stay as they are.
launch PELMORA_SCALE=3 SDL12COMPAT_WINDOW_SCALING=4 SDL12COMPAT_SCALE_METHOD=linear "$launcher"
check "own scaling hint kept" report "scaling:4"
check "own method hint kept" report "method:linear"

# ---- how SDL2 draws, with a display server or on a console -----------------------
# DISPLAY | WAYLAND_DISPLAY | the player's SDL_RENDER_DRIVER | the one the game gets
for c in ":9|||unset" "|wayland-1||unset" ":9|wayland-1||unset" "|||opengles2" "||software|software" \
  ":9||software|software"; do
  IFS='|' read -r x wayland own wanted <<<"$c"
  launch -u DISPLAY -u WAYLAND_DISPLAY ${x:+DISPLAY=$x} ${wayland:+WAYLAND_DISPLAY=$wayland} \
    ${own:+SDL_RENDER_DRIVER=$own} "$launcher"
  check "DISPLAY=${x:-unset} WAYLAND_DISPLAY=${wayland:-unset} SDL_RENDER_DRIVER=${own:-unset}: the game gets $wanted" \
    report "renderer:$wanted"
done

# ---- which SDL -------------------------------------------------------------------
compat=${PELMORA_COMPAT_DIR:-}
if [ -n "$compat" ] && [ -e "$compat/libSDL-1.2.so.0" ]; then
  launch "$launcher"
  check "sdl12-compat by default" report "libraries:$compat"
  launch LD_LIBRARY_PATH=/elsewhere "$launcher"
  check "sdl12-compat before the player's own libraries" report "libraries:$compat:/elsewhere"
  launch PELMORA_SDL=something "$launcher"
  check "PELMORA_SDL=something: warned" said err "PELMORA_SDL is \"classic\" or unset"
  check "PELMORA_SDL=something: sdl12-compat" report "libraries:$compat"
fi
launch PELMORA_SDL=classic "$launcher"
check "PELMORA_SDL=classic: classic SDL" report "libraries:unset"
check "PELMORA_SDL=classic: not warned" silent err

# ---- signals ------------------------------------------------------------------------
# The launcher waits for the game; what a signal to it does to the game,
# and how it ends, as its parent (a shell, a desktop) sees it: "exit N"
# or "signal NAME".
# The command runs in a process group of its own, which the test ends
# whole when something of it is left.
watched() { # the command, run in the background; its pid (and group) in $work/pid, how it ended in $work/ended
  rm -f "$work/pid" "$work/ended"
  perl -MPOSIX -e '
    my $pid = fork // die; if (!$pid) { setpgid(0, 0); exec { $ARGV[0] } @ARGV; exit 127 }
    setpgid($pid, $pid);
    open my $f, ">", $ENV{WATCH_PID} or die; print $f $pid; close $f;
    waitpid $pid, 0; my $s = $?;
    open $f, ">", $ENV{WATCH_ENDED};
    print $f WIFSIGNALED($s) ? "signal " . WTERMSIG($s) : "exit " . WEXITSTATUS($s); close $f;' "$@" &
}
ended() { # waits up to 10 s (or $1 s) for the watched command's end; prints it, as "exit N" or "signal NAME"
  local i
  for i in $(seq $((${1:-10} * 20))); do
    [ -s "$work/ended" ] && break
    sleep 0.05
  done
  if [ ! -s "$work/ended" ]; then
    kill -9 -- -"$(cat "$work/pid")" 2>/dev/null
    echo "still running after ${1:-10} s"
    return
  fi
  read -r how n <"$work/ended"
  [ "$how" = signal ] && n=$(kill -l "$n")
  echo "$how $n"
}
ready() {
  local i
  for i in $(seq 200); do
    [ -s "$work/ready" ] && return 0
    sleep 0.05
  done
  return 1
}
none_left() { ! pgrep -f "$work/tree" >/dev/null; }
export WATCH_PID=$work/pid WATCH_ENDED=$work/ended
ulimit -c 0
signals() { # the shell to run the launcher with
local sh=$1 c signal end seen how plan fork signal_call signal_count hold_call hold_count case call count
# signal to the launcher | how it ends | what the game got
for c in "TERM|exit 0|TERM" "INT|exit 0|TERM" "HUP|signal HUP|"; do
  IFS='|' read -r signal end seen <<<"$c"
  rm -f "$work/report" "$work/ready"
  # Started in the background, the launcher would ignore SIGINT, as
  # from a terminal it does not.
  STAND_IN_WAIT=1 watched env --default-signal=INT "$sh" "$launcher" </dev/null >"$work/out" 2>"$work/err"
  check "SIG$signal: the game started" ready
  kill -"$signal" "$(cat "$work/pid")"
  how=$(ended)
  check "SIG$signal: the launcher ends with $end ($how)" test "$how" = "$end"
  if [ -n "$seen" ]; then
    check "SIG$signal: the game got SIG$seen" report "$seen"
  fi
  check "SIG$signal: nothing left behind" none_left
  wait
done
# A game that takes SIGTERM and has ended by the time the launcher, its
# wait cut short by its trap, looks again whether the game runs: the
# launcher ends with the game's own status, not the trap's. strace holds
# the launcher for two seconds as its kill that passes the signal on
# returns, so that the game has ended, and been reaped, before it looks.
rm -f "$work/report" "$work/ready"
STAND_IN_WAIT=1 watched strace -o "$work/strace" -e trace=kill -e inject=kill:delay_exit=2s:when=1 \
  "$sh" "$launcher" </dev/null >"$work/out" 2>"$work/err"
# The launcher is the stand-in's parent, under strace.
ready && kill -TERM "$(ps -o ppid= -p "$(cat "$work/ready")")"
how=$(ended 30)
check "SIGTERM, the game ended before the launcher looked: it looked once the game was gone" \
  grep -q '^kill([0-9]*, 0) *= -1 ESRCH' "$work/strace"
check "SIGTERM, the game ended before the launcher looked: the launcher ends with the game's 0 ($how)" \
  test "$how" = "exit 0"
check "SIGTERM, the game ended before the launcher looked: the game got SIGTERM" report TERM
kill -9 -- -"$(cat "$work/pid")" 2>/dev/null
wait
# A game killed by a signal: the launcher ends by the same one.
for signal in SEGV KILL ABRT; do
  STAND_IN_KILL=$signal watched "$sh" "$launcher" </dev/null >"$work/out" 2>"$work/err"
  how=$(ended)
  check "game killed by SIG$signal: the launcher ends by it too ($how)" test "$how" = "signal $signal"
  wait
done
# The cases below name, in strace's terms, the calls at which a signal
# comes as the game is started: planned from the calls dash and busybox
# make. bash makes them otherwise (it first copies its script's own
# descriptor, and its command substitutions fork in turn), so under bash
# they are not run.
[ "$sh" != "$work/shells/bash/sh" ] || return 0
# A signal that comes while the launcher is still starting the game, before
# it knows the game's pid: strace sends it SIGTERM as it takes a copy of
# its input for the game, just before it starts the game. The launcher
# ends by that signal and starts no game.
rm -f "$work/report"
STAND_IN_WAIT=1 watched strace -o "$work/strace" -e trace=dup2,dup3,clone,clone3,fork,vfork \
  -e inject=dup2,dup3:signal=TERM:when=1 "$sh" "$launcher" </dev/null >"$work/out" 2>"$work/err"
how=$(ended)
check "SIGTERM while starting: the signal came before the game was started" \
  awk '/^dup[23]\(0, 3/ { copied = 1; next }
    copied && /^(--- SIGTERM|clone|fork|vfork)/ { ok = /^--- SIGTERM/; exit }
    END { exit !ok }' "$work/strace"
check "SIGTERM while starting: the launcher ends by it ($how)" test "$how" = "signal TERM"
check "SIGTERM while starting: no game was started" test ! -e "$work/report"
check "SIGTERM while starting: nothing left behind" none_left
kill -9 -- -"$(cat "$work/pid")" 2>/dev/null
wait
# One that comes as the game is being started, while the launcher's child
# is still the shell's copy: that copy would take the signal as its own,
# so the launcher must hold it until the child runs the game. Traced with
# strace -f: a first run, nothing injected, shows which of the launcher's
# forks starts the game and which calls to name (fork_plan.awk). Then in
# each run strace holds the child for a second before it runs the game,
# and sends the launcher SIGTERM either as that fork begins (caught before
# the fork, its trap run once the fork has returned: the game's pid not
# yet known) or once the fork has returned with the game's pid. Either
# way the launcher passes it on once the child runs the game, the game
# gets it (fork_trace.awk reads where) and ends by it, and so does the
# launcher; never left running.
rm -f "$work/report" "$work/ready"
STAND_IN_WAIT=still watched strace -f -o "$work/forks" "$sh" "$launcher" </dev/null >"$work/out" 2>"$work/err"
ready && kill -TERM "$(cat "$work/ready")"
ended >/dev/null
plan=$(awk -v game="/${game##*/}\"," -f "$(dirname "$0")/fork_plan.awk" "$work/forks")
check "SIGTERM as the game is forked: the runs are planned (${plan:-no plan})" test -n "$plan"
read -r fork signal_call signal_count hold_call hold_count <<<"${plan:-1 none 1 none 1}"
# case | the call strace sends SIGTERM at | its count in the launcher
for c in "as the fork begins|clone,clone3,fork,vfork|$fork" "once the fork has returned|$signal_call|$signal_count"; do
  IFS='|' read -r case call count <<<"$c"
  rm -f "$work/report" "$work/ready"
  STAND_IN_WAIT=still watched strace -f -o "$work/strace" -e inject="$hold_call":delay_enter=1s:when="$hold_count" \
    -e inject="$call":signal=TERM:when="$count" "$sh" "$launcher" </dev/null >"$work/out" 2>"$work/err"
  how=$(ended 60)
  seen=$(awk -v game="/${game##*/}\"," -f "$(dirname "$0")/fork_trace.awk" "$work/strace")
  t_signal=0 t_interrupted=0 t_forked=0 t_ran=0 t_got=0 t_killed=0
  for word in $seen; do printf -v "t_${word%%=*}" %s "${word#*=}"; done
  if [ "$case" = "as the fork begins" ]; then
    check "SIGTERM $case: it cut the fork short, made again after it ($seen)" \
      test "$t_interrupted" = 1 -a "$t_forked" -gt "$t_signal"
  else
    check "SIGTERM $case: it came after the fork returned the game's pid ($seen)" \
      test "$t_forked" -gt 0 -a "$t_signal" -gt "$t_forked"
  fi
  check "SIGTERM $case: it came before the game ran ($seen)" test "$t_ran" -gt "$t_signal"
  check "SIGTERM $case: passed on to the game, not the shell's copy ($seen)" \
    test "$t_got" -gt "$t_ran" -a "$t_ran" -gt 0
  check "SIGTERM $case: the game ended by it, and the launcher too ($how)" \
    test "$how" = "signal TERM" -a "$t_killed" -gt "$t_got" -a "$t_got" -gt 0
  check "SIGTERM $case: nothing left behind" none_left
  kill -9 -- -"$(cat "$work/pid")" 2>/dev/null
  wait
done

}
for shell in "${shells[@]}"; do
  checking="sh is $shell" signals "$work/shells/$shell/sh"
done

# ---- a launcher that cannot find its game ----------------------------------------------
chmod -x "$game"
launch "$launcher"
check "game not runnable: status 1" test $? -eq 1
check "game not runnable: says where" said err "the game is not at"
chmod +x "$game"
mv "$folder" "$work/away"
launch "$launcher"
check "no data: status 1" test $? -eq 1
check "no data: says where" said err "the game's bitmaps are not in $work/tree/"
mv "$work/away" "$folder"

# ---- the real game ---------------------------------------------------------------------
cp "$work/real-game" "$game"
export SDL_AUDIODRIVER=dummy
for sdl in classic ""; do
  launch PELMORA_SDL=$sdl SDL_VIDEODRIVER=no-such-driver "$launcher"
  check "real game, SDL '$sdl': 255" test $? -eq 255
  check "real game, SDL '$sdl': says no display" said err "no display could be opened"
  if [ -n "${PELMORA_SDL_WATCH:-}" ]; then
    launch PELMORA_SDL=$sdl SDL_VIDEODRIVER=dummy LD_PRELOAD="$PELMORA_SDL_WATCH" PELMORA_WATCH_NO_MODE=1 "$launcher"
    check "real game, SDL '$sdl': 254" test $? -eq 254
    check "real game, SDL '$sdl': says the mode" said err "cannot show 480x272"
  fi
done
mv "$folder/sprites.bmp" "$work/sprites.bmp"
launch SDL_VIDEODRIVER=dummy "$launcher"
check "real game, no sprites: 253" test $? -eq 253
check "real game, no sprites: names the folder" said err "a bitmap in $folder is missing or damaged"

finish
