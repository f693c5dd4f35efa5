#!/usr/bin/env bash
# Start-up of zemb with many matrices, each of a matrix model of its own with a script of its own
# (bench_many_models_bench --fill_store: a chain of matrices on UDP or TCP in front of a one-unit wall), against the
# same store without them; every start under the common descriptor limit (ulimit -n 1024, soft and hard), on
# the offscreen platform. A start is timed from launch until zemb catches the termination signals, which it
# does just before it shows its main window. Then, once the scripts have had SETTLE seconds (default 5) to
# build, the script processes are counted and their resident memory summed, zemb's descriptors and threads
# are counted, and a termination signal is timed until zemb has ended. Starts of the stores take turns, so
# that all see the same load. Prints the medians of each store and their ratios to the store without
# matrices. It reports; it never fails a build.
#
#   bench/many_models_startup.sh [build folder, default build] [starts of each, default 5] [models, default "100 1000"]
#
# LINK=tcp puts the matrices on TCP (a port where nothing listens) in place of UDP: a start connects none of
# them, so that a thousand TCP matrices start as a thousand on UDP do.
#
# Needs the targets zemb and bench_many_models_bench built in the build folder.
set -euo pipefail

build=${1:-build}
starts=${2:-5}
counts=(${3:-100 1000})
settle=${SETTLE:-5}
zemb="$build/app/zemb"
filler="$build/bench/bench_many_models_bench"
for tool in "$zemb" "$filler"; do
  [[ -x $tool ]] || { echo "missing $tool (build zemb and bench_many_models_bench)" >&2; exit 1; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/zemb-many-models-XXXXXX")
pid=""
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null || true
  [[ -n ${KEEP:-} ]] || rm -rf "$root"
}
trap cleanup EXIT

stores=(0 "${counts[@]}")
for store in "${stores[@]}"; do
  mkdir -p "$root/$store/work" "$root/$store/data"
  "$filler" --fill_store="$root/$store/work/Resource.db" --models="$store" --link="${LINK:-udp}"
done

# Whether process $1 catches SIGTERM (bit 14 of the SigCgt mask in its status).
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [[ -n $mask ]] && (((16#$mask >> 14) & 1))
}

# The resident memory of process $1 in KiB (0 when it is gone).
rss_of() { awk '/^VmRSS:/ {print $2; found = 1} END {if (!found) print 0}' "/proc/$1/status" 2>/dev/null || echo 0; }

seconds_between() { awk -v b="$1" -v e="$2" 'BEGIN {printf "%.3f", e - b}'; }

# One start of store $1; appends "window-seconds script-processes their-KiB descriptors threads zemb-KiB
# termination-seconds" to $root/$1/runs.
start_once() {
  local folder="$root/$1"
  local began=$EPOCHREALTIME
  (
    ulimit -n 1024
    exec env QT_QPA_PLATFORM=offscreen ZEMB_WORK_DIR="$folder/work" ZEMB_DATA_DIR="$folder/data" "$zemb" \
      >/dev/null 2>"$folder/stderr"
  ) &
  pid=$!
  local i
  for ((i = 0; i < 24000; i++)); do
    catches_term "$pid" && break
    kill -0 "$pid" 2>/dev/null || { echo "zemb ended before its window in $folder" >&2; return 1; }
    sleep 0.005
  done
  local shown=$EPOCHREALTIME
  sleep "$settle"
  local hosts=0 hostKib=0 child
  for child in $(pgrep -P "$pid" || true); do
    hosts=$((hosts + 1))
    hostKib=$((hostKib + $(rss_of "$child")))
  done
  local fds threads zembKib
  fds=$(ls "/proc/$pid/fd" | wc -l)
  threads=$(ls "/proc/$pid/task" | wc -l)
  zembKib=$(rss_of "$pid")
  local term=$EPOCHREALTIME
  kill -TERM "$pid"
  wait "$pid" || true
  local ended=$EPOCHREALTIME
  pid=""
  echo "$(seconds_between "$began" "$shown") $hosts $hostKib $fds $threads $zembKib $(seconds_between "$term" "$ended")" \
    >>"$folder/runs"
}

source "$(dirname "$0")/figures.sh"
median_of() { cut -d' ' -f"$2" "$root/$1/runs" | median; }

for ((run = 0; run < starts; run++)); do
  for store in "${stores[@]}"; do start_once "$store"; done
done

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $starts starts under ulimit -n 1024, offscreen, matrices on ${LINK:-udp}; script processes measured ${settle} s after the window"
base=$(median_of 0 1)
for store in "${stores[@]}"; do
  window=$(median_of "$store" 1)
  printf '%5s models: window %.3f s (%s the store without them), %s script processes of %.0f MiB together, ' \
    "$store" "$window" "$(ratio "$window" "$base")" "$(median_of "$store" 2)" \
    "$(awk -v k="$(median_of "$store" 3)" 'BEGIN {print k / 1024}')"
  printf '%s descriptors, %s threads, zemb %.0f MiB; ended %.3f s after SIGTERM\n' "$(median_of "$store" 4)" \
    "$(median_of "$store" 5)" "$(awk -v k="$(median_of "$store" 6)" 'BEGIN {print k / 1024}')" \
    "$(median_of "$store" 7)"
done
