# Sourced by start.sh: what a start that was killed (kill -9) left behind is cleared by the next start.
#
# Each start works in a folder of its own, zemb-run.<its pid>.XXXXXX in $TMPDIR (/tmp), and the program and
# devices it starts hold the folder's lock in-use while they run (a program left running still works with the
# folder: its display's key, its runtime folder). A start that ends clears its own folder and display. A
# folder whose start has ended (no process runs with its pid) and whose lock is free was left by a start that
# was killed: the virtual display (Xvfb) that holds the key in it is ended, and the folder removed. Only this
# user's folders and processes are touched.

clear_left_runs() {
  local folder pid
  for folder in "${TMPDIR:-/tmp}"/zemb-run.*.*; do
    [[ -d "$folder" && ! -L "$folder" && -O "$folder" ]] || continue
    pid=${folder##*/zemb-run.}
    pid=${pid%%.*}
    [[ "$pid" =~ ^[0-9]+$ ]] && ! runs "$pid" || continue
    flock -n "$folder/in-use" true 2>/dev/null || continue
    end_display_of "$folder"
    rm -rf "$folder"
  done
}

# Whether the process runs: a zombie has ended, and waits only for its parent to note it.
runs() {
  local line
  read -r line 2>/dev/null <"/proc/$1/stat" && [[ "${line##*") "}" != Z* ]]
}

# Ends this user's Xvfb whose key is the folder's.
end_display_of() {
  local proc args i
  for proc in /proc/[0-9]*; do
    [[ -O "$proc" ]] || continue
    mapfile -d '' -t args 2>/dev/null <"$proc/cmdline" || continue
    [[ "${args[0]:-}" == Xvfb ]] || continue
    for ((i = 1; i < ${#args[@]}; i++)); do
      if [[ "${args[i - 1]}" == -auth && "${args[i]}" == "$1/Xauthority" ]]; then
        kill -TERM "${proc#/proc/}" 2>/dev/null || true
      fi
    done
  done
}
