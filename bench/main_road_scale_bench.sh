#!/usr/bin/env bash
# The 15 x 15 open and close of the main road against the resources the store holds besides the
# installation's own (none, then the sizes asked for; stores as bench_resdb_bench --fill_store fills them),
# with bench_main_road_scale_bench:
# - instructions per open and close under valgrind's callgrind (one process per store, the instrumentation
#   on from the warm-up open and close, the count taken in CountedOpenAndClose only): figures that hold on a
#   busy machine;
# - the time of an open and close and the page faults of the process per open and close (medians of five
#   runs of at least a second each per store), each beside the load average before and after, since times
#   vary with the load. TIMES=0 leaves them out.
# Every figure is also printed as a multiple of the empty store's. It reports; it never fails a build.
#
#   bench/main_road_scale_bench.sh [build folder, default build] [sizes, default "1000 10000 50000 100000"]
#
# Needs the target bench_main_road_scale_bench built in the build folder (with valgrind's headers present,
# so that it switches callgrind's instrumentation on) and valgrind.
set -euo pipefail

build=${1:-build}
sizes=(0 ${2:-1000 10000 50000 100000})
bench="$build/bench/bench_main_road_scale_bench"
[[ -x $bench ]] || { echo "missing $bench (cmake --build $build --target bench_main_road_scale_bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "missing valgrind (apt-get install valgrind)" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/zemb-road-scale-XXXXXX")
trap 'rm -rf "$root"' EXIT
source "$(dirname "$0")/figures.sh"
filter() { local IFS='|'; echo "^$1/(${sizes[*]})/"; }

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)"

echo "instructions per open and close under callgrind (load average $(load) at the start):"
declare -A counted
for size in "${sizes[@]}"; do
  out="$root/callgrind.$size"
  valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --toggle-collect='*CountedOpenAndClose*' \
    --callgrind-out-file="$out" "$bench" --benchmark_color=false \
    --benchmark_filter="^BM_StoredOpenCloseCounted/$size/" >"$root/run.$size" 2>"$root/valgrind.$size" || true
  opens=$(sed -n "s|^BM_StoredOpenCloseCounted/$size/\([0-9]*\)/.*|\1|p" "$root/run.$size" | head -1)
  total=$(awk '/^totals:/ {print $2; exit}' "$out" 2>/dev/null || true)
  if [[ -z $opens || -z $total || $total == 0 ]]; then
    echo "  $size: no count (see below; is $bench built with valgrind/callgrind.h?)" >&2
    tail -n 5 "$root/run.$size" "$root/valgrind.$size" >&2
    counted[$size]=0
    continue
  fi
  counted[$size]=$((total / opens))
done
for size in "${sizes[@]}"; do
  printf '%6d other resources: %.1f M instructions (%s the empty store'"'"'s)\n' "$size" \
    "$(awk -v n="${counted[$size]}" 'BEGIN {print n / 1e6}')" "$(ratio "${counted[$size]}" "${counted[0]}")"
done

[[ ${TIMES:-1} != 0 ]] || exit 0
echo "time and page faults per open and close (load average $(load) at the start):"
"$bench" --benchmark_color=false --benchmark_filter="$(filter BM_StoredOpenClose)" >"$root/timed" 2>&1 || true
grep "other resources:" "$root/timed" || { tail -20 "$root/timed" >&2; exit 1; }
echo "(load average $(load) at the end)"
