#include "resdb/store_refusal.h"

#include "platform/shell_word.h"

namespace resdb {

std::string StoreRefusalLine(const std::string& store, const platform::ACCESS_REFUSAL& refusal, StoreUse use) {
  const bool reading = use == StoreUse::kRead;
  std::string line = "the resource store " + store + (reading ? " cannot be read" : " cannot be written");
  // Only a write is refused by the folder (a journal is made beside the store).
  if (refusal.isFolder) line += ": its folder " + refusal.refused.string() + " takes no new files";
  // A store that cannot be read shows nothing either.
  const std::string until = reading ? "nothing is shown or saved until " : "nothing is saved until ";
  const std::string refused = platform::ShellWord(refusal.refused.string());
  if (refusal.byRights && !refusal.otherOwner.empty()) {
    return line + " (" + refusal.reason + ": it is " + refusal.otherOwner + "'s, and this user is " + refusal.user +
           "); " + until + "root gives it to this user: sudo chown " + platform::ShellWord(refusal.user) + " " + refused;
  }
  line += " (" + refusal.reason + "); " + until + (refusal.isFolder ? "it does" : "it can be");
  if (!refusal.byRights) return line;
  return line + ": chmod " + (refusal.isFolder ? "u+wx " : reading ? "u+rw " : "u+w ") + refused;
}

}  // namespace resdb
