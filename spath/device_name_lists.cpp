/*
 * Reads lists of device names from the option file and keeps each as a shared, read-only set. The
 * two getters have separate static caches, so their keys do not mix.
 */
#include "spath/device_name_lists.h"

#include <algorithm>
#include <sstream>

#include "core/option_file.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"

bool IsDeviceNameListed(const DEVICE_NAME_SET_PTR& names, std::string_view name) {
  if (!names) return false;
  // For a name that is empty or all "$", find_first_not_of gives npos; the minimum turns that into
  // the full length, leaving an empty name.
  name.remove_prefix(std::min(name.find_first_not_of('$'), name.size()));
  return names->find(name) != names->end();
}

std::vector<std::string> ReadDeviceNameList(std::string_view key) {
  std::vector<std::string> list;
  std::ostringstream item;
  if (!GetLocalOptionXml(key, item)) return list;
  XML_ARCHIVE archive;
  XmlParseText(item.str(), archive);
  if (archive.node) XmlSerializeNamedList(archive, MakeXmlField("device", list));
  return list;
}

DEVICE_NAME_SET_PTR CDeviceNameCache::Get(const std::string& key) {
  std::lock_guard guard(lock_);
  DEVICE_NAME_SET_PTR& names = sets_[key];
  // A null pointer means not read yet. A missing item is stored as an empty set, so it is not read
  // again.
  if (!names) {
    const std::vector<std::string> list = ReadDeviceNameList(key);
    names = std::make_shared<const DEVICE_NAME_SET>(list.begin(), list.end());
  }
  return names;
}

void GetDisableDeviceNames(const std::string& key, DEVICE_NAME_SET_PTR& names) {
  static CDeviceNameCache cache;
  names = cache.Get(key);
}

void GetIpVideoDeviceNames(const std::string& key, DEVICE_NAME_SET_PTR& names) {
  static CDeviceNameCache cache;
  names = cache.Get(key);
}
