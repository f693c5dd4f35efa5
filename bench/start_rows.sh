#!/usr/bin/env bash
# The rows each table of the store gives zemb's start: a store of the given number of resources made by
# bench_resdb_bench --fill_store, zemb started on it on a private virtual X display with the row counter
# (bench_start_rows, SQLite's trace hook on every connection) preloaded, and ended by a termination signal as
# soon as its main window maps. Prints, per table, the rows it holds, the statements that read it and the rows
# they gave (what a start reads twice shows as more rows read than held).
#
#   bench/start_rows.sh [build folder, default build] [resources, default 10000] [zemb, default <build>/app/zemb]
#
# The counter comes from the build folder; zemb may come from another tree (an older build, to compare).
# Needs zemb, bench_resdb_bench and bench_start_rows built, Xvfb, xev (x11-utils) and sqlite3.
set -euo pipefail

build=${1:-build}
resources=${2:-10000}
zemb=${3:-$build/app/zemb}
filler="$build/bench/bench_resdb_bench"
counter="$(realpath "$build/bench/libbench_start_rows.so")"
for tool in "$zemb" "$filler" "$counter" "$(command -v Xvfb || true)" "$(command -v xev || true)" \
  "$(command -v sqlite3 || true)"; do
  [[ -n $tool && -e $tool ]] || { echo "missing ${tool:-Xvfb, xev or sqlite3}" >&2; exit 1; }
done

source "$(dirname "$0")/window_watch.sh"
watched_scratch start-rows

# One start to the main window, ended there; counts into $1 when the counter is preloaded ($2 = counted).
start_once() {
  drain
  local preload=()
  [[ ${2:-} == counted ]] && preload=("LD_PRELOAD=$counter" "ZEMB_ROW_COUNTS=$1")
  env "${preload[@]}" DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb DISPLAY="$display" \
    ZEMB_WORK_DIR="$root/work" ZEMB_DATA_DIR="$root/data" "$zemb" >/dev/null 2>"$root/stderr" &
  local pid=$!
  await_main_window 120 >/dev/null || { echo "no main window of zemb within two minutes" >&2; kill "$pid"; exit 1; }
  kill -TERM "$pid"
  wait "$pid" || true
}

mkdir -p "$root/work" "$root/data"
start_once "$root/unused"  # creates the store and the files
"$filler" --fill_store="$root/work/Resource.db" --resources="$resources" >/dev/null
start_once "$root/counts" counted
[[ -s $root/counts ]] || { echo "the counter wrote nothing (was zemb ended normally?)" >&2; exit 1; }

echo "rows each table gives zemb's start to its main window, store of $resources resources ($zemb)"
printf '%-24s %10s %10s %10s\n' table held statements "rows read"
sed '/^--$/q' "$root/counts" | sed '$d' | while read -r table statements rows; do
  held=$(sqlite3 "$root/work/Resource.db" "SELECT count(*) FROM \"$table\"" 2>/dev/null || echo -)
  printf '%-24s %10s %10s %10s\n' "$table" "$held" "$statements" "$rows"
done
[[ -z ${STATEMENTS:-} ]] || sed '1,/^--$/d' "$root/counts"
