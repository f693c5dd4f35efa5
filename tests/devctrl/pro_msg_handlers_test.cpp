/*
 * Checks which walls and reports a plug-in message reaches, and in what order, by its code,
 * device, message class and slot. RegisterProMsgHandlers fills the handler table of a fake wall
 * manager, which is also set as the plug-in manager's receiver; a message posted by the plug-in
 * then runs through that table to the fakes. These write their calls as short strings into one
 * shared StepLog, so a whole route is compared as a single list. The log also collects the
 * operator action current at the walls' handlers, to check that one message is one action.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "devctrl/pro_msg_handlers.h"
#include "devctrl/processor_messages.h"
#include "platform/device_action.h"
#include "processor_fixtures.h"
#include "server/alarm_records.h"

namespace {

using devctrl_test::LoadedPlugin;
using Steps = std::vector<std::string>;

// Keeps two lists under one mutex: the calls as text, and the action ids seen by the walls. Taking
// a list also empties it, so what a test reads belongs to the message it just posted.
class StepLog {
 public:
  void Add(std::string step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  Steps Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(steps_, {});
  }
  // The operator action under way at each handler of a wall, 0 outside any.
  void NoteAction() {
    const platform::DeviceAction* action = platform::DeviceAction::Current();
    std::lock_guard lock(mutex_);
    actions_.push_back(action ? action->Id() : 0);
  }
  std::vector<std::uint64_t> TakeActions() {
    std::lock_guard lock(mutex_);
    return std::exchange(actions_, {});
  }

 private:
  std::mutex mutex_;
  Steps steps_;
  std::vector<std::uint64_t> actions_;
};

// A wall that notes each handler as "<wall>.<handler>:<device>", and whether its reader lock was held.
class FakeWall : public IProMsgWall {
 public:
  FakeWall(std::string name, StepLog& log) : name_(std::move(name)), log_(log) {}
  // Counts readers instead of locking; Note expects a count of exactly 1 while a handler runs.
  void lock_shared() override { ++readers_; }
  void unlock_shared() override { --readers_; }
  void OnProDeviceOffline(const std::string& d, const CProSdkMsg&) override { Note("Offline", d); }
  void OnProDeviceOnline(const std::string& d, const CProSdkMsg&) override { Note("Online", d); }
  void OnProDeviceEvent(const std::string& d, const CProSdkMsg&) override { Note("DeviceEvent", d); }
  void OnProEvent(const std::string& d, const CProSdkMsg&) override { Note("Event", d); }
  void OnProDeviceNameEvent(const std::string& d, const CProSdkMsg&) override { Note("DeviceName", d); }
  void OnProWndAudio(const std::string& d, const CProSdkMsg&) override { Note("WndAudio", d); }
  void OnProEvent2007(const std::string& d, const CProSdkMsg&) override { Note("Event2007", d); }
  void OnProWndOpened(const std::string& d, const CProSdkMsg&) override { Note("Opened", d); }
  void OnProWndMoved(const std::string& d, const CProSdkMsg&) override { Note("Moved", d); }
  void OnProWndStyle(const std::string& d, const CProSdkMsg&) override { Note("Style", d); }
  void OnProWndClosed(const std::string& d, const CProSdkMsg& message) override {
    // The message crossed from the plug-in module and still casts to its class.
    const auto* closed = dynamic_cast<const CProCloseWndMsg*>(&message);
    // If the cast fails the step reads "Closed?", which does not match the expected "Closed42".
    Note("Closed" + (closed ? std::to_string(closed->devWndId) : std::string("?")), d);
  }
  void OnProAudioVolume(const std::string& d, const CProSdkMsg&) override { Note("Volume", d); }

 private:
  void Note(const std::string& handler, const std::string& device) {
    log_.NoteAction();
    // A call made without the reader lock, or with it taken twice, gets a suffix that no expected
    // step has, so the comparison of steps fails.
    log_.Add(name_ + "." + handler + ":" + device + (readers_ == 1 ? "" : " (unlocked)"));
  }
  std::string name_;
  StepLog& log_;
  int readers_ = 0;
};

class FakeMDeviceWall : public IProMsgMDeviceWall {
 public:
  explicit FakeMDeviceWall(StepLog& log) : log_(log) {}
  void OnProEvent(const std::string& d, const CProSdkMsg&) override { log_.Add("mdevice.Event:" + d); }
  void OnProDeviceEvent(const std::string& d, const CProSdkMsg&) override {
    // Of this fake's handlers only this one notes the action, which checks that the multi-device
    // wall runs in the same action as the walls before it.
    log_.NoteAction();
    log_.Add("mdevice.DeviceEvent:" + d);
  }
  void OnProDeviceNameEvent(const std::string& d) override { log_.Add("mdevice.DeviceName:" + d); }
  void OnProWndAudio(const std::string& d) override { log_.Add("mdevice.WndAudio:" + d); }

 private:
  StepLog& log_;
};

class FakeReport : public IProMsgReport {
 public:
  explicit FakeReport(StepLog& log) : log_(log) {}
  void ReportWarn(const std::string& d, const WARN_INFO& w) override { log_.Add("warn:" + d + "/" + w.DeviceName); }
  void ReportEvent(const std::string& d, const EVENT_INFO& e) override {
    log_.Add("event:" + d + "/" + std::to_string(e.Slot));
  }

 private:
  StepLog& log_;
};

// Walls A and B show device D, wall C shows E.
class FakeWallManager : public IProMsgWallManager {
 public:
  explicit FakeWallManager(StepLog& log)
      : log_(log),
        a(std::make_shared<FakeWall>("A", log)),
        b(std::make_shared<FakeWall>("B", log)),
        c(std::make_shared<FakeWall>("C", log)),
        mdevice(log) {}
  CProMsgHandlerTable& ProMsgHandlers() override { return table; }
  // The order of the returned walls is the order of the expected steps, A before B. A device other
  // than D and E, such as F, has no walls.
  std::vector<std::shared_ptr<IProMsgWall>> CollectWallsByDevice(const std::string& device) override {
    if (device == "D") return {a, b};
    if (device == "E") return {c};
    return {};
  }
  IProMsgMDeviceWall& MDeviceWall() override { return mdevice; }
  void OnSnapshotDone(const std::string& device) override { log_.Add("snapshot:" + device); }

  StepLog& log_;
  CProMsgHandlerTable table;
  std::shared_ptr<FakeWall> a, b, c;
  FakeMDeviceWall mdevice;
};

TEST(ProMsgHandlers, RegisteringTwiceKeepsTheFourteenCodes) {
  StepLog log;
  FakeWallManager walls(log);
  FakeReport report(log);
  RegisterProMsgHandlers(walls, report);
  // Registering again must not add codes: 1 + 8 + 5 = 14 remain, listed in ascending order.
  RegisterProMsgHandlers(walls, report);
  const std::vector<std::uint32_t> codes{0x1000, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005,
                                         0x2006, 0x2007, 0x3000, 0x3001, 0x3002, 0x3003, 0x3004};
  EXPECT_EQ(walls.table.Codes(), codes);
}

struct RouteCase {
  std::uint32_t code;
  const char* device;
  const char* kind;  // the message class the plug-in sends
  std::uint32_t slot;
  Steps steps;
};

TEST(ProMsgHandlers, PluginMessagesReachWallsMultiDeviceWallAndReportInOrder) {
  LoadedPlugin loaded;
  StepLog log;
  FakeWallManager walls(log);
  FakeReport report(log);
  RegisterProMsgHandlers(walls, report);
  loaded.manager.SetMsgReceiver(&walls);

  // Steps run walls first, then the multi-device wall, the report and the snapshot. Slot and class
  // can cut a route short: 0x2001 with slot 10 reaches the multi-device wall and with slot 2 does
  // not, and 0x2003 as "plain" stops after the walls. 0x2005 for F has no walls and no event to
  // report, yet still ends with its snapshot. 0x4000 has no handler and leaves no step.
  const RouteCase cases[] = {
      {0x1000, "D", "warn", 0, {"warn:D/D"}},
      {0x1000, "D", "event", 0, {}},
      {0x2000, "D", "event", 3, {"event:D/3"}},
      {0x2000, "D", "warn", 3, {}},
      {0x2001, "D", "event", 10, {"A.Offline:D", "B.Offline:D", "mdevice.DeviceEvent:D", "event:D/10"}},
      {0x2001, "D", "event", 2, {"A.Offline:D", "B.Offline:D", "event:D/2"}},
      {0x2002, "D", "event", 9, {"A.Online:D", "B.Online:D", "event:D/9"}},
      {0x2002, "E", "event", 10, {"C.Online:E", "mdevice.Event:E", "event:E/10"}},
      {0x2003, "D", "event", 4, {"A.DeviceEvent:D", "B.DeviceEvent:D", "mdevice.DeviceEvent:D", "event:D/4"}},
      {0x2003, "D", "plain", 0, {"A.DeviceEvent:D", "B.DeviceEvent:D"}},
      {0x2004, "D", "plain", 0, {"A.Event:D", "B.Event:D", "mdevice.Event:D"}},
      {0x2005, "D", "event", 1, {"A.DeviceName:D", "B.DeviceName:D", "mdevice.DeviceName:D", "event:D/1", "snapshot:D"}},
      {0x2005, "F", "warn", 1, {"mdevice.DeviceName:F", "snapshot:F"}},
      {0x2006, "E", "event", 1, {"C.WndAudio:E", "mdevice.WndAudio:E", "event:E/1"}},
      {0x2007, "D", "event", 1, {"A.Event2007:D", "B.Event2007:D", "event:D/1"}},
      {0x3000, "D", "event", 1, {"A.Opened:D", "B.Opened:D"}},
      {0x3001, "E", "plain", 0, {"C.Moved:E"}},
      {0x3002, "E", "plain", 0, {"C.Style:E"}},
      {0x3003, "D", "close", 42, {"A.Closed42:D", "B.Closed42:D"}},
      {0x3004, "E", "plain", 0, {"C.Volume:E"}},
      {0x4000, "D", "event", 1, {}},
  };
  std::uint64_t lastAction = 0;
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.kind);
    loaded.plugin.Post(c.code, c.device, c.kind, c.slot);
    EXPECT_EQ(log.Take(), c.steps);
    // A message is one operator action: the windows its walls close on their devices share one bounded wait.
    const auto actions = log.TakeActions();
    for (const std::uint64_t action : actions) {
      EXPECT_NE(action, 0u);
      EXPECT_EQ(action, actions.front());
      EXPECT_NE(action, lastAction) << "in the action of the message before";
    }
    // Codes that reach only the report, such as 0x1000, note no action; the last known id is then
    // kept for the next comparison.
    if (!actions.empty()) lastAction = actions.front();
  }

  // Without a receiver, messages are dropped.
  loaded.manager.SetMsgReceiver(nullptr);
  loaded.plugin.Post(0x2001, "D", "event", 10);
  EXPECT_EQ(log.Take(), Steps{});
}

}  // namespace
