# Sourced by the scripts that take a lock with flock: names the processes that hold one.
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
