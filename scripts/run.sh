#!/usr/bin/env bash
# Installs what is missing, builds and starts the program (scripts/start.sh); arguments go to the program.
# With --example first it starts on the example installation, whose devices are simulated.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Only the program and what it links (and the example's devices): the tests and benchmarks are built by
# scripts/test.sh.
targets=(zemb)
[[ "${1:-}" != "--example" ]] || targets+=(zemb_example)
build=$(bash "$root/scripts/build.sh" "${targets[@]}")
exec bash "$root/scripts/start.sh" "$build" "$@"
