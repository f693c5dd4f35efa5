#!/usr/bin/env bash
# Configures and builds one tree. Usage: build.sh [--sanitize]
# The normal tree is build/, the sanitizer tree build-asan/ ($ZEMB_BUILD_DIR overrides).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ "${1:-}" == "--sanitize" ]]; then
  build=${ZEMB_BUILD_DIR:-$root/build-asan}
  flags=(-DCMAKE_BUILD_TYPE=Debug -DZEMB_SANITIZE=ON -DZEMB_BUILD_BENCH=OFF
         "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g")
else
  build=${ZEMB_BUILD_DIR:-$root/build}
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "$build"
