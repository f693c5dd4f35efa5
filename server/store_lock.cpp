#include "server/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/lock_holder.h"
#include "platform/user_name.h"
#include "platform/words.h"

namespace {

STORE_HOLDER Holder(pid_t pid) {
  if (pid == 0) return {};
  return {pid, platform::ProcessName(pid), platform::ProcessOwner(pid)};
}

// The store's lock on its open file: kStoreLockByte, written when the file may be written (a read lock where
// it may only be read: it still keeps out a program that would write it).
int LockStoreByte(int fd, short type) { return platform::LockByte(fd, kStoreLockByte, type); }

bool IsConflict(int error) { return error == EAGAIN || error == EACCES; }

}  // namespace

StoreLock::StoreLock(const std::filesystem::path& workFolder, const std::filesystem::path& store)
    : folderPath_(workFolder), storePath_(store) {
  LockFolder();
  HoldStore();
}

void StoreLock::LockFolder() {
  folder_ = platform::FileDescriptor(::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_.get() < 0) {
    folderError_ = errno;
    return;
  }
  // A holder that ends between the refused try and the look at who holds it has let go: one more try.
  pid_t holder = 0;
  for (int tries = 0; tries < 2; ++tries) {
    if (::flock(folder_.get(), LOCK_EX | LOCK_NB) == 0) {
      folderHeld_ = true;
      return;
    }
    if (errno != EWOULDBLOCK) {
      folderError_ = errno;
      return;
    }
    holder = platform::FlockHolder(folder_.get());
    if (holder != 0) break;
  }
  refusal_ = STORE_REFUSAL{true, Holder(holder)};
}

void StoreLock::HoldStore() {
  if (refusal_ || store_.get() >= 0) return;
  // Not made here: a missing store is the start's to make. A file that is no regular file (a fifo would
  // hold the open up) is SQLite's to refuse.
  short type = F_WRLCK;
  int fd = ::open(storePath_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    type = F_RDLCK;
    fd = ::open(storePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  platform::FileDescriptor store(fd);
  struct stat file {};
  if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return;
  pid_t holder = 0;
  for (int tries = 0; tries < 2; ++tries) {
    if (LockStoreByte(fd, type) == 0) {
      store_ = std::move(store);
      return;
    }
    const int error = errno;
    if (!IsConflict(error)) {
      // A file system without record locks: the folder's lock alone keeps a second start out, when it has it.
      if (!folderHeld_) refusal_ = STORE_REFUSAL{false, {}, folderError_, error};
      return;
    }
    holder = platform::OpenFileLockHolder(fd, kStoreLockByte);
    if (holder != 0) break;
  }
  refusal_ = STORE_REFUSAL{true, Holder(holder)};
}

std::optional<platform::FILE_ID> StoreLock::HeldStore() const {
  if (store_.get() < 0) return std::nullopt;
  return platform::FileIdOf(store_.get());
}

platform::WORDS StoreRefusalWords(const std::filesystem::path& store, const STORE_REFUSAL& refusal) {
  const std::string path = store.string();
  const platform::WORDS otherFolder{", or choose another work folder in ZEMB_WORK_DIR", "，或用 ZEMB_WORK_DIR 另选工作文件夹"};
  if (!refusal.held) {
    const std::string folder = store.parent_path().string();
    const platform::WORDS folderWhy = platform::SystemWords(refusal.folderError);
    const platform::WORDS storeWhy = platform::SystemWords(refusal.storeError);
    return platform::WORDS{"the store " + path + " cannot be kept to this program alone: neither the work folder " +
                               folder + " (" + folderWhy.en + ") nor the store (" + storeWhy.en +
                               ") can be locked; this start goes no further: let this user read the work folder",
                           "存储 " + path + " 无法由本程序独占：工作文件夹 " + folder + "（" + folderWhy.zh +
                               "）和存储（" + storeWhy.zh + "）都无法加锁，本次启动不再继续；请让当前用户能读取工作文件夹"} +
           otherFolder;
  }
  const STORE_HOLDER& holder = refusal.holder;
  if (holder.pid == 0) {
    return platform::WORDS{"the store " + path + " is in use by another program (a process this user cannot see): " +
                               "this start goes no further; stop that one first",
                           "存储 " + path + " 已被另一个程序使用（本用户看不到它的进程），本次启动不再继续；请先停止它"} +
           otherFolder;
  }
  const std::string name = holder.program.empty() ? "zemb" : holder.program;
  const std::string pid = std::to_string(holder.pid);
  // Another user's process takes a stop request only from that user or root.
  const bool othersProcess = holder.owner && *holder.owner != ::geteuid();
  const std::string stop = std::string(othersProcess && ::geteuid() != 0 ? "sudo " : "") + "kill -TERM " + pid;
  const std::string user = othersProcess ? platform::UserName(*holder.owner) : std::string();
  return platform::WORDS{"the store " + path + " is in use by " + name + " (pid " + pid + ")" +
                             (user.empty() ? "" : " of the user " + user) +
                             ", which runs on it: this start goes no further; stop that one first: " + stop,
                         "存储 " + path + " 已被" + (user.empty() ? "" : "用户 " + user + " ") + "运行中的 " + name +
                             "（进程号 " + pid + "）使用，本次启动不再继续；请先停止它：" + stop} +
         otherFolder;
}
