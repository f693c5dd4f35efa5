#pragma once
// The status broadcasters: built at shut-down by the wall manager, which clears the signal-status one.
// Nothing fills them in this program.
#include <list>
#include <memory>
#include <mutex>

#include "core/singleton.h"

class CSignalOnlineStatusBroadcaster : public CSingleton<CSignalOnlineStatusBroadcaster> {
 public:
  CSignalOnlineStatusBroadcaster() = default;
  // Empties the list and drops the shared reference; true.
  bool Clear();

 private:
  std::mutex listLock_;
  std::list<std::shared_ptr<const void>> entries_;
  std::mutex referenceLock_;
  std::shared_ptr<const void> reference_;
};

class CStatusBroadcasterMgr : public CSingleton<CStatusBroadcasterMgr> {
 public:
  CStatusBroadcasterMgr() = default;
};
