#!/usr/bin/env bash
# Installs what is missing, builds and starts the program (scripts/start.sh); arguments go to the program.
# With --example first it starts on the example installation, whose devices are simulated; a second start of
# the example from the same tree, while one builds or runs, refuses at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only the program and what it links (and the example's devices): the tests and benchmarks are built by
# scripts/test.sh.
targets=(zemb)
if [[ "${1:-}" == "--example" ]]; then
  targets+=(zemb_example)
  # A second start of the example from this tree refuses before it installs or builds anything; the lock
  # goes on to the build and to start.sh, not to the installation.
  source "$root/scripts/example-lock.sh"
  tree=${ZEMB_BUILD_DIR:-$root/build}  # build.sh's tree
  mkdir -p "$tree"
  hold_example_lock "$tree" builds
fi
bash "$root/scripts/install-deps.sh" 9>&-
# The build replaces the substitution's copy of this script, which would otherwise hold the lock while it
# waits: a start killed while it builds leaves the lock to the build alone, and a refusal names the build.
build=$(exec bash "$root/scripts/build.sh" "${targets[@]}")
exec bash "$root/scripts/start.sh" "$build" "$@"
