#!/usr/bin/env bash
# Installs what is missing, builds and starts the program; arguments go to the program. Without a display
# it runs on a private virtual display (Xvfb). Ctrl+C, or closing its window, ends it through its normal
# shut-down; the script then exits with the program's exit code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Only the program and what it links: the tests and benchmarks are built by scripts/test.sh.
build=$(bash "$root/scripts/build.sh" zemb)
program=$build/app/zemb

# Scratch space of this run (the virtual display's key, and the runtime folder when there is none).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zemb-run.XXXXXX")
xvfb_pid=
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Qt keeps sockets and locks in a private runtime folder and warns at every start when none is set.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # A virtual display of its own session, so that Ctrl+C reaches the program and not the display, which
  # must outlive the program's shut-down. Only holders of the key in $XAUTHORITY may connect to it.
  export XAUTHORITY=$scratch/Xauthority
  (umask 077 && : >"$XAUTHORITY")
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
  mkfifo "$scratch/display"
  setsid Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1920x1080x24 \
    3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  number=
  read -r -t 30 number <"$scratch/display" || true
  if [[ -z "$number" ]]; then
    echo "run.sh: the virtual display (Xvfb) did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$number
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  # No session bus serves this display: told so, the D-Bus library does not fork to launch one in the
  # middle of the start.
  export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
  where="on a virtual display (Xvfb $DISPLAY): no window appears on this screen"
  how="Press Ctrl+C to stop it."
else
  where="on display ${WAYLAND_DISPLAY:-$DISPLAY}"
  how="Close its window or press Ctrl+C to stop it."
fi

work=${ZEMB_WORK_DIR:-$(dirname "$program")}
data=${ZEMB_DATA_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}}
echo
echo "zemb is running $where."
echo "  Work folder: $work (Resource.db; SERVERCONFIG.xml read when present)"
echo "  Settings:    $data/ZEMB/Config.INI (read when present)"
echo "$how"

# The program runs in the background of this script so that a stop request sent to the script alone
# (kill -INT or -TERM, or a closed terminal) is passed on; Ctrl+C in the terminal reaches both.
stopping=
stop() {
  stopping=1
  kill -TERM "$zemb_pid" 2>/dev/null || true
}
"$program" "$@" &
zemb_pid=$!
trap stop INT TERM HUP
# A wait cut short by a signal to the script returns early; the last one gives the program's exit code.
while kill -0 "$zemb_pid" 2>/dev/null; do
  wait "$zemb_pid" || true
done
status=0
wait "$zemb_pid" || status=$?
trap - INT TERM HUP
[[ -z "$stopping" ]] || echo  # after the terminal's "^C"
if ((status == 0)); then
  echo "zemb has stopped."
else
  echo "zemb ended with exit code $status." >&2
fi
exit "$status"
