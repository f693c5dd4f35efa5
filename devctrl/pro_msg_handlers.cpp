/*
 * Fills the wall manager's table with one handler per row of a constant route table. A handler
 * runs its row's steps in a fixed order: the walls showing the device, the multi-device wall, then
 * the report. The steps check the message's class themselves where they need its contents, so a
 * message that does not fit its code skips them. The table hands out copies of handlers, which
 * lets them run without its lock.
 */
#include "devctrl/pro_msg_handlers.h"

#include <mutex>
#include <shared_mutex>

#include "devctrl/devctrl_host.h"
#include "devctrl/processor_messages.h"
#include "platform/device_action.h"
#include "server/alarm_event_report.h"

namespace {

using WallHandler = void (IProMsgWall::*)(const std::string&, const CProSdkMsg&);

enum class MDeviceStep {
  kNone,
  kDeviceEventAnyChannel,  // OnProDeviceEvent, for an event of slot 10
  kEventAnyChannel,        // OnProEvent, for an event of slot 10
  kDeviceEvent,            // OnProDeviceEvent, for an event
  kEvent,                  // OnProEvent, whatever the message
  kDeviceName,             // OnProDeviceNameEvent, whatever the message
  kWndAudio,               // the audio parts again, whatever the message
};

// Names the class the report expects: kWarn needs a CProWarnMsg, kEvent a CProEventMsg.
enum class ReportStep { kNone, kWarn, kEvent };

struct Route {
  std::uint32_t code;
  WallHandler wall;  // null: the walls are not told
  MDeviceStep mdevice;
  ReportStep report;
};

// For example, kDeviceOffline with Slot 10 reaches OnProDeviceOffline of the walls,
// OnProDeviceEvent of the multi-device wall and the event report; with Slot 3 the multi-device
// wall is left out. Codes must stay unique, because a later row would replace the handler of an
// earlier one.
constexpr Route kRoutes[] = {
    {promsg::kWarn, nullptr, MDeviceStep::kNone, ReportStep::kWarn},
    {promsg::kEvent, nullptr, MDeviceStep::kNone, ReportStep::kEvent},
    {promsg::kDeviceOffline, &IProMsgWall::OnProDeviceOffline, MDeviceStep::kDeviceEventAnyChannel, ReportStep::kEvent},
    {promsg::kDeviceOnline, &IProMsgWall::OnProDeviceOnline, MDeviceStep::kEventAnyChannel, ReportStep::kEvent},
    {promsg::kDeviceLost, &IProMsgWall::OnProDeviceEvent, MDeviceStep::kDeviceEvent, ReportStep::kEvent},
    {promsg::kDeviceBack, &IProMsgWall::OnProEvent, MDeviceStep::kEvent, ReportStep::kEvent},
    {promsg::kDeviceNameLost, &IProMsgWall::OnProDeviceNameEvent, MDeviceStep::kDeviceName, ReportStep::kEvent},
    {promsg::kWndAudio, &IProMsgWall::OnProWndAudio, MDeviceStep::kWndAudio, ReportStep::kEvent},
    {promsg::kEvent2007, &IProMsgWall::OnProEvent2007, MDeviceStep::kNone, ReportStep::kEvent},
    {promsg::kWndOpened, &IProMsgWall::OnProWndOpened, MDeviceStep::kNone, ReportStep::kNone},
    {promsg::kWndMoved, &IProMsgWall::OnProWndMoved, MDeviceStep::kNone, ReportStep::kNone},
    {promsg::kWndStyle, &IProMsgWall::OnProWndStyle, MDeviceStep::kNone, ReportStep::kNone},
    {promsg::kWndClosed, &IProMsgWall::OnProWndClosed, MDeviceStep::kNone, ReportStep::kNone},
    {promsg::kAudioVolume, &IProMsgWall::OnProAudioVolume, MDeviceStep::kNone, ReportStep::kNone},
};

// Each wall is locked for reading only while its own handler runs.
void NotifyWalls(IProMsgWallManager& manager, WallHandler handler, const std::string& device,
                 const CProSdkMsg& message) {
  // The returned vector holds shared pointers, so a wall removed from the manager meanwhile stays
  // alive until the loop is done.
  for (const std::shared_ptr<IProMsgWall>& wall : manager.CollectWallsByDevice(device)) {
    if (!wall) continue;
    std::shared_lock lock(*wall);
    ((*wall).*handler)(device, message);
  }
}

// Takes the result of a cast, so null, a message of another class, counts as no.
bool IsAnyChannelEvent(const CProEventMsg* event) { return event && event->info.Slot == promsg::kAnyChannelSlot; }

void RunMDeviceStep(IProMsgWallManager& manager, MDeviceStep step, const std::string& device,
                    const CProSdkMsg& message) {
  // Null for other classes. The three steps that depend on an event test it; the remaining ones
  // run without it.
  const auto* event = dynamic_cast<const CProEventMsg*>(&message);
  switch (step) {
    case MDeviceStep::kNone:
      return;
    case MDeviceStep::kDeviceEventAnyChannel:
      if (IsAnyChannelEvent(event)) manager.MDeviceWall().OnProDeviceEvent(device, message);
      return;
    case MDeviceStep::kEventAnyChannel:
      if (IsAnyChannelEvent(event)) manager.MDeviceWall().OnProEvent(device, message);
      return;
    case MDeviceStep::kDeviceEvent:
      if (event) manager.MDeviceWall().OnProDeviceEvent(device, message);
      return;
    case MDeviceStep::kEvent:
      manager.MDeviceWall().OnProEvent(device, message);
      return;
    case MDeviceStep::kDeviceName:
      manager.MDeviceWall().OnProDeviceNameEvent(device);
      return;
    case MDeviceStep::kWndAudio:
      manager.MDeviceWall().OnProWndAudio(device);
      return;
  }
}

// A message whose class does not match the step is passed over silently: a CProEventMsg sent as
// kWarn reports nothing.
void RunReportStep(IProMsgReport& report, ReportStep step, const std::string& device, const CProSdkMsg& message) {
  if (step == ReportStep::kWarn) {
    if (const auto* warning = dynamic_cast<const CProWarnMsg*>(&message)) report.ReportWarn(device, warning->info);
  } else if (step == ReportStep::kEvent) {
    if (const auto* event = dynamic_cast<const CProEventMsg*>(&message)) report.ReportEvent(device, event->info);
  }
}

// Forwards to the process-wide report, fetching the instance at the time of each call, so building
// this object does not touch it.
class ProcessAlarmEventReport : public IProMsgReport {
 public:
  void ReportWarn(const std::string& device, const WARN_INFO& warning) override {
    // The context points into device's own buffer and is valid only as long as that string lives
    // unchanged.
    CAlarmEventReport::Instance().ReportWarn(const_cast<char*>(device.c_str()), &warning);
  }
  void ReportEvent(const std::string& device, const EVENT_INFO& event) override {
    CAlarmEventReport::Instance().ReportEvent(const_cast<char*>(device.c_str()), &event);
  }
};

}  // namespace

// Takes the lock exclusively, so a lookup sees either the old handler or the new one.
void CProMsgHandlerTable::Set(std::uint32_t code, PRO_MSG_HANDLER handler) {
  std::unique_lock lock(lock_);
  handlers_[code] = std::move(handler);
}

// Returns a copy made under the lock. The caller runs it after the lock is released, so a handler
// may take long or call Set, and replacing it does not disturb a run in progress.
PRO_MSG_HANDLER CProMsgHandlerTable::Find(std::uint32_t code) const {
  std::shared_lock lock(lock_);
  const auto found = handlers_.find(code);
  return found == handlers_.end() ? PRO_MSG_HANDLER() : found->second;
}

// A snapshot in ascending order, as the map is sorted by code.
std::vector<std::uint32_t> CProMsgHandlerTable::Codes() const {
  std::shared_lock lock(lock_);
  std::vector<std::uint32_t> codes;
  for (const auto& [code, handler] : handlers_) codes.push_back(code);
  return codes;
}

// Built on the first call and kept until the process ends, which meets the lifetime that
// RegisterProMsgHandlers asks of its default report.
IProMsgReport& AlarmEventReport() {
  static ProcessAlarmEventReport report;
  return report;
}

void RegisterProMsgHandlers(IProMsgWallManager& manager, IProMsgReport& report) {
  for (const Route& route : kRoutes) {
    // The route is copied into the handler but the report is held by reference. The walls come
    // from the argument at call time, not from the manager registered here.
    manager.ProMsgHandlers().Set(route.code, [route, &report](IProMsgWallManager& walls, const std::string& device,
                                                              const CProSdkMsg& message) {
      // One message is one operator action: the windows it closes share one bounded wait for their devices.
      const auto action = DevCtrlAction();
      // Walls first, then the multi-device wall, the report last.
      if (route.wall) NotifyWalls(walls, route.wall, device, message);
      RunMDeviceStep(walls, route.mdevice, device, message);
      RunReportStep(report, route.report, device, message);
      // Comes after all three steps, so the walls and the report have dealt with the loss before
      // the snapshot manager is told.
      if (route.code == promsg::kDeviceNameLost) walls.OnSnapshotDone(device);
    });
  }
}
