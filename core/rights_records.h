#pragma once
// A user's rights on resources and the changes to them.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct USER_RIGHT {
  std::int32_t type = 0;  // resource-type code

  virtual ~USER_RIGHT() = default;
  USER_RIGHT() = default;
  USER_RIGHT(const USER_RIGHT&) = default;
  USER_RIGHT& operator=(const USER_RIGHT&) = default;
  USER_RIGHT(USER_RIGHT&&) = default;
  USER_RIGHT& operator=(USER_RIGHT&&) = default;
};

// A unit rectangle of a wall the user may use.
struct WALL_AREA {
  std::string wallid;
  std::int32_t startcol = 0;
  std::int32_t startrow = 0;
  std::int32_t endcol = 0;
  std::int32_t endrow = 0;

  friend bool operator==(const WALL_AREA&, const WALL_AREA&) = default;
};

// Rights on walls (type 7).
struct WALL_RIGHT : USER_RIGHT {
  std::vector<WALL_AREA> list;
};

// Rights on the resources of any other type: the OIDs the user may use.
struct RESOURCE_RIGHT : USER_RIGHT {
  std::set<std::string> list;
};

using USER_RIGHT_LIST = std::vector<std::shared_ptr<USER_RIGHT>>;

// Rights to grant and revoke. Entries are WALL_RIGHT for type 7 and RESOURCE_RIGHT for any other non-zero
// type; readers check the class of each entry (RecordCast) rather than trusting the type. Copies share the
// entries.
struct USER_RIGHT_CHANGE {
  std::string user;  // the user's OID
  std::int32_t type = 0;
  USER_RIGHT_LIST add;
  USER_RIGHT_LIST del;
};
