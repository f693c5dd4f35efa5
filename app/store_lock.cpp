/*
 * Tries an exclusive flock on the work folder without waiting and, when refused, looks up the
 * holder's pid, from which the refusal line is worded in Chinese or English.
 */
#include "app/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "gui/ui_text.h"
#include "platform/lock_holder.h"

StoreLock::StoreLock(const std::filesystem::path& workFolder)
    : folder_(::open(workFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (folder_.get() < 0) return;
  // A holder that ends between the refused try and the look at who holds it has let go: one more try.
  for (int tries = 0; tries < 2; ++tries) {
    // The lock lasts only while folder_ keeps this descriptor open, so the object must outlive
    // every use of the store.
    if (::flock(folder_.get(), LOCK_EX | LOCK_NB) == 0) return;
    // Any other error leaves heldByAnother_ false, as a folder that cannot be opened does.
    if (errno != EWOULDBLOCK) return;
    holder_ = platform::FlockHolder(folder_.get());
    if (holder_ != 0) break;
  }
  // Reached with a pid, or with holder_ still 0 after two refusals, so callers must test
  // HeldByAnother(), not Holder().
  heldByAnother_ = true;
}

std::string StoreHeldLine(const std::filesystem::path& store, pid_t holder, std::string_view holderName,
                          std::string_view language) {
  const std::string name(holderName.empty() ? "zemb" : holderName);
  const std::string pid = std::to_string(holder);
  if (IsChineseInterface(language)) {
    // Pid 0 needs its own wording: "kill -TERM 0" would signal the caller's own process group.
    if (holder == 0) {
      return "存储 " + store.string() + " 已被另一个程序使用（本用户看不到它的进程），本次启动不再继续；请先停止它，" +
             "或用 ZEMB_WORK_DIR 另选工作文件夹";
    }
    return "存储 " + store.string() + " 已被运行中的 " + name + "（进程号 " + pid + "）使用，本次启动不再继续；" +
           "请先停止它：kill -TERM " + pid + "，或用 ZEMB_WORK_DIR 另选工作文件夹";
  }
  if (holder == 0) {
    return "the store " + store.string() + " is in use by another program (a process this user cannot see): " +
           "this start goes no further; stop that one first, or choose another work folder in ZEMB_WORK_DIR";
  }
  return "the store " + store.string() + " is in use by " + name + " (pid " + pid + "), which runs on it: " +
         "this start goes no further; stop that one first: kill -TERM " + pid +
         ", or choose another work folder in ZEMB_WORK_DIR";
}
