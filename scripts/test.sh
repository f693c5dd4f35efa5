#!/usr/bin/env bash
# Installs what is missing, builds (showing its progress) and runs every test.
# Usage: test.sh [--sanitize] [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
mode=()
if [[ "${1:-}" == "--sanitize" ]]; then
  mode=(--sanitize)
  shift
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
fi
build=$(bash "$root/scripts/build.sh" "${mode[@]}")
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600 "$@"
