#pragma once
// A child process that holds a start's locks on a work folder and its store, as a program running on it would,
// until it is killed (at the latest when this object goes). Pid() is -1 when it could not take the locks.
#include <filesystem>

#include "server/store_lock.h"
#include "waiting_child.h"

namespace test_support {

class StoreHoldingChild : public WaitingChild {
 public:
  explicit StoreHoldingChild(const std::filesystem::path& folder)
      : WaitingChild([&folder] {
          // Left to the child, which holds the locks until it is killed.
          const StoreLock* lock = new StoreLock(folder, folder / "Resource.db");
          return !lock->Refusal() && lock->HeldStore();
        }) {}
};

}  // namespace test_support
