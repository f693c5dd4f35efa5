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

# The build runs in a session of its own that this script ends with it: a stop request (kill -TERM, as a
# refusal advises; Ctrl+C, which reaches this script alone; a closed terminal) ends the build and what it
# started, and the script ends once they are gone, so that the tree and the example's lock are free by then.
# Every process of the build holds build.lock in the scratch folder (ninja outlives cmake to stop the
# compilers it runs): it is free when the last of them has gone. A start killed (kill -9) while it builds
# leaves the lock to the build alone, and a refusal names the build.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zemb-build.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
(
  exec 8>"$scratch/build.lock"
  flock 8
  exec setsid bash "$root/scripts/build.sh" "${targets[@]}" >"$scratch/built"
) &
build_pid=$!
end_build() {
  trap '' INT TERM HUP
  # Before setsid the build is no group yet: its first process alone.
  kill -TERM -- "-$build_pid" 2>/dev/null || kill -TERM "$build_pid" 2>/dev/null || true
  if ! flock -w 60 "$scratch/build.lock" true; then
    echo "run.sh: the build did not stop within a minute of being asked: killed" >&2
    kill -KILL -- "-$build_pid" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'end_build 129' HUP
trap 'end_build 130' INT
trap 'end_build 143' TERM
wait "$build_pid"
build=$(tail -n 1 "$scratch/built")
rm -rf "$scratch"
trap - EXIT HUP INT TERM
exec bash "$root/scripts/start.sh" "$build" "$@"
