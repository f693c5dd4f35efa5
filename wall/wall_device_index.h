#pragma once
// Which walls hold a device (a unit or processor name of their layout), so that a question about one device
// asks the walls that hold it instead of every wall of the store. The wall manager keeps it as it builds,
// rebuilds and drops wall engines. Its lock is taken last and held for nothing else.
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "wall/wall_layout.h"

class WallDeviceIndex {
 public:
  // The wall's devices are now those of the layout (null: none).
  void SetWallDevices(const std::string& wallOid, const WallLayout* layout);
  void RemoveWall(const std::string& wallOid) { SetWallDevices(wallOid, nullptr); }
  void Clear();

  // Calls visit(wall OID) for the walls that hold the device, in OID order, until it returns true; whether
  // one did. visit must take no lock of the wall manager's index.
  template <class Visit>
  bool AnyWallHolding(const std::string& device, Visit visit) const {
    std::shared_lock read(lock_);
    const auto found = walls_.find(device);
    if (found == walls_.end()) return false;
    for (const std::string& wallOid : found->second) {
      if (visit(wallOid)) return true;
    }
    return false;
  }

 private:
  void Unlink(const std::string& device, const std::string& wallOid);

  mutable std::shared_mutex lock_;
  std::unordered_map<std::string, std::vector<std::string>> walls_;    // device -> wall OIDs, sorted
  std::unordered_map<std::string, std::vector<std::string>> devices_;  // wall OID -> its devices
};
