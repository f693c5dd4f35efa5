# Sourced by run.sh and start.sh: one program per store. zemb holds a lock on its work folder and one on its
# store while it runs (the system lets go of them when zemb ends however it ends), so a start asks the same
# locks through zemb_store_check, built with zemb, before it starts a display: a store held by another program,
# also a zemb that a killed start left running on its virtual display, is refused with zemb's own words (one
# line on standard error in the interface's language, a message box on a display someone sees), and the script
# exits as zemb would, with 75. A work folder or store on a disk not mounted yet (a link whose target is missing,
# a mount point /etc/fstab lists) is refused alike, with 66, which a service's restart on failure tries again; on
# a display someone sees, the check's box waits for the disk, and the check passes once it is there.

# Exit code of a start refused because another program holds its store, as zemb's own refusal; also of the
# example's start refused because another start holds the example's folder (example-lock.sh).
store_held_exit=75
# Exit code of a start refused because the disk of its work folder or store is not there.
store_link_exit=66

# refuse_held_store <build tree> <work folder>: returns when the folder and its store are free (or not there
# yet: zemb makes them), or when the tree has no zemb_store_check yet (run.sh asks before its first build);
# else exits with the check's exit code. The locks are only tried, not kept: zemb takes them itself.
refuse_held_store() {
  local check=$1/app/zemb_store_check status=0
  [[ -x "$check" ]] || return 0
  "$check" "$2" || status=$?
  ((status == 0)) || exit "$status"
}
