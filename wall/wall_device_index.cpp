/*
 * Keeps two maps in step, device to walls and wall to devices, by unlinking all that a wall held
 * and then linking what its new layout names, under one write lock.
 */
#include "wall/wall_device_index.h"

#include <algorithm>

void WallDeviceIndex::SetWallDevices(const std::string& wallOid, const WallLayout* layout) {
  // The names are gathered before locking, so readers wait only for the map changes.
  std::vector<std::string> devices;
  if (layout) {
    devices.reserve(layout->unitDevices.size() + layout->processorDevices.size());
    for (const auto& [name, unit] : layout->unitDevices) devices.push_back(name);
    for (const auto& [name, processor] : layout->processorDevices) devices.push_back(name);
  }
  std::unique_lock write(lock_);
  if (const auto held = devices_.find(wallOid); held != devices_.end()) {
    // The stored list is what finds devices that have left the layout.
    for (const std::string& device : held->second) Unlink(device, wallOid);
    devices_.erase(held);
  }
  if (devices.empty()) return;
  for (const std::string& device : devices) {
    std::vector<std::string>& walls = walls_[device];
    const auto at = std::lower_bound(walls.begin(), walls.end(), wallOid);
    // Inserting at the lower bound keeps the walls sorted and free of repeats.
    if (at == walls.end() || *at != wallOid) walls.insert(at, wallOid);
  }
  devices_.emplace(wallOid, std::move(devices));
}

void WallDeviceIndex::Clear() {
  std::unique_lock write(lock_);
  walls_.clear();
  devices_.clear();
}

void WallDeviceIndex::Unlink(const std::string& device, const std::string& wallOid) {
  const auto found = walls_.find(device);
  if (found == walls_.end()) return;
  std::vector<std::string>& walls = found->second;
  walls.erase(std::remove(walls.begin(), walls.end(), wallOid), walls.end());
  if (walls.empty()) walls_.erase(found);
}
