#!/usr/bin/env bash
# The heaps Debian ships, side by side on the program's own work:
#   glibc     the C library's: a tree built with ZEMB_ALLOCATOR=system, its heap tuned at start as the program
#             tuned it before (platform/heap_tuning.h)
#   mimalloc  the heap the programs link (the tree given), tuned at start to keep its freed memory
#   jemalloc  the glibc tree with libjemalloc.so.2 preloaded, told to keep its freed memory as the others do
#             (MALLOC_CONF=dirty_decay_ms:-1,muzzy_decay_ms:-1); for the start the preload reaches the virtual
#             display and the watcher too, whose work no figure counts
# and prints a table of each area:
# - road: bench_main_road_bench's 15 x 15 wall on a 256 x 256 matrix opened and closed (BM_MainRoad/wall_15x15);
#   under callgrind the instructions of one open and close and the share of them spent in the allocator
#   (malloc, free and their kin, and operator new and delete with the scripts' budget on its way); natively the
#   page faults of one open and close (with the test installation's own, about 35) and its work over its pauses;
# - churn: bench_spath_heap_bench's full-wall route search after hard heap churn, after a listing and after a
#   cache flush alone (which the churn does too), as a multiple of its warmed time (processor time of the
#   thread), with the page faults of a search after churn; and under callgrind the instructions of one search
#   after churn over one warmed;
# - start: bench/startup_bench.sh with the empty store and 10,000 resources (instructions to the main window
#   under callgrind, page faults, peak memory, time; no session bus);
# - bound: the scripts' memory bound, its tests (AllocationBudget.*, and the bounded scripts' BoundedScript*,
#   MatrixScriptText*) passed or failed, and the peak memory of the bounded scripts' tests, which drive scripts
#   into their 32 MiB budget; and whether memory one operation freed serves the next after a pause without
#   page faults (the test HeapTuning.*).
# Instructions and page faults hold on a busy machine; times are medians of the rounds, which take turns
# between the heaps, and are given with the load average.
#
#   bench/allocator_bench.sh [build folder, default build] [rounds, default 5]
#
# Builds what it needs (the glibc tree in <build folder>-glibc). Needs valgrind (with libc6-dbg, which names
# the C library's allocator functions), libjemalloc2, and what bench/startup_bench.sh needs. It reports; it
# never fails a build.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-build}")
rounds=${2:-5}
system="$build-glibc"
jemalloc=$(ls /usr/lib/*-linux-gnu/libjemalloc.so.2 2>/dev/null | head -1 || true)
[[ -n $jemalloc ]] || { echo "missing libjemalloc.so.2 (install libjemalloc2)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "missing valgrind (install valgrind and libc6-dbg)" >&2; exit 1; }
[[ -d /usr/lib/debug/.build-id ]] || echo "no libc6-dbg: the C library's allocator shows only in part" >&2

targets=(zemb bench_resdb_bench bench_main_road_bench bench_spath_heap_bench test_platform test_devctrl)
ZEMB_BUILD_DIR=$build bash "$root/scripts/build.sh" "${targets[@]}" >/dev/null
cmake -S "$root" -B "$system" -G Ninja -DZEMB_ALLOCATOR=system >/dev/null
ZEMB_BUILD_DIR=$system bash "$root/scripts/build.sh" "${targets[@]}" >/dev/null
readelf -d "$build/app/zemb" | grep -q 'libmimalloc' || { echo "$build does not link mimalloc" >&2; exit 1; }
! readelf -d "$system/app/zemb" | grep -q 'libmimalloc' || { echo "$system links mimalloc" >&2; exit 1; }

heaps=(glibc mimalloc jemalloc)
# Runs the command with the heap $1: its tree is in $TREE.
with_heap() {
  local heap=$1
  shift
  case $heap in
    glibc) TREE=$system "$@" ;;
    mimalloc) TREE=$build "$@" ;;
    jemalloc) TREE=$system LD_PRELOAD=$jemalloc MALLOC_CONF=dirty_decay_ms:-1,muzzy_decay_ms:-1 "$@" ;;
  esac
}

out=$(mktemp -d "${TMPDIR:-/tmp}/zemb-allocators-XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# The calls of the function $2 (a pattern of its name) in the callgrind output $1.
calls_of() {
  awk -v pattern="$2" '
    /^c?fn=\([0-9]+\) / && $0 ~ pattern { id = $1; sub(/^c?fn=/, "", id) }
    /^cfn=/ { c = $1; sub(/^cfn=/, "", c); counting = (id != "" && c == id); next }
    counting && /^calls=/ { split($1, n, "="); total += n[2] }
    { counting = 0 }
    END { print total + 0 }' "$1"
}

# "instructions allocator new-and-delete" (all instructions, and those in the allocator and in operator new
# and delete) of the callgrind output $1, counted per function.
split_of() {
  callgrind_annotate --inclusive=no --threshold=100 --auto=no "$1" 2>/dev/null | awk '
    /PROGRAM TOTALS/ { next }
    /^ *[0-9,]+ \(/ {
      n = $1; gsub(",", "", n); all += n
      if ($0 ~ /libmimalloc|libjemalloc|malloc\/malloc\.c:/ ||
          $0 ~ /:(malloc|free|calloc|realloc|cfree|memalign|posix_memalign|aligned_alloc|malloc_usable_size|_int_[a-z]+|malloc_consolidate|unlink_chunk[.a-z0-9]*|sysmalloc|alloc_perturb|tcache_[a-z_.0-9]+|_mid_memalign[.a-z0-9]*) \[.*libc\.so/) {
        heap += n
      } else if ($0 ~ /:operator (new|delete)|allocation_budget\.cpp:/) {
        wrap += n
      }
    }
    END { printf "%.0f %.0f %.0f\n", all, heap, wrap }'
}

# Road and churn under callgrind, all heaps at once (instructions do not mind the load).
road_filter='--benchmark_filter=BM_MainRoad/wall_15x15'
for heap in "${heaps[@]}"; do
  with_heap "$heap" bash -c 'valgrind --tool=callgrind --callgrind-out-file="$0" --collect-atstart=no \
      --toggle-collect="*OpenAndClose*" "$TREE/bench/bench_main_road_bench" "$1" >/dev/null 2>&1' \
    "$out/road.$heap.callgrind" "$road_filter" &
  for setting in warmed churned; do
    with_heap "$heap" bash -c 'valgrind --tool=callgrind --callgrind-out-file="$0" --collect-atstart=no \
        --toggle-collect="*TimeOnce*" "$TREE/bench/bench_spath_heap_bench" "$1" >/dev/null 2>&1' \
      "$out/search.$setting.$heap.callgrind" "--benchmark_filter=FullWallSearch/$setting" &
  done
  wait
done

# The value of the counter $2 in the benchmark JSON $1 (its first benchmark).
counter() { grep -m1 -o "\"$2\": [-0-9.e+]*" "$1" | awk '{print $2}'; }
source "$(dirname "$0")/figures.sh"

# Times and faults in rounds, the heaps taking turns.
for ((round = 0; round < rounds; round++)); do
  for heap in "${heaps[@]}"; do
    with_heap "$heap" bash -c '"$TREE/bench/bench_main_road_bench" "$1" --benchmark_out="$0" \
        --benchmark_out_format=json >/dev/null 2>&1' "$out/road.json" "$road_filter"
    counter "$out/road.json" work_of_pauses >>"$out/road-work.$heap"
    counter "$out/road.json" faults >>"$out/road-faults.$heap"
    with_heap "$heap" bash -c '"$TREE/bench/bench_spath_heap_bench" \
        --benchmark_filter="FullWallSearch/(warmed|flushed|churned|listed)" --benchmark_out="$0" \
        --benchmark_out_format=json 2>/dev/null' "$out/churn.json" >"$out/churn.txt"
    grep -o 'heap churned / warmed = [0-9.]*' "$out/churn.txt" | awk '{print $NF}' >>"$out/churned.$heap"
    grep -o 'after a listing / warmed = [0-9.]*' "$out/churn.txt" | awk '{print $NF}' >>"$out/listed.$heap"
    grep -o 'caches flushed / warmed = [0-9.]*' "$out/churn.txt" | awk '{print $NF}' >>"$out/flushed.$heap"
    # The mean faults of a search after churn, in the first repetition.
    grep -A30 '"name": "FullWallSearch/churned' "$out/churn.json" | counter /dev/stdin faults >>"$out/churn-faults.$heap"
  done
done

# The start, each heap in turn, and the scripts' bound.
for heap in "${heaps[@]}"; do
  with_heap "$heap" bash -c 'INSTRUCTIONS=1 bash "$0/bench/startup_bench.sh" "$TREE" "$1" 10000' "$root" "$rounds" \
    >"$out/start.$heap" 2>&1 || true
  bound=passed kept=yes
  with_heap "$heap" bash -c '"$TREE/tests/platform/test_platform" --gtest_filter="AllocationBudget.*"' \
    >"$out/bound.$heap" 2>&1 || bound=failed
  with_heap "$heap" bash -c '"$TREE/tests/platform/test_platform" --gtest_filter="HeapTuning.*"' \
    >"$out/kept.$heap" 2>&1 || kept=no
  with_heap "$heap" bash -c '/usr/bin/time -f "%M" -o "$0" "$TREE/tests/devctrl/test_devctrl" \
      --gtest_filter="BoundedScript*:MatrixScriptText*"' "$out/bound-peak.$heap" >>"$out/bound.$heap" 2>&1 ||
    bound=failed
  echo "$bound $kept" >"$out/bound-result.$heap"
done

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
  "load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after; times are medians of $rounds rounds"
per_mega() { awk -v a="$1" -v n="$2" 'BEGIN {printf "%.2f M", a / n / 1e6}'; }

echo
echo "road: one open and close of the 15 x 15 wall (instructions under callgrind; faults and work natively)"
printf '%-9s %-14s %-20s %-20s %-8s %-12s\n' heap instructions "allocator (share)" "new/delete (share)" faults work/pauses
for heap in "${heaps[@]}"; do
  read -r all alloc wrap < <(split_of "$out/road.$heap.callgrind")
  calls=$(calls_of "$out/road.$heap.callgrind" OpenAndClose)
  printf '%-9s %-14s %-20s %-20s %-8.1f %-12s\n' "$heap" "$(per_mega "$all" "$calls")" \
    "$(per_mega "$alloc" "$calls") ($(awk -v a="$alloc" -v b="$all" 'BEGIN {printf "%.1f %%", 100 * a / b}'))" \
    "$(per_mega "$wrap" "$calls") ($(awk -v a="$wrap" -v b="$all" 'BEGIN {printf "%.1f %%", 100 * a / b}'))" \
    "$(median <"$out/road-faults.$heap")" "$(median <"$out/road-work.$heap" | awk '{printf "%.2f %%", 100 * $1}')"
done

echo
echo "churn: the full-wall route search after hard heap churn, a listing or a cache flush, over its warmed run"
printf '%-9s %-15s %-14s %-15s %-15s %-30s\n' heap churned/warmed listed/warmed flushed/warmed "churned faults" \
  "instructions churned/warmed"
for heap in "${heaps[@]}"; do
  warmed=$(awk '/^summary:/ {print $2}' "$out/search.warmed.$heap.callgrind")
  churned=$(awk '/^summary:/ {print $2}' "$out/search.churned.$heap.callgrind")
  warmed_calls=$(calls_of "$out/search.warmed.$heap.callgrind" TimeOnce)
  churned_calls=$(calls_of "$out/search.churned.$heap.callgrind" TimeOnce)
  printf '%-9s %-15s %-14s %-15s %-15.1f %-30s\n' "$heap" "$(median <"$out/churned.$heap")x" \
    "$(median <"$out/listed.$heap")x" "$(median <"$out/flushed.$heap")x" "$(median <"$out/churn-faults.$heap")" \
    "$(per_mega "$churned" "$churned_calls") / $(per_mega "$warmed" "$warmed_calls") = $(ratio \
      "$(awk -v a="$churned" -v n="$churned_calls" 'BEGIN {print a / n}')" \
      "$(awk -v a="$warmed" -v n="$warmed_calls" 'BEGIN {print a / n}')")"
done

echo
echo "start: to the main window, no session bus (bench/startup_bench.sh; instructions under callgrind)"
printf '%-9s %-28s %-24s %-20s %-24s\n' heap "instructions empty / 10k" "page faults empty / 10k" "peak memory" "time empty / 10k"
for heap in "${heaps[@]}"; do
  file=$out/start.$heap
  line() { grep -m1 "^$1 *store, no-bus" "$file" || true; }
  instructions() { grep -m1 "^$1 *store: no-bus" "$file" | awk '{print $4}'; }
  field() { line "$1" | sed -E "s/.*: ([0-9.]+) s .*, ([0-9]+) page faults.*peak memory ([0-9]+) MiB/\\$2/"; }
  printf '%-9s %-28s %-24s %-20s %-24s\n' "$heap" \
    "$(per_mega "$(instructions empty)" 1) / $(per_mega "$(instructions 10000)" 1)" \
    "$(field empty 2) / $(field 10000 2)" "$(field empty 3) / $(field 10000 3) MiB" \
    "$(field empty 1) s / $(field 10000 1) s"
done

echo
echo "bound: the scripts' memory bound (its tests, and the peak memory of the bounded scripts' tests); freed memory"
echo "       serving the next operation after a pause without page faults (HeapTuning.*)"
printf '%-9s %-13s %-18s %-12s\n' heap "bound tests" "their peak memory" "memory kept"
for heap in "${heaps[@]}"; do
  read -r bound kept <"$out/bound-result.$heap"
  printf '%-9s %-13s %-18s %-12s\n' "$heap" "$bound" "$(awk '{printf "%.0f MiB", $1 / 1024}' "$out/bound-peak.$heap")" \
    "$kept"
done
