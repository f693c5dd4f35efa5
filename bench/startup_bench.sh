#!/usr/bin/env bash
# Start-up of zemb with a store of 10,000 resources against a start with an empty store: each start runs
# on the offscreen platform with work and data folders of its own, is asked to close as soon as it can
# (a termination signal sent once zemb catches it, which closes the main window the moment it is shown),
# and is timed from launch to exit with its peak memory. Prints the median of several starts of each and
# their ratio. It reports; it never fails a build.
#
#   bench/startup_bench.sh [build folder, default build] [starts of each, default 7]
#
# Needs the targets zemb and bench_resdb_bench built in the build folder, and /usr/bin/time.
set -euo pipefail

build=${1:-build}
starts=${2:-7}
zemb="$build/app/zemb"
filler="$build/bench/bench_resdb_bench"
for tool in "$zemb" "$filler" /usr/bin/time; do
  [[ -x $tool ]] || { echo "missing $tool (build the targets zemb and bench_resdb_bench)" >&2; exit 1; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/zemb-startup-XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$root"' EXIT

# One start in the folders under $1; appends "seconds peak-kilobytes" to $1/runs.
start_once() {
  local folder=$1 out="$1/time.out" began=$EPOCHREALTIME
  QT_QPA_PLATFORM=offscreen ZEMB_WORK_DIR="$folder/work" ZEMB_DATA_DIR="$folder/data" \
    /usr/bin/time -f "%e %M" -o "$out" "$zemb" >/dev/null 2>"$folder/stderr" &
  local timer=$! pid="" waited=0
  # zemb is the child of time; once it catches termination signals, a signal asks it to close its window.
  while ((waited < 12000)); do
    pid=${pid:-$(pgrep -P "$timer" || true)}
    if [[ -n $pid && -r /proc/$pid/status ]]; then
      local caught
      caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      if [[ -n $caught ]] && (((16#$caught >> 14) & 1)); then
        kill -TERM "$pid"
        break
      fi
    fi
    kill -0 "$timer" 2>/dev/null || break
    sleep 0.005
    ((waited += 1))
  done
  wait "$timer" || true
  local ended=$EPOCHREALTIME
  # time's own clock counts in hundredths; the shell's counts in microseconds.
  echo "$(awk -v b="$began" -v e="$ended" 'BEGIN {printf "%.4f", e - b}') $(cut -d' ' -f2 "$out")" >>"$folder/runs"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

prepare() {
  mkdir -p "$1/work" "$1/data"
}

# The first start creates the files; the full store is that store with the mixed resources added.
prepare "$root/empty"
start_once "$root/empty"
: >"$root/empty/runs"
cp -a "$root/empty" "$root/full"
"$filler" --fill_store="$root/full/work/Resource.db"

for ((i = 0; i < starts; i++)); do
  start_once "$root/empty"
  start_once "$root/full"
done

report() {
  local name=$1 runs="$root/$1/runs"
  local seconds kilobytes
  seconds=$(cut -d' ' -f1 "$runs" | median)
  kilobytes=$(cut -d' ' -f2 "$runs" | median)
  printf '%-6s store: median start %.3f s, median peak memory %d KiB (%d starts)\n' "$name" "$seconds" \
    "$kilobytes" "$(wc -l <"$runs")" >&2
  echo "$seconds"
}

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)" >&2
empty=$(report empty)
full=$(report full)
awk -v f="$full" -v e="$empty" 'BEGIN {printf "start with 10,000 resources / start with an empty store = %.2f\n", f / e}'
