#pragma once
// The write gate of the store's connections: SQLite's quick check, and the file this program holds. The
// program holds its store by the open file (server/store_lock.h), but each new connection opens the store's
// path: once the path names another file (the work folder moved, or the store replaced, while the program
// runs), no connection writes any file for the rest of the run: not that one, which may be another program's,
// nor the held one once the path names it again (a connection opened meanwhile stays on the file the path named
// then), and the user hears of it once.
// (SQLite itself refuses to write through a connection whose file has moved: its journal would be made beside
// the other file.)
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_id.h"
#include "platform/words.h"
#include "resdb/sqlite_wrapper.h"
#include "resdb/store_check.h"

namespace resdb {
class HeldStoreGate final : public IWriteGate {
 public:
  // held: the file the program holds; none when it holds none, and only the check decides.
  HeldStoreGate(std::shared_ptr<StoreCheck> check, std::string path, std::optional<platform::FILE_ID> held);

  bool MayWrite() override { return StillHeld() && check_->MayWrite(); }
  // Also a statement compiled while the path named the held file commits nothing once it does not.
  bool MayCommit() override { return StillHeld(); }
  void Committed() override { check_->Committed(); }
  // A connection opened while the path names another file is on that file: from then on none writes.
  void Opened() override { StillHeld(); }
  // Whether the path has named the file held all along; the first time it does not, the user hears of it, and
  // from then on it is false for the rest of the run, also once the path names the held file again.
  bool StillHeld();

 private:
  const std::shared_ptr<StoreCheck> check_;
  const std::string path_;
  const std::optional<platform::FILE_ID> held_;
  std::atomic<bool> lost_{false};
};

// The line of a store whose path no longer names the file the program holds.
platform::WORDS StoreMovedWords(const std::string& path);
}  // namespace resdb
