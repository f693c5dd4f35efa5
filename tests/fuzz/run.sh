#!/usr/bin/env bash
# Builds the fuzz targets (every tests/fuzz/*_fuzz.cpp: client protocol, option file, ini files, XML of
# records and lists, display-unit replies, matrix scripts) with clang and libFuzzer and runs each for a
# bounded time (ZEMB_FUZZ_SECONDS, default 30) from its seed corpus in tests/fuzz/corpus/<target>/. Fails when a target
# finds a crash, a leak or a broken invariant.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZEMB_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${ZEMB_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
# The targets that write files do it in a folder of their own, in memory when the machine has /dev/shm.
scratch_base=$build
if [[ -d /dev/shm && -w /dev/shm ]]; then scratch_base=/dev/shm; fi
for source in "$root"/tests/fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  corpus=$(mktemp -d)
  scratch=$(mktemp -d "$scratch_base/zemb-fuzz-$target-XXXXXX")
  if [[ -d "$root/tests/fuzz/corpus/$target" ]]; then
    cp -r "$root/tests/fuzz/corpus/$target"/. "$corpus"/
  fi
  echo "fuzzing $target for ${seconds}s"
  status=0
  TMPDIR=$scratch LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0} \
    "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/$target-" -print_final_stats=1 "$corpus" >"$build/$target.log" 2>&1 || status=$?
  rm -rf "$corpus" "$scratch"
  tail -n 15 "$build/$target.log"
  if ((status != 0)); then
    echo "$target found a failure; its input is in $build (see $build/$target.log)"
    exit "$status"
  fi
done
