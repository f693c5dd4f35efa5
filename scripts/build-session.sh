# Sourced by build.sh: its configure and build run, one after the other, in a session of their own, which
# holds every process of them whatever process groups they make (ninja runs each compile in a group of its
# own, so that it alone stops them). A stop request to the script (kill -TERM, Ctrl+C, a closed terminal) is
# passed on to cmake and ninja, and the script exits only once the whole session is gone, so that the tree and
# the locks that its processes inherit are free by then.

# The pids of the processes in the session; zombies are left out: they are gone but for their parent's wait.
session_pids() {
  local stat line after
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    # "<pid> (<name>) <state> <parent> <group> <session> ...", the name as the process chose it.
    read -r -a after <<<"${line##*") "}"
    [[ "${after[3]:-}" != "$1" || "${after[0]}" == Z ]] || echo "${line%% *}"
  done
}

# The signal goes to the session's first process group (cmake and ninja; ninja passes it on to its compiles
# and waits for them); what is left after a minute is killed.
end_session() {
  trap '' INT TERM HUP
  # Words split as always, also when the request came while the output was read with IFS= .
  local IFS=$' \t\n' deadline=$((SECONDS + 60)) left
  kill -"$1" -- "-$session" 2>/dev/null || true
  while left=$(session_pids "$session") && [[ -n "$left" ]] && ((SECONDS < deadline)); do sleep 0.1; done
  if [[ -n "$left" ]]; then
    echo "build.sh: the build did not stop within a minute of being asked: killed" >&2
    kill -KILL $left 2>/dev/null || true
  fi
  exit $((128 + $(kill -l "$1")))
}

trap_stops() {
  local signal
  for signal in INT TERM HUP; do trap "$1 $signal" "$signal"; done
}
stop_asked=
ask_stop() { stop_asked=$1; }
session=

# Around the start of a session: a stop request that comes before its pid is known is passed on after.
session_starts() { trap_stops ask_stop; }
session_started() {
  session=$1
  trap_stops end_session
  [[ -z "$stop_asked" ]] || end_session "$stop_asked"
}
