#pragma once
// The lists of device names (source models, and for some devices kind words such as "QUNDA") that the
// input-port rules judge IP-video sources by. Each list is the `device` child of an option-file item:
//   <item oid="key"><device><item value="name"/>...</device></item>
// A list is read the first time its key is asked for and then shared, unchanged, until the process ends;
// names compare without regard to case.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/incompatible_apps.h"

// Two names equal but for letter case are one member (the first read).
using DEVICE_NAME_SET = NoCaseTextSet;
using DEVICE_NAME_SET_PTR = std::shared_ptr<const DEVICE_NAME_SET>;

// Whether the set holds the name once every leading "$" is removed; no set holds nothing.
bool IsDeviceNameListed(const DEVICE_NAME_SET_PTR& names, std::string_view name);

// The names of the key's item in document order, the empty name for a node without "value"; empty when the
// option file or the item is missing.
std::vector<std::string> ReadDeviceNameList(std::string_view key);

// One cache of lists by key. Thread-safe; a key's list is read once even when several threads ask at once.
class CDeviceNameCache {
 public:
  DEVICE_NAME_SET_PTR Get(const std::string& key);

 private:
  std::mutex lock_;
  std::map<std::string, DEVICE_NAME_SET_PTR, std::less<>> sets_;
};

// The disable lists (models whose IP video a device refuses) and the IP-video lists (models whose IP video
// a device accepts): two caches, so one key asked of both is read into each.
void GetDisableDeviceNames(const std::string& key, DEVICE_NAME_SET_PTR& names);
void GetIpVideoDeviceNames(const std::string& key, DEVICE_NAME_SET_PTR& names);
