#pragma once
// One program per store. Two programs on one store lose each other's changes (each keeps what it read and
// writes over the other) and drive the same devices, so a start takes a lock on its work folder before it
// reads the store or opens any device or window, and holds it for the life of the process.
//
// The lock is a flock lock on the work folder itself, not on Resource.db: the folder is there before the
// store is (two first starts would both make it), and stays the same file when the store is made anew or put
// back from a backup by a rename, which would leave a lock on the old file to nobody. A flock lock belongs to
// the open file, so every path to the folder (a symbolic link, a bind mount, a relative path) meets the same
// lock, and the system lets go of it when the process ends however it ends (kill -9 leaves nothing behind).
// scripts/start.sh asks the same lock before it starts a display.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"

// A start refused because another program holds its store.
inline constexpr int kStoreHeldExitCode = 75;

class StoreLock {
 public:
  // Locks the work folder, which is there; when it cannot be opened the start goes on unlocked, and the start
  // tells why its store cannot be used.
  explicit StoreLock(const std::filesystem::path& workFolder);
  // Whether another process holds the lock, and which: 0 when it is one this process cannot see.
  bool HeldByAnother() const { return heldByAnother_; }
  pid_t Holder() const { return holder_; }

 private:
  platform::FileDescriptor folder_;
  bool heldByAnother_ = false;
  pid_t holder_ = 0;
};

// The refusal in one line, in the interface's language: the store, the program that holds it and how to stop
// it, or to choose another work folder.
std::string StoreHeldLine(const std::filesystem::path& store, pid_t holder, std::string_view holderName,
                          std::string_view language);
