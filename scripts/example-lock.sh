# Sourced by run.sh and start.sh: the example installation runs once per tree.
#
# hold_example_lock <tree> <builds|runs>: takes the lock <tree>/example.lock on descriptor 9 and notes in it
# this script's pid and what it does, or refuses, naming what holds the lock, and exits 1. The example's
# folder is made anew at every start, so a second start would empty it under the running one. run.sh takes
# the lock before it builds, so that a second start refuses at once instead of building the same tree, and
# start.sh keeps it from run.sh. The lock is held by the script, by the build run.sh starts and by the
# program and devices start.sh starts (they work in the folder), and goes with the last of them: it is never
# left behind by a run that ended.
source "$(dirname "${BASH_SOURCE[0]}")/lock-holders.sh"

hold_example_lock() {
  local lock=$1/example.lock holders
  # Started by run.sh, start.sh has it on descriptor 9 already: opened anew, it would be free for a moment.
  [[ /proc/$$/fd/9 -ef $lock ]] || exec 9<>"$lock"
  if ! flock -n 9; then
    holders=$(lock_holders "$lock")
    # Holders that are ending, or ended while they were looked for, let go of it in a moment.
    if [[ -n "$holders" ]] || ! flock -w 5 9; then
      example_refusal "$1" "$holders" >&2
      exit 1
    fi
  fi
  echo "$$ $2" >"$lock"
}

# What a start says when the lock is held by other processes, given as lock_holders names them.
example_refusal() {
  local me=${0##*/} folder=$1/example holders=$2 pid= what= pids
  read -r pid what <"$1/example.lock" || true
  if [[ -n "$pid" ]] && grep -q "^pid $pid:" <<<"$holders"; then
    if [[ "$what" == builds ]]; then
      echo "$me: the example installation already starts from this tree (pid $pid, still building), in $folder:"
    else
      echo "$me: the example installation already runs from this tree (pid $pid), in $folder:"
    fi
    echo "a second one would empty its folder. Stop that one first: Ctrl+C in its terminal, or kill -TERM $pid"
  elif [[ -n "$holders" ]]; then
    # The start that took it was killed; what it started still works in the folder.
    pids=$(sed 's/^pid \([0-9]*\):.*/\1/' <<<"$holders" | paste -sd ' ')
    echo "$me: the example installation's folder $folder is still in use by what an earlier start${pid:+ (pid $pid, ended)} left running:"
    sed 's/^/  /' <<<"$holders"
    echo "Stop that first: kill -TERM $pids"
  else
    echo "$me: the example installation's folder $folder is in use by a process that this user cannot see${pid:+ (started by pid $pid)}: stop it first."
  fi
}
