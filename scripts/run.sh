#!/usr/bin/env bash
# Installs what is missing, builds and starts the program (scripts/start.sh); arguments go to the program.
# With --example first it starts on the example installation, whose devices are simulated; a second start of
# the example from the same tree, while one builds or runs, refuses at once. A start on a work folder whose store
# another program holds is refused before the build when an earlier build made the check, else by start.sh
# before it starts a display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only the program and what it links (and the example's devices): the tests and benchmarks are built by
# scripts/test.sh.
targets=(zemb)
tree=${ZEMB_BUILD_DIR:-$root/build}  # build.sh's tree
work=${ZEMB_WORK_DIR:-$tree/app}
if [[ "${1:-}" == "--example" ]]; then
  targets+=(zemb_example)
  # A second start of the example from this tree refuses before it installs or builds anything; the lock
  # goes on to the build and to start.sh, not to the installation.
  source "$root/scripts/example-lock.sh"
  mkdir -p "$tree"
  hold_example_lock "$tree" builds
  work=$tree/example
fi
# A store that another program holds is refused before anything is installed or built, once a build has made
# the check; start.sh asks again before it starts a display.
source "$root/scripts/held-store.sh"
refuse_held_store "$tree" "$work" 9>&-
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
