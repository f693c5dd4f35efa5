# Sourced by the start-up benchmarks: a private virtual X display (Xvfb) and a watcher (xev) that prints
# every map of a window on its root, so that a start is timed until the X server maps the program's main
# window. start_watched_display <scratch folder> sets display, and xvfb and watcher (their processes, for
# the caller's clean-up); drain forgets what the watcher printed so far; await_main_window <seconds> waits
# (at most that long between events) for the map of a top-level window that is not a pop-up and prints the
# time it was seen. watched_scratch <name> makes the scratch folder root and starts the display in it, and at
# the script's exit ends them (and runs cleanup_also first, when the script defines it), keeping the folder
# when KEEP is set.

start_watched_display() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb=$!
  local i
  for ((i = 0; i < 500; i++)); do
    [[ -s $1/display ]] && break
    sleep 0.01
  done
  display=":$(tr -d '[:space:]' <"$1/display")"
  [[ $display != ":" ]] || { echo "Xvfb did not start" >&2; exit 1; }
  coproc WATCH { exec stdbuf -oL xev -display "$display" -root -event substructure; }
  watcher=$WATCH_PID
  sleep 0.2
}

drain() {
  local line
  while read -r -t 0.05 -u "${WATCH[0]}" line; do :; done
}

await_main_window() {
  local line mapped=0
  while read -r -t "$1" -u "${WATCH[0]}" line; do
    if [[ $line == MapNotify* ]]; then
      mapped=1
      local at=$EPOCHREALTIME
    elif ((mapped)) && [[ $line == *"override NO"* ]]; then
      echo "$at"
      return 0
    elif ((mapped)) && [[ $line == *"override YES"* ]]; then
      mapped=0
    fi
  done
  return 1
}

watched_scratch() {
  root=$(mktemp -d "${TMPDIR:-/tmp}/zemb-$1-XXXXXX")
  xvfb="" watcher=""
  trap end_watched_scratch EXIT
  start_watched_display "$root"
}

end_watched_scratch() {
  if declare -F cleanup_also >/dev/null; then cleanup_also; fi
  [[ -n $watcher ]] && kill "$watcher" 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  [[ -n ${KEEP:-} ]] || rm -rf "$root"
}
