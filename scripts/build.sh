#!/usr/bin/env bash
# Configures and builds one tree. Usage: build.sh [--sanitize] [target...]
# The normal tree is build/, the sanitizer tree build-asan/ ($ZEMB_BUILD_DIR overrides). Without targets
# everything is built (the program, every test and benchmark); with them only those and what they need.
# The build's progress and the compiler's messages go to standard error; the last line on standard output
# is the tree's folder, for the scripts that run what was built. A failed build exits non-zero. A tree is
# built by one run at a time: a second waits for the first, saying which process holds the tree. A stop
# request (kill -TERM, Ctrl+C, a closed terminal) ends the build, and the script exits once all of it is gone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lock-holders.sh"
sanitize=
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=1
  shift
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
if [[ -n "$sanitize" ]]; then
  build=${ZEMB_BUILD_DIR:-$root/build-asan}
  # Enough to find faults fast: light optimisation, line tables for the reports, no benchmarks.
  flags=(-DCMAKE_BUILD_TYPE=Debug -DZEMB_SANITIZE=ON -DZEMB_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1")
else
  build=${ZEMB_BUILD_DIR:-$root/build}
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  # CI never opens a debugger: line tables serve its reports, and the code is the same as with full -g.
  [[ "${CI:-}" != true ]] || flags+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
fi

fail() {
  echo >&2
  echo "build.sh: $1" >&2
  exit 1
}

announce() { echo "Building in $build (the first build takes a while)" >&2; }

# Two builds in one tree break each other's files (one reads an archive the other is writing). The lock is
# held by this script and the build it runs, and goes with them: a build whose script was killed still holds
# it while it runs. Ctrl+C ends the wait. The wait does not hold the example's lock (descriptor 9, when
# run.sh --example started this build), which the next start of the example asks.
mkdir -p "$build"
exec {tree_lock}>>"$build/build.lock"
if ! flock -n "$tree_lock"; then
  holders=$(lock_holders_line "$build/build.lock")
  echo "build.sh: another build runs in $build${holders:+ ($holders)}; waiting for it to finish (Ctrl+C stops waiting)" >&2
  wait_for_lock "$tree_lock" 9>&-
fi

# What a configure reads: the options above, the CMake files (by name, time and size) and the names of the
# source tree's files (the folders CMake globs, new folders of tests), the build trees and git's own files
# left out.
configuration() {
  printf '%s\n' "${flags[@]}"
  find "$root" \( -path "$root/.git" -o -path "$root/build*" -o -path "$build" -o -name .cache \) -prune -o -type f \
    \( \( -name CMakeLists.txt -o -name '*.cmake' \) -printf '%P %T@ %s\n' -o -printf '%P\n' \) | LC_ALL=C sort
}
# A new tree says so before it is configured, which takes a while by itself. A configured tree is configured
# again (silently: it takes in new files and changed CMakeLists.txt) when what a configure reads changed
# since this script last configured it, and says it builds only once ninja starts on something: a tree that
# has what it is asked for is left as it is without a word. (A dry run cannot tell: it stops at the check of
# the folders CMake globs, which it always lists.) Ninja itself runs CMake again when a file that CMake read
# changes.
configured=
[[ -f "$build/build.ninja" ]] && configured=1
[[ -n "$configured" ]] || announce
stamp=$build/.configured-by-build.sh
wanted=$(configuration | md5sum)
source "$root/scripts/build-session.sh"
if [[ -z "$configured" || ! -f "$stamp" || "$(<"$stamp")" != "$wanted" ]]; then
  rm -f "$stamp"
  session_starts
  setsid cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null &
  session_started $!
  wait "$session" || fail "configuring $build failed: see above"
  echo "$wanted" >"$stamp"
fi
# Ninja marks each step that failed ("FAILED: <output>") before that step's messages; it fails without one
# when it cannot build at all (its error says why) or is stopped.
failed_step=
quiet=$configured
session_starts
exec {output}< <(exec setsid cmake --build "$build" -j "$(nproc)" "${targets[@]}" 2>&1)
session_started $!
while IFS= read -r line <&"$output"; do
  [[ "$line" != "FAILED: "* ]] || failed_step=1
  if [[ -n "$quiet" ]]; then
    case "$line" in
      "ninja: no work to do." | *"] Re-checking globbed directories..." | "ninja: Entering directory"*) continue ;;
    esac
    announce
    quiet=
  fi
  printf '%s\n' "$line" >&2
done
wait "$session" || {
  [[ -z "$failed_step" ]] || fail "the build failed: the compiler's error is above"
  fail "the build failed: see above"
}
echo "$build"
