#pragma once
// Users, their rights options, and the records of users that are logged in.
#include <cstdint>
#include <set>
#include <string>

#include "core/lorq_resource.h"

struct BASE_USER_RESOURCE : LORQ_RESOURCE {
  std::int32_t priority = 0;  // the seeded administrator has -1
  bool allowrepeat = false;
  std::set<std::string> permission;
  TEXT_MAP extra;
  // Rights options per kind: walls, signals, scenes, schemes, multi-devices.
  std::int32_t walloption = 0;
  std::int32_t signaloption = 0;
  std::int32_t modeoption = 0;
  std::int32_t planoption = 0;
  std::int32_t mdeviceoption = 0;
};

struct USER_RESOURCE : BASE_USER_RESOURCE {
  // The stored credential (a salted hash once stored). It never leaves the database: no XML form, log or
  // display carries it; the XML writers leave it out.
  std::string password;
};

// A user who is logged in.
struct ONLINE_USER_RESOURCE : LORQ_RESOURCE {
  std::string client;  // the connection's name text
  std::string time;    // login time, UTC text
};

struct INNER_ONLINE_USER_RESOURCE : ONLINE_USER_RESOURCE {
  std::string address;  // dotted IP address of the connection; empty for the local operator
  std::int32_t level = -1;
  std::set<std::string> textset;  // left empty by the login path
  std::string note;               // left empty by the login path
  std::uint64_t clienthandle = 0;  // identity of the connection

  explicit INNER_ONLINE_USER_RESOURCE(std::uint64_t handle = 0) : clienthandle(handle) {}
};
