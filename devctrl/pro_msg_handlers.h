#pragma once
// Where processor messages go: to every wall engine that shows the reporting device, to the multi-device
// wall and to the alarm and event report. The window engine sits above the device layer, so it is reached
// through the interfaces below; the wall manager implements them and owns the code -> handler table that
// RegisterProMsgHandlers fills.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

struct EVENT_INFO;
struct WARN_INFO;
class CProSdkMsg;

// A wall engine as processor messages reach it. Each handler runs under the wall's reader lock
// (lock_shared/unlock_shared) and tests the message's class itself.
class IProMsgWall {
 public:
  virtual ~IProMsgWall() = default;
  virtual void lock_shared() = 0;
  virtual void unlock_shared() = 0;
  virtual void OnProDeviceOffline(const std::string& device, const CProSdkMsg& message) = 0;    // 0x2001
  virtual void OnProDeviceOnline(const std::string& device, const CProSdkMsg& message) = 0;     // 0x2002
  virtual void OnProDeviceEvent(const std::string& device, const CProSdkMsg& message) = 0;      // 0x2003
  virtual void OnProEvent(const std::string& device, const CProSdkMsg& message) = 0;            // 0x2004
  virtual void OnProDeviceNameEvent(const std::string& device, const CProSdkMsg& message) = 0;  // 0x2005
  virtual void OnProWndAudio(const std::string& device, const CProSdkMsg& message) = 0;         // 0x2006
  virtual void OnProEvent2007(const std::string& device, const CProSdkMsg& message) = 0;        // 0x2007
  virtual void OnProWndOpened(const std::string& device, const CProSdkMsg& message) = 0;        // 0x3000
  virtual void OnProWndMoved(const std::string& device, const CProSdkMsg& message) = 0;         // 0x3001
  virtual void OnProWndStyle(const std::string& device, const CProSdkMsg& message) = 0;         // 0x3002
  virtual void OnProWndClosed(const std::string& device, const CProSdkMsg& message) = 0;        // 0x3003
  virtual void OnProAudioVolume(const std::string& device, const CProSdkMsg& message) = 0;      // 0x3004
};

// The multi-device wall; it takes its window list's reader lock itself.
class IProMsgMDeviceWall {
 public:
  virtual ~IProMsgMDeviceWall() = default;
  virtual void OnProEvent(const std::string& device, const CProSdkMsg& message) = 0;
  virtual void OnProDeviceEvent(const std::string& device, const CProSdkMsg& message) = 0;
  virtual void OnProDeviceNameEvent(const std::string& device) = 0;
  // Parses the audio part of its windows again for the device.
  virtual void OnProWndAudio(const std::string& device) = 0;
};

class IProMsgWallManager;
// A handler gets the wall manager, the reporting device's name and the message.
using PRO_MSG_HANDLER = std::function<void(IProMsgWallManager&, const std::string&, const CProSdkMsg&)>;

// The wall manager's message-code table. Safe from any thread.
class CProMsgHandlerTable {
 public:
  // Replaces the handler of an existing code.
  void Set(std::uint32_t code, PRO_MSG_HANDLER handler);
  // An empty function when the code has no handler.
  PRO_MSG_HANDLER Find(std::uint32_t code) const;
  std::vector<std::uint32_t> Codes() const;

 private:
  mutable std::shared_mutex lock_;
  std::map<std::uint32_t, PRO_MSG_HANDLER> handlers_;
};

// The wall manager as processor messages need it.
class IProMsgWallManager {
 public:
  virtual ~IProMsgWallManager() = default;
  virtual CProMsgHandlerTable& ProMsgHandlers() = 0;
  // Every wall engine that shows the device, taken under the wall manager's reader lock.
  virtual std::vector<std::shared_ptr<IProMsgWall>> CollectWallsByDevice(const std::string& device) = 0;
  // Built on first use.
  virtual IProMsgMDeviceWall& MDeviceWall() = 0;
  // Tells the window snapshot manager (built on first use) that the device has answered.
  virtual void OnSnapshotDone(const std::string& device) = 0;
};

// The alarm and event report as the handlers use it.
class IProMsgReport {
 public:
  virtual ~IProMsgReport() = default;
  virtual void ReportWarn(const std::string& device, const WARN_INFO& warning) = 0;
  virtual void ReportEvent(const std::string& device, const EVENT_INFO& event) = 0;
};

// The process's CAlarmEventReport behind the interface; the device name is the report's context.
IProMsgReport& AlarmEventReport();

// Puts the handlers of the codes 0x1000, 0x2000 to 0x2007 and 0x3000 to 0x3004 into the manager's table,
// replacing earlier ones. report must outlive the table's use.
void RegisterProMsgHandlers(IProMsgWallManager& manager, IProMsgReport& report = AlarmEventReport());
