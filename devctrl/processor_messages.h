#pragma once
// The messages a processor plug-in sends about its processor: warnings, device events and the windows the
// processor opened, moved, restyled or closed itself. A receiver tells the kinds apart by a checked cast.
// Every class is defined here in full (no out-of-line virtual), so that a plug-in module carries its own
// copies and needs no symbol of the program to build one.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "server/alarm_records.h"

// Message codes, as plug-ins send them.
namespace promsg {
inline constexpr std::uint32_t kWarn = 0x1000;            // CProWarnMsg
inline constexpr std::uint32_t kEvent = 0x2000;           // CProEventMsg
inline constexpr std::uint32_t kDeviceOffline = 0x2001;   // a display of the processor went offline
inline constexpr std::uint32_t kDeviceOnline = 0x2002;    // a display of the processor came online
inline constexpr std::uint32_t kDeviceLost = 0x2003;      // the device named in the event is lost
inline constexpr std::uint32_t kDeviceBack = 0x2004;      // the device named in the event is back on a channel
inline constexpr std::uint32_t kDeviceNameLost = 0x2005;  // the reporting device itself is lost
inline constexpr std::uint32_t kWndAudio = 0x2006;        // the reporting device is back; audio parts re-read
inline constexpr std::uint32_t kEvent2007 = 0x2007;       // the reporting device leaves the windows' devices
inline constexpr std::uint32_t kWndOpened = 0x3000;       // CProOpenWndMsg
inline constexpr std::uint32_t kWndMoved = 0x3001;        // CProOpenWndMsg
inline constexpr std::uint32_t kWndStyle = 0x3002;        // CProChangeStyleMsg
inline constexpr std::uint32_t kWndClosed = 0x3003;       // CProCloseWndMsg
inline constexpr std::uint32_t kAudioVolume = 0x3004;     // CProAduioVolumeChangeMsg
// The slot number of an event that concerns every channel.
inline constexpr std::uint32_t kAnyChannelSlot = 10;
}  // namespace promsg

class CProSdkMsg {
 public:
  virtual ~CProSdkMsg() = default;
};

class CProWarnMsg : public CProSdkMsg {
 public:
  WARN_INFO info;
};

class CProEventMsg : public CProSdkMsg {
 public:
  EVENT_INFO info;  // info.Slot: the channel, promsg::kAnyChannelSlot for all
};

// A window the processor opened or moved; the rectangle in the processor's own coordinates.
class CProOpenWndMsg : public CProSdkMsg {
 public:
  std::int32_t devWndId = 0;
  std::string text;  // becomes the window's processor text
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t kind = 0;  // window kind
  std::int32_t style = 0;
  std::int32_t styleMask = 0;
};

// An application window.
class CProOpenDAPWndMsg : public CProOpenWndMsg {
 public:
  std::string application;
};

// An IP-video window.
class CProOpenDNPWndMsg : public CProOpenWndMsg {
 public:
  std::string stream;
  std::int32_t streamNumber = 0;
  std::int32_t decoderInput = 0;
};

// A window of processor inputs: processor output name -> the input numbers shown.
class CProOpenDSPWndMsg : public CProOpenWndMsg {
 public:
  std::map<std::string, std::set<std::int32_t>> inputsByOutput;
};

class CProCloseWndMsg : public CProSdkMsg {
 public:
  std::int32_t devWndId = 0;
};

class CProChangeStyleMsg : public CProSdkMsg {
 public:
  std::int32_t devWndId = 0;
  std::int32_t style = 0;  // 0x80000000: unchanged
  std::int32_t styleMask = 0;
};

class CProAduioVolumeChangeMsg : public CProSdkMsg {
 public:
  std::int32_t devWndId = 0;
  std::uint16_t volume = 0;
};
