#!/usr/bin/env bash
# Start-up of zemb to its main window with stores of 0, 1,000, 10,000 and 50,000 resources (every record
# valid for the signal-path graph: bench_resdb_bench --fill_store). Each start runs on a private virtual X
# display (Xvfb) with work and data folders of its own and is timed from launch until the X server maps
# its main window (a watcher on the root window's children sees the map), not until the process ends;
# then a termination signal closes it and its peak memory is read. Starts of the four stores take turns,
# so that all see the same load. Prints the medians of each store and their ratios to the empty store.
# It reports; it never fails a build.
#
#   bench/startup_bench.sh [build folder, default build] [starts of each, default 7] [sizes, default "1000 10000 50000"]
#
# Needs the targets zemb and bench_resdb_bench built in the build folder, Xvfb, xev (x11-utils) and
# /usr/bin/time.
set -euo pipefail

build=${1:-build}
starts=${2:-7}
sizes=(${3:-1000 10000 50000})
zemb="$build/app/zemb"
filler="$build/bench/bench_resdb_bench"
for tool in "$zemb" "$filler" /usr/bin/time "$(command -v Xvfb || true)" "$(command -v xev || true)"; do
  [[ -n $tool && -x $tool ]] || {
    echo "missing ${tool:-Xvfb or xev} (build zemb and bench_resdb_bench; install xvfb and x11-utils)" >&2
    exit 1
  }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/zemb-startup-XXXXXX")
xvfb="" watcher=""
cleanup() {
  [[ -n $watcher ]] && kill "$watcher" 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  [[ -n ${KEEP:-} ]] || rm -rf "$root"
}
trap cleanup EXIT

# The virtual display, and a watcher that prints every map of a window on its root.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$root/display" 2>"$root/xvfb.log" &
xvfb=$!
for ((i = 0; i < 500; i++)); do
  [[ -s $root/display ]] && break
  sleep 0.01
done
display=":$(tr -d '[:space:]' <"$root/display")"
[[ $display != ":" ]] || { echo "Xvfb did not start" >&2; exit 1; }
coproc WATCH { exec stdbuf -oL xev -display "$display" -root -event substructure; }
watcher=$WATCH_PID
sleep 0.2

# Forgets what the watcher printed so far.
drain() {
  local line
  while read -r -t 0.05 -u "${WATCH[0]}" line; do :; done
}

# Waits for the map of a top-level window that is not a pop-up; prints the time it was seen.
await_main_window() {
  local line mapped=0
  while read -r -t 60 -u "${WATCH[0]}" line; do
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

# One start in the folders under $1; appends "seconds-to-the-window peak-kilobytes" to $1/runs.
start_once() {
  local folder=$1 out="$1/time.out"
  drain
  local began=$EPOCHREALTIME
  QT_QPA_PLATFORM=xcb DISPLAY="$display" ZEMB_WORK_DIR="$folder/work" ZEMB_DATA_DIR="$folder/data" \
    /usr/bin/time -f "%e %M" -o "$out" "$zemb" >/dev/null 2>"$folder/stderr" &
  local timer=$! shown
  if ! shown=$(await_main_window); then
    echo "no main window of zemb in $folder within a minute" >&2
    kill -- "$timer" 2>/dev/null || true
    wait "$timer" || true
    return 1
  fi
  # zemb is the child of time; it closes its window on a termination signal (caught once the window shows).
  local pid
  pid=$(pgrep -P "$timer" || true)
  [[ -n $pid ]] && kill -TERM "$pid"
  wait "$timer" || true
  echo "$(awk -v b="$began" -v e="$shown" 'BEGIN {printf "%.4f", e - b}') $(cut -d' ' -f2 "$out")" >>"$folder/runs"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The first start creates the files; every other store is that store with the mixed resources added.
mkdir -p "$root/empty/work" "$root/empty/data"
start_once "$root/empty"
: >"$root/empty/runs"
stores=(empty)
for size in "${sizes[@]}"; do
  cp -a "$root/empty" "$root/$size"
  "$filler" --fill_store="$root/$size/work/Resource.db" --resources="$size"
  stores+=("$size")
done

for ((i = 0; i < starts; i++)); do
  for store in "${stores[@]}"; do start_once "$root/$store"; done
done

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
empty=$(cut -d' ' -f1 "$root/empty/runs" | median)
for store in "${stores[@]}"; do
  runs="$root/$store/runs"
  seconds=$(cut -d' ' -f1 "$runs" | median)
  kilobytes=$(cut -d' ' -f2 "$runs" | median)
  printf '%-6s store: median start to the main window %.3f s (%.2fx the empty store), median peak memory %.0f MiB (%d starts)\n' \
    "$store" "$seconds" "$(awk -v s="$seconds" -v e="$empty" 'BEGIN {print s / e}')" \
    "$(awk -v k="$kilobytes" 'BEGIN {print k / 1024}')" "$(wc -l <"$runs")"
done
