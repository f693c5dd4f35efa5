#include "server/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/holder_words.h"
#include "platform/lock_holder.h"
#include "platform/lock_try.h"
#include "platform/words.h"

namespace {

namespace fs = std::filesystem;

// The store's lock on its open file: kStoreLockByte, written when the file may be written, else read. Read locks
// share, so a reader holds the store alone only while no other open holds one too; it lets go again when another
// does (two readers starting together may then both be refused: neither runs beside the other).
int LockStoreByte(int fd, short type) {
  if (platform::LockByte(fd, kStoreLockByte, type) != 0) return errno;
  if (type != F_RDLCK || !platform::OthersRecordLock(fd, kStoreLockByte, 1)) return 0;
  platform::LockByte(fd, kStoreLockByte, F_UNLCK);
  return EAGAIN;
}

// The process that holds the store open on fd: the store's lock is this program's own, its mark.
platform::LOCK_HOLDER StoreHolder(int fd) {
  return platform::LockHolder(fd, {platform::LOCK_KIND::kRecordAt, kStoreLockByte}, kStoreLockByte);
}

// The store that Resource.db at store is a link to (a symbolic link, another name of the same file, a mount of
// it): where its holder holds it, or where the link leads when that cannot be seen; empty when it is the store
// at its own place.
fs::path LinkedStore(const fs::path& store, const platform::LOCK_HOLDER& holder) {
  std::error_code ignored;
  const fs::path here = fs::weakly_canonical(fs::absolute(store, ignored).parent_path(), ignored) / store.filename();
  const fs::path there = holder.file.empty() ? fs::canonical(store, ignored) : holder.file;
  return there.empty() || there == here ? fs::path() : there;
}

}  // namespace

StoreLock::StoreLock(const std::filesystem::path& workFolder, const std::filesystem::path& store)
    : folderPath_(workFolder), storePath_(store) {
  LockFolder();
  HoldStore();
}

void StoreLock::LockFolder() {
  folder_ = platform::FileDescriptor(::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int fd = folder_.get();
  if (fd < 0) {
    folderError_ = errno;
    return;
  }
  const platform::LOCK_TRY tried = platform::TryLock(
      [fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; },
      [fd] { return platform::LockHolder(fd, {platform::LOCK_KIND::kFlock}, platform::kProgramsMark); });
  if (tried.holder) {
    refusal_ = STORE_REFUSAL{true, *tried.holder};
  } else if (tried.error != 0) {
    folderError_ = tried.error;
  } else {
    folderHeld_ = true;
    platform::MarkLock(fd, platform::kProgramsMark);  // its holder is told as this program's copy
  }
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
  // A store this user may not open at all is still refused while another program holds it: that program is
  // what is in the way, not the store's rights. Its lock is seen without opening it.
  const bool opened = fd >= 0;
  if (!opened && (errno == EACCES || errno == EPERM)) fd = ::open(storePath_.c_str(), O_PATH | O_CLOEXEC);
  platform::FileDescriptor store(fd);
  struct stat file {};
  if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return;
  const platform::LOCK_TRY tried = platform::TryLock(
      [&] {
        if (!opened) return platform::LockMarked(fd, kStoreLockByte) ? EAGAIN : 0;
        return LockStoreByte(fd, type);
      },
      [fd] { return StoreHolder(fd); });
  if (tried.holder) {
    refusal_ = STORE_REFUSAL{true, *tried.holder, 0, 0, LinkedStore(storePath_, *tried.holder)};
  } else if (tried.error != 0) {
    // A file system without record locks: the folder's lock alone keeps a second start out, when it has it.
    if (!folderHeld_) refusal_ = STORE_REFUSAL{false, {}, folderError_, tried.error};
  } else if (opened) {
    store_ = std::move(store);
  }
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
  const std::string linked = refusal.linkedTo.string();
  const platform::WORDS named =
      linked.empty() ? platform::WORDS::Same(path + " ")
                     : platform::WORDS{path + " (a link to the store " + linked + ") ", path + "（指向存储 " + linked + " 的链接）"};
  const std::string stop = platform::StopCommand(refusal.holder);
  const platform::WORDS them = refusal.holder.others.empty() ? platform::WORDS{"that one", "它"}
                                                             : platform::WORDS{"those", "它们"};
  return platform::WORDS{"the store ", "存储 "} + named + platform::WORDS{"is in use by ", "已被"} +
         platform::HolderWords(refusal.holder) +
         platform::WORDS{": this start goes no further; stop " + them.en + " first",
                         "使用，本次启动不再继续；请先停止" + them.zh} +
         (stop.empty() ? platform::WORDS{} : platform::WORDS{": " + stop, "：" + stop}) + otherFolder;
}
