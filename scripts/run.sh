#!/usr/bin/env bash
# Installs what is missing, builds and starts the program (scripts/start.sh); arguments go to the program.
# With --example first it starts on the example installation, whose devices are simulated; a second start of
# the example from the same tree, while one builds or runs, refuses at once. A start on a work folder that a
# running zemb holds is refused by start.sh before it starts anything.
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

# build.sh ends its build on a stop request and exits once all of it is gone: this script passes a stop
# request (kill -TERM, as a refusal advises; Ctrl+C; a closed terminal) on to it and waits for it, so that the
# tree and the example's lock are free by the time it exits. A start killed (kill -9) while it builds leaves
# the build to build.sh alone, which a refusal names. The build's last line, the tree, is read once it ended.
exec {built}< <(exec bash "$root/scripts/build.sh" "${targets[@]}")
build_pid=$!
end_build() {
  trap '' INT TERM HUP
  kill -TERM "$build_pid" 2>/dev/null || true
  wait "$build_pid" || true
  exit "$1"
}
trap 'end_build 129' HUP
trap 'end_build 130' INT
trap 'end_build 143' TERM
wait "$build_pid"
trap - HUP INT TERM
build=$(tail -n 1 <&"$built")
exec {built}<&-
exec bash "$root/scripts/start.sh" "$build" "$@"
