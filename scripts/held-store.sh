# Sourced by start.sh: one program per store. zemb holds a flock lock on its work folder while it runs (and the
# system lets go of it when zemb ends however it ends), so a start asks the same lock before it starts a
# display: a store held by a running zemb, also one that a killed start left running on its virtual display,
# is refused here, naming that program and how to stop it.
source "$(dirname "${BASH_SOURCE[0]}")/lock-holders.sh"

# Exit code of a start refused because another program holds its store, as zemb's own refusal.
store_held_exit=75

# refuse_held_store <work folder>: returns when the folder's lock is free (or the folder is not there yet:
# zemb makes it); else says who holds it and exits. The lock is only tried, not kept: zemb takes it itself.
refuse_held_store() {
  local work=${1%/} holders pids status=0
  [[ -d "$work" ]] || return 0
  # Any other failure (a folder this user may not read) is zemb's to tell.
  flock -n -E "$store_held_exit" "$work" true 2>/dev/null || status=$?
  ((status == store_held_exit)) || return 0
  holders=$(lock_holders "$work")
  # A holder that is ending, or ended while it was looked for, lets go of it in a moment.
  if [[ -z "$holders" ]] && flock -w 5 -E "$store_held_exit" "$work" true 2>/dev/null; then return 0; fi
  {
    if [[ -n "$holders" ]]; then
      pids=$(sed 's/^pid \([0-9]*\):.*/\1/' <<<"$holders" | paste -sd ' ')
      echo "${0##*/}: the store $work/Resource.db is in use by the program that runs on this work folder:"
      sed 's/^/  /' <<<"$holders"
      echo "a second one would undo its changes and drive the same devices. Stop that one first: kill -TERM $pids"
      echo "(or choose another work folder in ZEMB_WORK_DIR)."
    else
      echo "${0##*/}: the store $work/Resource.db is in use by a process that this user cannot see: stop it first,"
      echo "or choose another work folder in ZEMB_WORK_DIR."
    fi
  } >&2
  exit "$store_held_exit"
}
