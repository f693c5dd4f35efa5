#pragma once
// Root of every resource record. Records are held by shared pointer and shared between the resource
// manager and the engines that observe them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Model-specific settings of a record ("extra"): ordered by key, keys compared with case.
using TEXT_MAP = std::map<std::string, std::string>;

struct LORQ_RESOURCE {
  std::string oid;        // "<type name>.<unique text>"; a root group's is "<type name>.ROOT.ID"
  std::int32_t type = 0;  // resource-type code
  // Where the start's listing found the record's row: in its type's root group or in another; not told of
  // any other record. Asked only while the store is unchanged since that listing.
  enum class ListedPlace : std::uint8_t { kNotTold, kRootGroup, kOtherGroup };
  ListedPlace listedPlace = ListedPlace::kNotTold;
  std::string name;

  LORQ_RESOURCE() = default;
  LORQ_RESOURCE(std::string oidText, std::int32_t typeCode, std::string nameText)
      : oid(std::move(oidText)), type(typeCode), name(std::move(nameText)) {}
  virtual ~LORQ_RESOURCE() = default;
  LORQ_RESOURCE(const LORQ_RESOURCE&) = default;
  LORQ_RESOURCE& operator=(const LORQ_RESOURCE&) = default;
  LORQ_RESOURCE(LORQ_RESOURCE&&) = default;
  LORQ_RESOURCE& operator=(LORQ_RESOURCE&&) = default;
};

using LORQ_RESOURCE_PTR = std::shared_ptr<LORQ_RESOURCE>;
// Every listing appends to one of these; an entry always holds a record.
using LORQ_RESOURCE_LIST = std::vector<LORQ_RESOURCE_PTR>;

// Checked downcasts: a record of another class gives null, never a record read as the wrong class.
template <typename T, typename U>
std::shared_ptr<T> RecordCast(const std::shared_ptr<U>& record) {
  return std::dynamic_pointer_cast<T>(record);
}
template <typename T, typename U>
const T* RecordCast(const U* record) {
  return dynamic_cast<const T*>(record);
}
template <typename T, typename U>
T* RecordCast(U* record) {
  return dynamic_cast<T*>(record);
}
