# Sourced by the scripts that take a lock with flock: names the processes that hold one, and waits for one.
source "$(dirname "${BASH_SOURCE[0]}")/shell-words.sh"

# lock_holders <lock file>: one line per process that holds the file's flock lock, "pid <pid>: <command>",
# the command's words quoted for the shell where they need it. A flock lock belongs to an open descriptor,
# which a child inherits: every process with that descriptor holds it (the kernel shows the lock in the
# descriptor's fdinfo), and one that merely opened the file to wait does not. A holder whose parent holds it
# too is left out: it goes with that parent. One without a command line is ending (its memory is gone, its
# descriptors go next): it is not named, and stands for no child. Processes of other users cannot be looked
# into and are not named.
lock_holders() {
  local lock=$1 fd pid parent words
  local -A commands=()
  while IFS= read -r fd; do
    pid=${fd#/proc/}
    pid=${pid%%/*}
    grep -qs '^lock:.* FLOCK ' "/proc/$pid/fdinfo/${fd##*/}" || continue
    mapfile -d '' -t words 2>/dev/null <"/proc/$pid/cmdline" || continue
    ((${#words[@]} == 0)) || commands[$pid]=$(shell_words "${words[@]}")
  done < <(find -L /proc/[0-9]*/fd -maxdepth 1 -samefile "$lock" 2>/dev/null)
  for pid in "${!commands[@]}"; do
    parent=$(awk '$1 == "PPid:" { print $2 }' "/proc/$pid/status" 2>/dev/null) || continue
    [[ -n "${commands[$parent]:-}" ]] || printf 'pid %s: %s\n' "$pid" "${commands[$pid]}"
  done | sort -n -k 2
}

# The same in one line, "pid 1234: bash scripts/build.sh zemb; pid 1240: ...", empty when none is seen.
lock_holders_line() {
  local line text=
  while IFS= read -r line; do text+=${text:+; }$line; done < <(lock_holders "$1")
  printf '%s' "$text"
}

# wait_for_lock <descriptor> [flock option...]: waits for the lock on the open descriptor as flock does, and
# returns flock's status. The wait is a child, which a stop request (kill -TERM, Ctrl+C, a closed terminal)
# ends before it ends the script, with the request's exit status: it never outlives the script. Lest a wait
# left by a script killed with kill -9 hold them, the caller closes on the call the descriptors of its other
# locks (wait_for_lock "$lock" 9>&-).
wait_for_lock() {
  local fd=$1 waiter status=0 signal saved asked=
  shift
  saved=$(trap -p INT TERM HUP)
  # A stop request that comes before the wait's pid is known is acted on once it is.
  for signal in INT TERM HUP; do trap "asked=$signal" "$signal"; done
  flock "$@" "$fd" &
  waiter=$!
  for signal in INT TERM HUP; do trap "end_lock_wait $signal" "$signal"; done
  [[ -z "$asked" ]] || end_lock_wait "$asked"
  wait "$waiter" || status=$?
  trap - INT TERM HUP
  eval "$saved"
  return "$status"
}

# The stop request of wait_for_lock <signal>: its wait ends, then the script.
end_lock_wait() {
  trap '' INT TERM HUP
  kill -TERM "$waiter" 2>/dev/null || true
  wait "$waiter" 2>/dev/null || true
  exit $((128 + $(kill -l "$1")))
}
