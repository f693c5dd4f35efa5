#!/usr/bin/env bash
# A warm start of scripts/run.sh: the packages installed and the tree built, nothing changed since. Times
# `bash scripts/run.sh` and `bash scripts/run.sh --example` (taking turns) from the command until the X
# server maps zemb's main window, and the steps before zemb starts alone: the package check
# (scripts/install-deps.sh) and the build check (scripts/build.sh zemb zemb_example). Each start runs on the
# benchmark's own virtual display with no session bus (as on the script's own display), data and work
# folders of its own (the example's work folder is the tree's example/, as the script makes it), and is
# ended with SIGTERM (a script started in the background ignores SIGINT, Ctrl+C's signal). Prints the
# medians (with the fastest and slowest) beside the machine and its load average before and after. It
# reports; it never fails a build.
#
#   bench/run_start_bench.sh [repository, default this one] [runs of each, default 7]
#
# Needs the repository's packages installed and its tree built for the example once
# (bash scripts/run.sh --example), Xvfb and xev (x11-utils).
set -euo pipefail

repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
runs=${2:-7}
for tool in Xvfb xev; do
  command -v "$tool" >/dev/null || { echo "missing $tool (install xvfb, x11-utils)" >&2; exit 1; }
done
[[ -x $repo/build/app/zemb && -x $repo/build/tests/example/zemb_example ]] ||
  { echo "build the tree first: bash $repo/scripts/run.sh --example" >&2; exit 1; }

script=""
cleanup_also() { [[ -n $script ]] && kill -TERM "$script" 2>/dev/null && wait "$script" 2>/dev/null || true; }
source "$(dirname "$0")/window_watch.sh"
watched_scratch run-start
mkdir -p "$root/data" "$root/work"
export DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=disabled: ZEMB_DATA_DIR=$root/data ZEMB_WORK_DIR=$root/work
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

seconds_since() { awk -v b="$1" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.3f\n", e - b}'; }

# The time one step takes alone; appended to $root/<name>.
time_step() {
  local name=$1 began=$EPOCHREALTIME
  shift
  "$@" >/dev/null 2>"$root/step.err" || { echo "$name failed:" >&2; cat "$root/step.err" >&2; exit 1; }
  seconds_since "$began" >>"$root/$name"
}

# One start of run.sh with the arguments given, timed until the main window maps, then ended; appended to
# $root/<name>.
time_start() {
  local name=$1 shown
  shift
  drain
  local began=$EPOCHREALTIME
  bash "$repo/scripts/run.sh" "$@" >"$root/run.out" 2>"$root/run.err" &
  script=$!
  if ! shown=$(await_main_window 300); then
    echo "no main window of run.sh $* within five minutes:" >&2
    cat "$root/run.out" "$root/run.err" >&2
    exit 1
  fi
  kill -TERM "$script"
  wait "$script" || true
  script=""
  awk -v b="$began" -v e="$shown" 'BEGIN {printf "%.3f\n", e - b}' >>"$root/$name"
}

# A first start, not counted, leaves whatever a changed tree still had to do behind it.
time_start warm-up --example
rm -f "$root/warm-up"
for ((i = 0; i < runs; i++)); do
  time_step package-check bash "$repo/scripts/install-deps.sh"
  time_step build-check bash "$repo/scripts/build.sh" zemb zemb_example
  time_start run
  time_start example --example
done

summary() { sort -g "$root/$1" | awk '{v[NR] = $1} END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.2f s (%.2f-%.2f)", m, v[1], v[NR] }'; }
cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores; load average before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $runs runs of each (fastest-slowest), warm: packages installed, tree built and unchanged"
echo "package check, scripts/install-deps.sh:                  $(summary package-check)"
echo "build check, scripts/build.sh zemb zemb_example:         $(summary build-check)"
echo "bash scripts/run.sh, to the main window:                 $(summary run)"
echo "bash scripts/run.sh --example, to the main window:       $(summary example)"
