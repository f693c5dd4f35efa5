#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
# When another program (an automatic update, another installation) is using the package manager, waits
# for it to finish, at most $ZEMB_APT_LOCK_WAIT seconds (default 600).
set -euo pipefail
packages=(
  cmake ninja-build g++ ccache pkg-config
  libsqlite3-dev sqlite3 libpugixml-dev angelscript-dev qt6-base-dev libasio-dev
  qt6-translations-l10n  # Qt's own buttons and dialogs in the interface's language
  uuid-dev libcrypt-dev
  libmimalloc-dev  # the heap of every program (cmake/Dependencies.cmake says why)
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth libxtst-dev fonts-wqy-microhei
  x11-utils time  # bench/startup_bench.sh: xev watches for the main window, time reads the peak memory
  libjemalloc2  # bench/allocator_bench.sh compares it with the heap the programs link
  valgrind libc6-dbg  # the benchmarks' instruction counts (callgrind; the C library's symbols name its allocator);
  # valgrind's headers let a benchmark count one step alone
)
# One query for all of them (a query each costs a warm start seconds); a package dpkg does not know is
# missing from its answer.
declare -A installed=()
while read -r name status; do
  [[ "$status" != "install ok installed" ]] || installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

# The locks that apt and dpkg take while they work.
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
deadline=$((SECONDS + ${ZEMB_APT_LOCK_WAIT:-600}))

# "process 1234 (apt-get)" when another process holds one of the locks, else nothing.
lock_holder() {
  local lock dev id pid
  for lock in "${locks[@]}"; do
    [[ -e "$lock" ]] || continue
    # /proc/locks names a file as major:minor:inode, the device numbers in hexadecimal.
    dev=$(stat -c %d "$lock")
    id=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
      "$(stat -c %i "$lock")")
    pid=$(awk -v id="$id" '$2 == "->" { next } $6 == id { print $5; exit }' /proc/locks)
    if [[ -n "$pid" ]]; then
      echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone))"
      return
    fi
  done
}

wait_for_package_manager() {
  local holder
  holder=$(lock_holder)
  [[ -n "$holder" ]] || return 0
  local left=$((deadline - SECONDS))
  ((left >= 120)) && left="$((left / 60)) minutes" || left="$left seconds"
  echo "The package manager is in use by $holder; waiting for it to finish (at most $left)..."
  while [[ -n "$holder" ]]; do
    if ((SECONDS >= deadline)); then
      echo "install-deps.sh: the package manager is still in use by $holder." >&2
      echo "install-deps.sh: run the command again once it has finished." >&2
      exit 1
    fi
    sleep 2
    holder=$(lock_holder)
  done
  echo "The package manager is free again."
}

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

# apt-get, after waiting for the package manager; tried again when another process took a lock between
# the look and apt-get's own start (apt itself waits only for dpkg's locks, not for the package lists').
apt_get() {
  local status
  while true; do
    wait_for_package_manager
    status=0
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" ||
      status=$?
    ((status != 0)) && [[ -n "$(lock_holder)" ]] && ((SECONDS < deadline)) && continue
    return "$status"
  done
}

echo "Installing: ${missing[*]}"
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
