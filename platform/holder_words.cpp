/*
 * Turns a lock's holder into words in two languages and into a shell command that stops it. Both
 * take pid 0 as a process not seen and put the named pid before the others. The owner, compared
 * with the effective user, decides whether a user is named and sudo added.
 */
#include "platform/holder_words.h"

#include <unistd.h>

#include "platform/user_name.h"

namespace platform {

namespace {

// An unknown owner counts as this user's own: no user is named and no sudo added.
bool OthersProcess(const LOCK_HOLDER& holder) { return holder.owner && *holder.owner != ::geteuid(); }

// Its processes' ids, the one named first: "4242", "4242 and 4250", "4242、4250".
WORDS Pids(const LOCK_HOLDER& holder) {
  WORDS pids = WORDS::Same(std::to_string(holder.pid));
  for (std::size_t i = 0; i < holder.others.size(); ++i) {
    const std::string pid = std::to_string(holder.others[i]);
    // Pid 10 with others 11 and 12 gives "10, 11 and 12" and "10、11、12".
    pids = pids + WORDS{(i + 1 == holder.others.size() ? " and " : ", ") + pid, "、" + pid};
  }
  return pids;
}

}  // namespace

WORDS HolderWords(const LOCK_HOLDER& holder) {
  const WORDS who = holder.copy ? WORDS{"another copy of this program", "本程序的另一个进程"}
                                : WORDS{"another program", "另一个程序"};
  if (holder.pid == 0) {
    return who + (holder.copy ? WORDS{", whose process cannot be seen from here", "（此处看不到它的进程号）"}
                              : WORDS{", whose process cannot be seen from here", "（此处看不到它的进程）"});
  }
  std::string name = holder.name;
  for (char& c : name) {
    // The cast keeps bytes from 0x80 up from comparing as negative, so UTF-8 names stay whole.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  const WORDS pids = Pids(holder);
  const std::string user = OthersProcess(holder) ? UserName(*holder.owner) : std::string();
  return who + (name.empty() ? WORDS{} : WORDS{", " + name, " " + name}) +
         WORDS{(holder.others.empty() ? " (pid " : " (pids ") + pids.en + (user.empty() ? "" : ", user " + user) + ")",
               "（进程号 " + pids.zh + (user.empty() ? "" : "，用户 " + user) + "）"};
}

std::string StopCommand(const LOCK_HOLDER& holder) {
  // "kill -TERM 0" would signal the caller's whole process group.
  if (holder.pid == 0) return {};
  // Another user's process takes a stop request only from that user or root.
  std::string command = std::string(OthersProcess(holder) && ::geteuid() != 0 ? "sudo " : "") + "kill -TERM " +
                        std::to_string(holder.pid);
  for (const pid_t other : holder.others) command += " " + std::to_string(other);
  return command;
}

}  // namespace platform
