# Reads a trace of the launcher and all it starts (strace -f; -v
# game='/path/to/game"') in which strace sent the launcher SIGTERM while it
# started the game, and prints what it shows as NAME=LINE words, 0 for
# none: where that signal came (signal); whether it cut a fork short, to
# be made again (interrupted); which process the launcher sent SIGTERM to
# (passed); where the launcher's fork of that process returned (forked);
# where that process began to run the game (ran), where the launcher's
# SIGTERM reached it (got) and where it was killed by SIGTERM (killed).
{ pid = $1 }
NR == 1 { launcher = pid }
pid == launcher && /^[0-9]+ +(clone|clone3|fork|vfork)\(.* = \? ERESTARTNOINTR/ { cut = NR }
pid == launcher && /--- SIGTERM .*SI_KERNEL/ && !signal { signal = NR; interrupted = cut == NR - 1 }
pid == launcher && /(clone|clone3|fork|vfork)(\(| resumed>)/ && $NF ~ /^[0-9]+$/ { forked[$NF] = NR }
pid == launcher && match($0, /kill\([0-9]+, SIGTERM/) && !passed {
  passed = substr($0, RSTART + 5)
  sub(/,.*/, "", passed)
}
pid != launcher && / execve\(/ { execing[pid] = index($0, game) > 0 }
pid != launcher && execing[pid] && /( execve\(|<\.\.\. execve resumed>)/ && / = 0$/ && !(pid in ran) { ran[pid] = NR }
pid != launcher && /--- SIGTERM .*si_code=SI_USER/ && index($0, "si_pid=" launcher ",") && !(pid in got) { got[pid] = NR }
pid != launcher && /\+\+\+ killed by SIGTERM/ { killed[pid] = NR }
END {
  printf "signal=%d interrupted=%d passed=%d forked=%d ran=%d got=%d killed=%d\n", signal, interrupted, passed,
    forked[passed], ran[passed], got[passed], killed[passed]
}
