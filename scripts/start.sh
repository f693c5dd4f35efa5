#!/usr/bin/env bash
# Starts the program built in a tree: start.sh <build tree> [--example] [program arguments]. Without a
# display it runs on a private virtual display (Xvfb). Ctrl+C, or closing its window, ends it through its
# normal shut-down; the script then exits with the program's exit code. With --example the program runs
# on the example installation, made anew in the tree's folder example/, whose devices zemb_example
# simulates from before the program starts until after it ends. One example runs per tree: a second start
# while one runs refuses in one line in the interface's language, naming the running one (or, when the start
# that took the lock was killed, the processes it left running) and how to stop it, and exits with 75. One
# program runs per work folder and per store: a start on a folder, or the example's, whose store another
# program holds (also a zemb that a killed start left running) refuses before it starts a display, with the
# program's own refusal and exit code 75; a store that is a symbolic link whose target is missing, with its
# refusal and 66. "zemb is running" comes once the program holds its store, and never for one that runs
# without it.
set -euo pipefail
if (($# == 0)); then
  echo "usage: start.sh <build tree> [--example] [program arguments] (see \"The scripts\" in docs/building.md)" >&2
  exit 2
fi
build=$1
shift
example=
if [[ "${1:-}" == "--example" ]]; then
  example=1
  shift
fi
program=$build/app/zemb

if [[ -n "$example" ]]; then
  # One example per tree, on descriptor 9 (run.sh may have taken it already), which the program and the
  # devices inherit: they work in its folder.
  source "$(dirname "$0")/example-lock.sh"
  hold_example_lock "$build" runs
fi

# One program per store: a store that another program holds is refused before anything is started for this one,
# also the example's folder, which its devices would empty.
work=${ZEMB_WORK_DIR:-$(dirname "$program")}
[[ -z "$example" ]] || work=$build/example
source "$(dirname "$0")/held-store.sh"
refuse_held_store "$build" "$work" 9>&-

# Scratch space of this run (the virtual display's key, and the runtime folder when there is none), held by
# what this run starts; what a killed start left is cleared first.
source "$(dirname "$0")/left-runs.sh"
source "$(dirname "$0")/shell-words.sh"
clear_left_runs
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zemb-run.$$.XXXXXX")
exec {in_use}>"$scratch/in-use"
flock "$in_use"
xvfb_pid=
example_pid=
stop_process() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  [[ -z "$example_pid" ]] || stop_process "$example_pid"
  [[ -z "$xvfb_pid" ]] || stop_process "$xvfb_pid"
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
    3>"$scratch/display" 9>&- {in_use}>&- >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  number=
  read -r -t 30 number <"$scratch/display" || true
  if [[ -z "$number" ]]; then
    echo "start.sh: the virtual display (Xvfb) did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$number
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  # No session bus serves this display: told so, the D-Bus library does not fork to launch one in the
  # middle of the start.
  export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
  # Nobody sees this display: a refusal's message box would only hold the program's exit.
  export ZEMB_DISPLAY_UNSEEN=1
  where="on a virtual display (Xvfb $DISPLAY): no window appears on this screen"
  how="Press Ctrl+C to stop it."
else
  where="on display ${WAYLAND_DISPLAY:-$DISPLAY}"
  how="Close its window or press Ctrl+C to stop it."
fi

if [[ -n "$example" ]]; then
  # The devices run in a session of their own, so that Ctrl+C reaches the program and not them, which must
  # outlive its shut-down; they end when this script lets go of their standard input.
  export ZEMB_WORK_DIR=$work
  mkfifo "$scratch/example-in" "$scratch/example-out"
  setsid "$build/tests/example/zemb_example" "$work" <"$scratch/example-in" >"$scratch/example-out" \
    2>"$scratch/example.log" &
  example_pid=$!
  exec {example_in}>"$scratch/example-in"
  unit_port= unit_line= matrix= traffic=
  while IFS='=' read -r -t 60 key value; do
    case "$key" in
      ZEMB_COM*) export "$key=$value"; unit_port=${key#ZEMB_}; unit_line=$value ;;
      matrix) matrix=$value ;;
      traffic) traffic=$value ;;
    esac
  done <"$scratch/example-out"
  if [[ -z "$traffic" ]]; then
    # A program that took the store since the check above is refused by the devices as by zemb.
    status=0
    wait "$example_pid" || status=$?
    example_pid=
    if ((status == store_held_exit)); then
      cat "$scratch/example.log" >&2
      exit "$status"
    fi
    echo "start.sh: the example's devices did not start:" >&2
    cat "$scratch/example.log" >&2
    exit 1
  fi
fi

# The program runs in the background of this script so that a stop request sent to the script alone
# (kill -TERM, or a closed terminal) is passed on; Ctrl+C in the terminal reaches both. kill -INT is passed on
# too, but not when a non-interactive shell started this script in its background: that shell makes its
# background jobs ignore SIGINT, and an ignored signal cannot be caught.
stopping=
stop() {
  stopping=1
  kill -TERM "$zemb_pid" 2>/dev/null || true
}
# zemb says on this pipe when it holds its store.
mkfifo "$scratch/holds-store"
exec {holds_store}<>"$scratch/holds-store"
# A program killed by a signal would have bash tell so on standard error, with this script's line and the
# program's command line, at whatever moment it notes the end: the script's own words below say it instead.
# Until the program has been waited for, the script's standard error goes nowhere (it says nothing there
# meanwhile); the program's goes where the script's went.
exec {stderr}>&2 2>/dev/null
if [[ -n "$example" ]]; then
  ZEMB_HOLDS_STORE_FD=$holds_store "$program" "$@" {example_in}>&- 2>&"$stderr" {stderr}>&- &
else
  ZEMB_HOLDS_STORE_FD=$holds_store "$program" "$@" 2>&"$stderr" {stderr}>&- &
fi
zemb_pid=$!
trap stop INT TERM HUP

# "zemb is running" only once zemb holds its store: a start refused beside another one never says it.
held=
while [[ -z "$stopping" ]]; do
  if read -r -t 1 -u "$holds_store" _; then
    held=1
    break
  fi
  kill -0 "$zemb_pid" 2>/dev/null || break
done
# What it said just before it ended is still in the pipe.
[[ -n "$held$stopping" ]] || ! read -r -t 0.1 -u "$holds_store" _ || held=1
exec {holds_store}<&-
if [[ -n "$held" ]]; then
  data=${ZEMB_DATA_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}}
  echo
  echo "zemb is running $where."
  echo "  Work folder: $work (Resource.db; SERVERCONFIG.xml read when present)"
  echo "  Settings:    $data/ZEMB/Config.INI (read when present)"
  if [[ -n "$example" ]]; then
    echo "  Example:     a new copy of the example installation, with simulated devices: the display units"
    echo "               of $unit_port on the pseudo-terminal $unit_line, the matrix on $matrix"
    echo "  Traffic:     every frame they receive, as it comes: tail -f $(shell_words "$traffic")"
  fi
  echo "$how"
fi
# A wait cut short by a signal to the script returns early; the last one gives the program's exit code.
while kill -0 "$zemb_pid" 2>/dev/null; do
  wait "$zemb_pid" || true
done
status=0
wait "$zemb_pid" || status=$?
exec 2>&"$stderr" {stderr}>&-
trap - INT TERM HUP
if [[ -n "$example" ]]; then
  exec {example_in}>&-
  wait "$example_pid" 2>/dev/null || true
  example_pid=
fi
[[ -z "$stopping" ]] || echo  # after the terminal's "^C"
if ((status == 0)); then
  echo "zemb has stopped."
elif ((status != store_held_exit && status != store_link_exit)); then  # its refusal has said why
  echo "zemb ended with exit code $status." >&2
fi
exit "$status"
