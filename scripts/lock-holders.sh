# Sourced by the scripts that take a lock with flock: names the processes that hold one.

# lock_holders <lock file>: one line per process that holds the file's flock lock, "pid <pid>: <command>".
# A flock lock belongs to an open descriptor, which a child inherits: every process with that descriptor
# holds it (the kernel shows the lock in the descriptor's fdinfo), and one that merely opened the file to
# wait does not. A holder whose parent holds it too is left out: it goes with that parent. Processes of
# other users cannot be looked into and are not named.
lock_holders() {
  local lock=$1 fd pid parent
  local -A holds=()
  while IFS= read -r fd; do
    pid=${fd#/proc/}
    pid=${pid%%/*}
    if grep -qs '^lock:.* FLOCK ' "/proc/$pid/fdinfo/${fd##*/}"; then holds[$pid]=1; fi
  done < <(find -L /proc/[0-9]*/fd -maxdepth 1 -samefile "$lock" 2>/dev/null)
  for pid in "${!holds[@]}"; do
    parent=$(awk '$1 == "PPid:" { print $2 }' "/proc/$pid/status" 2>/dev/null) || continue
    if [[ -n "${holds[$parent]:-}" ]]; then continue; fi
    printf '%s %s\n' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ $//')"
  done | sort -n | sed 's/^\([0-9]*\) /pid \1: /'
}

# The same in one line, "pid 1234: bash scripts/build.sh zemb; pid 1240: ...", empty when none is seen.
lock_holders_line() {
  local line text=
  while IFS= read -r line; do text+=${text:+; }$line; done < <(lock_holders "$1")
  printf '%s' "$text"
}
