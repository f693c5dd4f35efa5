#pragma once
// The snapshot manager: after each window request it was to write the windows of all walls as a scene into a
// snapshot file, and at start-up to re-apply a stored scene once every pending display processor reported
// and then start the network servers. It is built disabled and nothing enables it, so taking a snapshot
// returns at once, a processor report finds nothing pending and the servers are never started here.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/scene_records.h"
#include "core/singleton.h"

class CMultiWall;

// A timer of the manager; no implementation exists in this system.
class CVTimer {
 public:
  virtual ~CVTimer() = default;
  virtual void Run() = 0;
};

class CLORQSnapshotMgr : public CSingleton<CLORQSnapshotMgr> {
 public:
  static constexpr std::int32_t kDisabled = 2;

  CLORQSnapshotMgr();  // the process's: the process's wall manager
  explicit CLORQSnapshotMgr(CMultiWall& walls);
  ~CLORQSnapshotMgr() override;

  // Writes every wall's windows, and the multi-device wall's, as a scene into the snapshot file.
  void TakeSnapshot();
  // A processor has reported: it leaves the pending set; the last one finishes the start.
  void OnSnapshotDone(const std::string& processor);
  std::int32_t State() const { return state_; }

 private:
  // Called with the lock held: applies the stored scene and starts the servers; the result field.
  std::int32_t FinishSnapshot();

  CMultiWall& walls_;
  std::mutex lock_;
  std::int32_t result_ = -1;
  std::filesystem::path snapshotPath_;
  MODE_RESOURCE scene_;
  std::set<std::string> pending_;
  bool hold_ = false;
  std::unique_ptr<CVTimer> timer_;
  std::int32_t state_ = kDisabled;
};
