#!/usr/bin/env bash
# Names of megabytes against ordinary names: zemb's start to its main window and its exit, on two stores of
# the same installation (bench_long_names_bench: the main road's wall, matrix and signals, a scene and a
# signal group), one with ordinary names, one whose wall, matrix, first signal, its group and the matrix's
# model are named with 16 MiB each (NAME_BYTES overrides). The wall's serial line is missing and the matrix's
# link refuses, so that the devices' notices name both. Each store is started with the debug log off and with
# it on the console (SERVERCONFIG.xml, DEBUG_CONSOLE), in turns, on a private virtual X display (Xvfb); the
# start is timed from launch until the X server maps the main window, the exit from the termination signal
# until the process has ended. Also prints the longest line the program wrote to standard error. It reports;
# it never fails a build.
#
#   bench/long_names_bench.sh [build folder, default build] [starts of each, default 5]
#
# Needs the targets zemb, zemb_script_host and bench_long_names_bench built in the build folder, Xvfb and
# xev (x11-utils).
set -euo pipefail

build=${1:-build}
starts=${2:-5}
bytes=${NAME_BYTES:-$((16 << 20))}
zemb="$build/app/zemb"
maker="$build/bench/bench_long_names_bench"
for tool in "$zemb" "$maker" "$(command -v Xvfb || true)" "$(command -v xev || true)"; do
  [[ -n $tool && -x $tool ]] || {
    echo "missing ${tool:-Xvfb or xev} (build zemb, zemb_script_host and bench_long_names_bench; install xvfb, x11-utils)" >&2
    exit 1
  }
done

source "$(dirname "$0")/window_watch.sh"
watched_scratch long-names

# The work and data folders of store $1 ("ordinary" or "long"), the debug log $2 ("off" or "console").
make_folders() {
  local folder="$root/$1.$2"
  mkdir -p "$folder/work" "$folder/data"
  local name_bytes=0
  [[ $1 == ordinary ]] || name_bytes=$bytes
  "$maker" --store="$folder/work/Resource.db" --name_bytes="$name_bytes"
  [[ $2 == off ]] || printf '%s\n' '<?xml version="1.0"?>' \
    '<serverconfig><config><item oid="DEBUG" value="DEBUG_CONSOLE"/></config></serverconfig>' >"$folder/work/SERVERCONFIG.xml"
}

# One start of the folders $1: appends "seconds-to-the-window seconds-to-exit longest-line-of-standard-error"
# to $1/runs.
start_once() {
  local folder=$1
  drain
  local began=$EPOCHREALTIME
  DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb DISPLAY="$display" ZEMB_WORK_DIR="$folder/work" \
    ZEMB_DATA_DIR="$folder/data" ZEMB_COM47="$root/no-such-line" "$zemb" >/dev/null 2>"$folder/stderr" &
  local pid=$! shown
  if ! shown=$(await_main_window 120); then
    echo "no main window of zemb in $folder within two minutes" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    return 1
  fi
  # Settled: the devices' notices and the scripts are made beside the window.
  sleep 2
  local stopped=$EPOCHREALTIME
  kill -TERM "$pid"
  wait "$pid" || true
  local ended=$EPOCHREALTIME
  echo "$(awk -v b="$began" -v s="$shown" -v t="$stopped" -v e="$ended" 'BEGIN {printf "%.4f %.4f", s - b, e - t}')" \
    "$(awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }' "$folder/stderr")" >>"$folder/runs"
}

source "$(dirname "$0")/figures.sh"
median_of() { cut -d' ' -f"$2" "$root/$1/runs" | median; }

# Each long start follows an ordinary one: on a virtual machine a start right after a long one reuses memory
# the host still backs, and takes half the time of one after an ordinary start.
runs=()
for log in off console; do
  for store in ordinary long; do
    make_folders "$store" "$log"
    runs+=("$store.$log")
  done
done
echo "load average $(load) at the start"
for ((i = 0; i < starts; i++)); do
  for run in "${runs[@]}"; do start_once "$root/$run"; done
done

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, load average $(load) at the end"
echo "medians of $starts starts; names of $bytes bytes in the long store"
for log in off console; do
  ordinary_start=$(median_of "ordinary.$log" 1)
  for store in ordinary long; do
    start=$(median_of "$store.$log" 1)
    printf '%-8s names, debug log %-7s: window after %.3f s (%s the ordinary names), exit %.3f s, longest line of standard error %d bytes\n' \
      "$store" "$log" "$start" "$(ratio "$start" "$ordinary_start")" "$(median_of "$store.$log" 2)" \
      "$(cut -d' ' -f3 "$root/$store.$log/runs" | sort -g | tail -1)"
  done
done
