#pragma once
// Device warnings and events as processor plug-ins report them, and the messages that carry them.
#include <cstdint>
#include <string>

#include "server/messages.h"

struct WARN_INFO {
  std::string DeviceName;
  std::int32_t DeviceType = 0;
  std::string MsgTimeText;  // a date in local time, such as "2024-05-01 08:30:00"
  std::string OtherText;    // not stored
  std::uint32_t Slot = 0;
  std::uint32_t MsgId = 0;
  std::uint32_t MsgCode = 0;
  std::string MsgDescb;
  std::string ExtContent;
  std::uint32_t MsgLevel = 0;
  std::uint32_t MsgType = 0;
  std::uint32_t MsgStatus = 0;
  std::uint32_t UserType = 0;
};

struct EVENT_INFO {
  std::string DeviceName;
  std::string OtherText;  // not stored
  std::int32_t DeviceType = 0;
  std::uint32_t Slot = 0;
  std::uint32_t MsgCode = 0;
  std::uint32_t MsgId = 0;
  std::uint32_t ExptType = 0;
  std::string MsgDescb;
  std::string MsgTimeText;  // a date in local time
  std::string ExtContent;
};

// A device warning (0x10901).
struct MSG_WARN_INFO : VMSG {
  explicit MSG_WARN_INFO(const WARN_INFO& warning) : info(warning) { code = msgcode::MESSAGE_DEVICE_WARN; }
  WARN_INFO info;
};
// A device event (0x10902).
struct MSG_EVENT_INFO : VMSG {
  explicit MSG_EVENT_INFO(const EVENT_INFO& event) : info(event) { code = msgcode::MESSAGE_DEVICE_EVENT; }
  EVENT_INFO info;
};
