#pragma once
// One program per store. Two programs on one store lose each other's changes (each keeps what it read and
// writes over the other) and drive the same devices, so a start locks its work folder and its store before it
// reads the store or opens any device or window, and holds both for the life of the process.
//
// The work folder's lock is a flock lock on the folder itself: the folder is there before the store is (two
// first starts would both make it), and stays the same file when the store is made anew. The store's own lock
// is a record lock of its open file (F_OFD_SETLK) on one byte that SQLite never locks: it catches a second
// folder whose Resource.db is a link or a mount of the same file, and meets none of SQLite's locks on any file
// system (a flock lock on the store would, on NFS, which makes flock a whole-file record lock). Both locks belong
// to an open file, so every path to the folder or the store meets them, and the system lets go of them when the
// process ends however it ends (kill -9 leaves nothing behind). scripts/start.sh asks both through
// zemb_store_check before it starts a display.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/file_id.h"
#include "platform/lock_holder.h"
#include "platform/words.h"

// A start refused because another program holds its store, or because the store cannot be held at all.
inline constexpr int kStoreHeldExitCode = 75;

// The byte of the store that its lock covers: past SQLite's own lock bytes (from 0x40000000 on).
inline constexpr off_t kStoreLockByte = 0x7FFFFFFF;

// Why a start goes no further.
struct STORE_REFUSAL {
  bool held = true;                // another process holds the folder or the store
  platform::LOCK_HOLDER holder;    // that process, when held
  int folderError = 0;             // otherwise: why neither the folder
  int storeError = 0;              // nor the store could be locked
  std::filesystem::path linkedTo;  // the held store that Resource.db is a link to, when it is one
};

class StoreLock {
 public:
  // Locks the work folder, which is there, and the store in it, when it is there.
  StoreLock(const std::filesystem::path& workFolder, const std::filesystem::path& store);
  // Locks the store that the start has made since, unless refused already or held.
  void HoldStore();
  // Why the start goes no further: another process holds the folder or the store (also a store this user may
  // not open), or the store is there and neither lock can be taken. None while the start may go on (also when
  // there is no store to lock yet, or it cannot be opened and nobody holds it: the start tells why it cannot use
  // it).
  const std::optional<STORE_REFUSAL>& Refusal() const { return refusal_; }
  // The store's file while this process holds it.
  std::optional<platform::FILE_ID> HeldStore() const;

 private:
  void LockFolder();

  const std::filesystem::path folderPath_;
  const std::filesystem::path storePath_;
  platform::FileDescriptor folder_{-1};
  bool folderHeld_ = false;
  int folderError_ = 0;
  platform::FileDescriptor store_{-1};
  std::optional<STORE_REFUSAL> refusal_;
};

// The refusal in one line of each language: the store (and the store it is a link to) and the program that holds
// it with how to stop it (platform/holder_words.h), or why the store cannot be locked; and that another work
// folder may be chosen.
platform::WORDS StoreRefusalWords(const std::filesystem::path& store, const STORE_REFUSAL& refusal);
