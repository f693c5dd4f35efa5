/*
 * Builds the line that explains a refused read or write of the store from what the access check
 * reported. The sentence grows in steps: what cannot be done, the folder if that is what refuses,
 * the reason, then how long it lasts. It ends with a chown command when another owner is in the
 * way, with a chmod command when only the mode is, and with no command when rights are not the
 * cause.
 */
#include "resdb/store_refusal.h"

#include "platform/shell_word.h"

namespace resdb {

platform::WORDS StoreRefusalLine(const std::string& store, const platform::ACCESS_REFUSAL& refusal, StoreUse use) {
  using platform::WORDS;
  const bool reading = use == StoreUse::kRead;
  // Holds whichever path was refused: the folder when isFolder is set, otherwise the path the
  // command at the end must name.
  const std::string& folder = refusal.refused.string();
  WORDS line = reading ? WORDS{"the resource store " + store + " cannot be read", "资源库 " + store + " 无法读取"}
                       : WORDS{"the resource store " + store + " cannot be written", "资源库 " + store + " 无法写入"};
  // Only a write is refused by the folder (a journal is made beside the store).
  if (refusal.isFolder) {
    line = line + WORDS{": its folder " + folder + " takes no new files", "：其所在文件夹 " + folder + " 不能新建文件"};
  }
  // A store that cannot be read shows nothing either.
  const WORDS nothing = reading ? WORDS{"nothing is shown or saved", "不会显示或保存任何内容"}
                                : WORDS{"nothing is saved", "不会保存任何内容"};
  const std::string refused = platform::ShellWord(folder);
  // Changing the owner takes root, so this case returns before the chmod advice, which the user
  // could not carry out on another's file.
  if (refusal.byRights && !refusal.otherOwner.empty()) {
    const std::string advice = "sudo chown " + platform::ShellWord(refusal.user) + " " + refused;
    return line + WORDS{" (" + refusal.reason.en + ": it is " + refusal.otherOwner + "'s, and this user is " +
                            refusal.user + "); " + nothing.en + " until root gives it to this user: " + advice,
                        "（" + refusal.reason.zh + "：它属于 " + refusal.otherOwner + "，而当前用户是 " +
                            refusal.user + "）；在 root 把它交给当前用户之前，" + nothing.zh + "：" + advice};
  }
  // The English clause completes "until", while the Chinese one is a whole phrase with its comma,
  // because it goes before the consequence instead of after it.
  const WORDS until = refusal.isFolder ? WORDS{"it does", "在该文件夹能新建文件之前，"}
                      : reading        ? WORDS{"it can be", "在它能读取之前，"}
                                       : WORDS{"it can be", "在它能写入之前，"};
  line = line + WORDS{" (" + refusal.reason.en + "); " + nothing.en + " until " + until.en,
                      "（" + refusal.reason.zh + "）；" + until.zh + nothing.zh};
  if (!refusal.byRights) return line;
  // Making a file in a folder needs both write and search permission, hence u+wx there.
  const std::string advice = std::string("chmod ") + (refusal.isFolder ? "u+wx " : reading ? "u+rw " : "u+w ") + refused;
  return line + WORDS{": " + advice, "：" + advice};
}

}  // namespace resdb
