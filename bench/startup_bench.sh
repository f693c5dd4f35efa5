#!/usr/bin/env bash
# Start-up of zemb to its main window with stores of 0, 1,000, 10,000 and 50,000 resources (every record
# valid for the signal-path graph: bench_resdb_bench --fill_store). Each start runs on a private virtual X
# display (Xvfb) with work and data folders of its own and is timed from launch until the X server maps
# its main window (a watcher on the root window's children sees the map), not until the process ends; the
# page faults are those of zemb until then; then a termination signal closes it and its peak memory is read.
#
# Every store is started two ways: with no session bus to look for (DBUS_SESSION_BUS_ADDRESS=disabled:, as
# scripts/run.sh and the tests start zemb on their own virtual displays), and with no bus address at all,
# where the D-Bus library forks to autolaunch a session bus for the display (dbus-launch, which runs a bus
# daemon when it is installed). Starts of the stores and ways take turns, so that all see the same load.
# Prints the medians of each store and way, their ratios to the empty store, and the cost of the autolaunch.
# With INSTRUCTIONS=1 each store is also started once each way under valgrind's callgrind, which counts the
# instructions until the main window maps: figures that hold on a busy machine. With SIGNALS=N a store of N
# signals and nothing else (the empty store with N signal rows added) is started too, as "signals". It
# reports; it never fails a build.
#
#   bench/startup_bench.sh [build folder, default build] [starts of each, default 7] [sizes, default "1000 10000 50000"; "" for none]
#
# Needs the targets zemb and bench_resdb_bench built in the build folder, Xvfb, xev (x11-utils),
# /usr/bin/time, and for INSTRUCTIONS=1 valgrind.
set -euo pipefail

build=${1:-build}
starts=${2:-7}
sizes=(${3-1000 10000 50000})
zemb="$build/app/zemb"
filler="$build/bench/bench_resdb_bench"
tools=("$zemb" "$filler" /usr/bin/time "$(command -v Xvfb || true)" "$(command -v xev || true)")
[[ -z ${SIGNALS:-} ]] || tools+=("$(command -v sqlite3 || true)")
[[ -z ${INSTRUCTIONS:-} ]] || tools+=("$(command -v valgrind || true)" "$(command -v callgrind_control || true)")
for tool in "${tools[@]}"; do
  [[ -n $tool && -x $tool ]] || {
    echo "missing ${tool:-Xvfb, xev, sqlite3 or valgrind} (build zemb and bench_resdb_bench; install xvfb, x11-utils, valgrind)" >&2
    exit 1
  }
done

source "$(dirname "$0")/window_watch.sh"
watched_scratch startup

# The environment of a start the way $1 names: "no-bus" tells the D-Bus library that there is no session
# bus, "autolaunch" leaves it to find none and launch one.
bus_setting() {
  if [[ $1 == no-bus ]]; then echo "DBUS_SESSION_BUS_ADDRESS=disabled:"; else echo "-u DBUS_SESSION_BUS_ADDRESS"; fi
}

# The page faults (minor and major) of process $1 so far.
faults_of() { awk '{print $10 + $12}' "/proc/$1/stat"; }

# One start in the folders under $1, the way $2; appends "seconds-to-the-window faults-to-the-window
# peak-kilobytes" to $1/runs.$2.
start_once() {
  local folder=$1 way=$2 out="$1/time.out"
  drain
  local began=$EPOCHREALTIME
  # shellcheck disable=SC2046
  env $(bus_setting "$way") QT_QPA_PLATFORM=xcb DISPLAY="$display" ZEMB_WORK_DIR="$folder/work" \
    ZEMB_DATA_DIR="$folder/data" /usr/bin/time -f "%e %M" -o "$out" "$zemb" >/dev/null 2>"$folder/stderr" &
  local timer=$! shown
  if ! shown=$(await_main_window 60); then
    echo "no main window of zemb in $folder within a minute" >&2
    kill -- "$timer" 2>/dev/null || true
    wait "$timer" || true
    return 1
  fi
  # zemb is the child of time; it closes its window on a termination signal (caught once the window shows).
  local pid faults=0
  pid=$(pgrep -P "$timer" || true)
  if [[ -n $pid ]]; then
    faults=$(faults_of "$pid")
    kill -TERM "$pid"
  fi
  wait "$timer" || true
  echo "$(awk -v b="$began" -v e="$shown" 'BEGIN {printf "%.4f", e - b}') $faults $(cut -d' ' -f2 "$out")" \
    >>"$folder/runs.$way"
}

# The instructions of a callgrind dump $1 by where they ran: SQLite, zemb's own code (every function with a
# source line outside the system's libraries, with what the compiler put inline of the C++ library), the C
# and C++ libraries with the loader, the heap, and Qt with the other libraries; "sqlite own libc heap
# others", in millions.
split_of() {
  callgrind_annotate --inclusive=no --auto=no --threshold=100 "$1" 2>/dev/null | awk '
    /^ *[0-9,]+ \(/ && !/PROGRAM TOTALS/ {
      n = $1; gsub(",", "", n)
      where = "others"
      if ($0 ~ /libsqlite3/) where = "sqlite"
      else if ($0 ~ /libmimalloc|libjemalloc/) where = "heap"
      else if ($0 ~ /libc\.so|ld-linux|libstdc\+\+|libm\.so|libgcc_s|%\) +\.\//) where = "libc"
      else if ($0 ~ /\/zemb\]/ || ($0 ~ /%\) +\// && $0 !~ /\.so[.0-9]*\]/)) where = "own"
      part[where] += n
    }
    END { printf "%.1f %.1f %.1f %.1f %.1f", part["sqlite"] / 1e6, part["own"] / 1e6, part["libc"] / 1e6,
                 part["heap"] / 1e6, part["others"] / 1e6; print "" }'
}

# One start in the folders under $1, the way $2, under callgrind; prints the instructions executed until
# the main window maps, and writes their split (split_of) to $1/split.$2.
count_instructions() {
  local folder=$1 way=$2 counts="$1/callgrind.out"
  drain
  # shellcheck disable=SC2046
  env $(bus_setting "$way") QT_QPA_PLATFORM=xcb DISPLAY="$display" ZEMB_WORK_DIR="$folder/work" \
    ZEMB_DATA_DIR="$folder/data" valgrind --tool=callgrind --callgrind-out-file="$counts.%p" "$zemb" \
    >/dev/null 2>"$folder/valgrind.err" &
  local pid=$! instructions=?
  if await_main_window 600 >/dev/null; then
    callgrind_control --dump "$pid" >/dev/null 2>&1 || true
    instructions=$(awk '/^summary:/ {print $2; exit}' "$counts.$pid.1" 2>/dev/null || true)
    [[ -s $counts.$pid.1 ]] && split_of "$counts.$pid.1" >"$folder/split.$way"
  else
    echo "no main window of zemb under valgrind in $folder within ten minutes" >&2
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  [[ -n ${KEEP:-} ]] || rm -f "$counts".*
  echo "${instructions:-?}"
}

source "$(dirname "$0")/figures.sh"
# The median of column $2 of the runs of store $1 the way $3.
median_of() { cut -d' ' -f"$2" "$root/$1/runs.$3" | median; }

ways=(no-bus autolaunch)
# The first start creates the files; every other store is that store with the mixed resources added.
mkdir -p "$root/empty/work" "$root/empty/data"
start_once "$root/empty" no-bus
rm -f "$root/empty/runs.no-bus"
stores=(empty)
for size in "${sizes[@]}"; do
  cp -a "$root/empty" "$root/$size"
  "$filler" --fill_store="$root/$size/work/Resource.db" --resources="$size"
  stores+=("$size")
done
if [[ -n ${SIGNALS:-} ]]; then
  cp -a "$root/empty" "$root/signals"
  sqlite3 "$root/signals/work/Resource.db" "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n
    WHERE i + 1 < $SIGNALS) INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT, MODEL) SELECT 'ZEMB_SIGNAL.' || i,
    'Signal ' || i, 'HDMI', 'model' FROM n;"
  stores+=(signals)
fi

for ((i = 0; i < starts; i++)); do
  for store in "${stores[@]}"; do
    for way in "${ways[@]}"; do start_once "$root/$store" "$way"; done
  done
done

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $starts starts to the main window; no-bus: DBUS_SESSION_BUS_ADDRESS=disabled:, autolaunch: unset"
for way in "${ways[@]}"; do
  empty_seconds=$(median_of empty 1 "$way")
  empty_faults=$(median_of empty 2 "$way")
  for store in "${stores[@]}"; do
    seconds=$(median_of "$store" 1 "$way")
    faults=$(median_of "$store" 2 "$way")
    printf '%-6s store, %-10s: %.3f s (%s the empty store), %.0f page faults (%s), peak memory %.0f MiB\n' \
      "$store" "$way" "$seconds" "$(ratio "$seconds" "$empty_seconds")" "$faults" \
      "$(ratio "$faults" "$empty_faults")" "$(awk -v k="$(median_of "$store" 3 "$way")" 'BEGIN {print k / 1024}')"
  done
done
for store in "${stores[@]}"; do
  printf '%-6s store, autolaunch / no-bus: time %s, page faults %s\n' "$store" \
    "$(ratio "$(median_of "$store" 1 autolaunch)" "$(median_of "$store" 1 no-bus)")" \
    "$(ratio "$(median_of "$store" 2 autolaunch)" "$(median_of "$store" 2 no-bus)")"
done

[[ -n ${INSTRUCTIONS:-} ]] || exit 0
echo "instructions to the main window under callgrind (one start of each):"
declare -A counted
for store in "${stores[@]}"; do
  for way in "${ways[@]}"; do counted[$store.$way]=$(count_instructions "$root/$store" "$way"); done
done
for store in "${stores[@]}"; do
  printf '%-6s store: no-bus %s (%s the empty store), autolaunch %s (%s the empty store), autolaunch / no-bus %s\n' \
    "$store" "${counted[$store.no-bus]}" "$(ratio "${counted[$store.no-bus]}" "${counted[empty.no-bus]}")" \
    "${counted[$store.autolaunch]}" "$(ratio "${counted[$store.autolaunch]}" "${counted[empty.autolaunch]}")" \
    "$(ratio "${counted[$store.autolaunch]}" "${counted[$store.no-bus]}")"
done
# What each store adds to the empty store's start, by where it ran: SQLite's share is what reading the stored
# records costs the library alone.
if [[ -s $root/empty/split.no-bus ]]; then
  echo "added to the empty store's start (no-bus), millions of instructions: SQLite, zemb's own code, C/C++ libraries, heap, Qt and others"
  for store in "${stores[@]:1}"; do
    [[ -s $root/$store/split.no-bus ]] || continue
    awk -v store="$store" -v empty="${counted[empty.no-bus]}" '
      NR == FNR { split($0, e); next }
      { printf "%-6s store: sqlite %+.1f, own %+.1f, libc %+.1f, heap %+.1f, others %+.1f (SQLite alone %s the empty start)\n",
               store, $1 - e[1], $2 - e[2], $3 - e[3], $4 - e[4], $5 - e[5],
               (empty + 0 > 0 ? sprintf("%.2fx", ($1 - e[1]) * 1e6 / empty) : "?") }' \
      "$root/empty/split.no-bus" "$root/$store/split.no-bus"
  done
fi
