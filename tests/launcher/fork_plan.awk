# Reads a trace of the launcher and all it starts (strace -f, every call,
# nothing injected; -v game='/path/to/game"') and plans the runs that
# send it SIGTERM while it starts the game. strace counts each process's
# calls apart, so a call is named by its name and its count in that
# process, and one is chosen that no other process makes as often. Prints
#   FORK SIGNAL_CALL SIGNAL_COUNT HOLD_CALL HOLD_COUNT
# FORK: the launcher's fork that starts the game is its FORK-th; no other
# process forks as often. SIGNAL: the first such call the launcher makes
# after that fork has returned. HOLD: a call of the game's process while
# it is still the shell's copy, before it runs the game, that no other
# process makes as often (the launcher only before that fork), to hold the
# copy there a while. Only calls that a shell makes as its script says,
# as many times on every run, are named: not reads of a pipe or waits for
# a child, which a busy machine may cut short and make again. Ends 1 when
# no such plan is found.
function counted(name) { return name ~ /^(fcntl|dup2|dup3|close|openat|pipe2|chdir|rt_sigaction|rt_sigprocmask|rt_sigsuspend|kill)$/ }
function calling(line) { return match(line, /^[0-9]+ +[a-z0-9_]+\(/) ? substr(line, RSTART, RLENGTH) : "" }
{ pid = $1 }
NR == 1 { launcher = pid }
{
  name = calling($0)
  if (name != "") {
    sub(/^[0-9]+ +/, "", name)
    sub(/\($/, "", name)
    count[pid, name]++
    if (name ~ /^(clone|clone3|fork|vfork)$/) forks[pid]++
    calls[pid]++
    call_name[pid, calls[pid]] = name
    call_count[pid, calls[pid]] = count[pid, name]
  }
}
pid == launcher && /(clone|clone3|fork|vfork)(\(| resumed>)/ && $NF ~ /^[0-9]+$/ {
  child = $NF
  fork_index[child] = forks[pid]
  fork_at[child] = calls[pid]
  for (c in count) {
    split(c, k, SUBSEP)
    if (k[1] == launcher) before[child, k[2]] = count[c]
  }
}
# A child's calls may be written before the line where the launcher's fork
# returns it: a busy machine can run the child as far as the game before
# the launcher runs again. So the game's process is picked at the end.
pid != launcher && / execve\(/ { execing[pid] = index($0, game) > 0 }
pid != launcher && execing[pid] && /( execve\(|<\.\.\. execve resumed>)/ && / = 0$/ && !(pid in ran_at) { ran_at[pid] = calls[pid] }
END {
  for (p in ran_at) if (p in fork_index) { g = p; g_calls = ran_at[p] }
  if (!g) exit 1
  for (c in count) {
    split(c, k, SUBSEP)
    if (k[1] != launcher && k[1] != g && count[c] > most[k[2]]) most[k[2]] = count[c]
  }
  for (p in forks) if (p != launcher && forks[p] >= fork_index[g]) exit 1
  for (i = 1; i < g_calls && !hold; i++) {
    name = call_name[g, i]
    n = call_count[g, i]
    launcher_late = count[launcher, name] >= n && before[g, name] < n
    if (counted(name) && most[name] < n && !launcher_late) { hold = name; hold_count = n }
  }
  for (i = fork_at[g] + 1; i <= calls[launcher] && !signal; i++) {
    name = call_name[launcher, i]
    n = call_count[launcher, i]
    if (counted(name) && name != hold && most[name] < n && count[g, name] < n) { signal = name; signal_count = n }
  }
  if (!hold || !signal) exit 1
  print fork_index[g], signal, signal_count, hold, hold_count
}
