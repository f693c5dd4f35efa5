#pragma once
// Fakes of the services the views use, and records and messages to drive them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "core/window_records.h"
#include "gui/view_services.h"
#include "platform/device_action.h"
#include "server/messages.h"

namespace gui_test {

// The application, on the offscreen platform, drawing with the CJK font.
inline QApplication& App() {
  // Built on the first call and shared by the later ones, since Qt allows one application object
  // per process. It is not deleted, so tests may hold references to it up to exit.
  static QApplication* app = [] {
    // Must come before the constructor, which picks the platform plugin. The last argument 0 keeps
    // a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    auto* application = new QApplication(argc, argv);
    const int id = QFontDatabase::addApplicationFont(ZEMB_CJK_FONT);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // A font that fails to load yields no families, and the default font then stays in use.
    if (!families.isEmpty()) {
      QFont font(families.front());
      // Pixels, not points, so that the text size does not depend on the screen's resolution.
      font.setPixelSize(12);
      QApplication::setFont(font);
    }
    return application;
  }();
  return *app;
}

// A bound for a shown window to become active (at once on the offscreen platform), generous for a busy
// machine: QTest's own default is five seconds.
inline constexpr int kActivationBoundMs = 120000;

// Runs the event loop until done() or a generous bound, so that a fault fails instead of hanging.
template <typename Done>
bool ProcessEventsUntil(Done done) {
  // The steady clock keeps the bound right when the system time is changed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // done() is tested before the clock, so a condition met in the last pass still counts as
  // success. processEvents returns once nothing is pending, at the latest after about 10 ms, so
  // the loop polls and does not sleep.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
inline void ProcessPendingEvents() {
  // Several passes, because handling one event may queue another. This does not wait for work on
  // other threads; ProcessEventsUntil does.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The default of MakeWall and of the message builders, so that they refer to the same wall.
inline const char* kWallOid = "ZEMB_VWALL.w1";

// A wall of rows x columns units of 1920 x 1080, one unit record per cell.
inline std::shared_ptr<WALL_RESOURCE> MakeWall(int rows, int columns, const std::string& oid = kWallOid) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  wall->oid = oid;
  wall->type = restype::kWall;
  wall->name = "wall";
  wall->row = rows;
  wall->column = columns;
  wall->unitwidth = 1920;
  wall->unitheight = 1080;
  // The totals must agree with the unit size and the grid: 2 rows by 3 columns give 5760 x 2160.
  wall->wallwidth = 1920 * columns;
  wall->wallheight = 1080 * rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // The name has the row first but the grid point has the column first: row 1, column 0 is
      // "ZEMB_UNIT.u1-0" at {0, 1}. Units are stored row by row.
      wall->lsp.push_back({"ZEMB_UNIT.u" + std::to_string(r) + "-" + std::to_string(c), GRID_POINT{c, r}});
    }
  }
  return wall;
}

inline std::shared_ptr<SIGNAL_RESOURCE> MakeSignal(const std::string& oid, const std::string& name,
                                                   std::int32_t output = sigtype::kHdmi) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = oid;
  signal->type = restype::kSignal;
  signal->name = name;
  signal->output = output;
  return signal;
}

inline std::shared_ptr<LORQ_WINDOW> MakeWindow(std::int32_t id, WND_RECT rect, std::int32_t kind = wndtype::kLsp,
                                               const std::string& signalOid = "") {
  auto window = std::make_shared<LORQ_WINDOW>();
  window->handle = id;
  window->type = kind;
  window->wndrect = rect;
  // Without an OID the window has no source road at all. With one, it refers to the signal by OID
  // and type only; nothing checks that such a signal exists.
  if (!signalOid.empty()) {
    SPATH_ROAD road;
    road.src.oid = signalOid;
    road.src.type = restype::kSignal;
    window->spathroad.push_back(road);
  }
  return window;
}

// The message shares the window record with the caller if the caller kept a pointer, so a later
// change to the record shows in the message too.
inline VMSG_PTR OpenMsg(std::shared_ptr<LORQ_WINDOW> window, const std::string& wall = kWallOid) {
  auto message = std::make_unique<MSG_OPEN_WND>();
  message->code = msgcode::MESSAGE_OPEN_WINDOW;
  message->wall = wall;
  message->window = std::move(window);
  return message;
}
inline VMSG_PTR ReplacedMsg(std::shared_ptr<LORQ_WINDOW> window, const std::string& wall = kWallOid) {
  auto message = std::make_unique<MSG_REPLACED_WND>();
  message->code = msgcode::MESSAGE_REPLACED_WINDOW;
  message->wall = wall;
  message->window = std::move(window);
  return message;
}
// Carries just the handle and the new rectangle, not a window record, so the receiver must already
// know the window.
inline VMSG_PTR MoveMsg(std::int32_t id, WND_RECT rect, const std::string& wall = kWallOid) {
  auto message = std::make_unique<MSG_MOVE_WND>();
  message->code = msgcode::MESSAGE_MOVE_WINDOW;
  message->wall = wall;
  message->handle = id;
  message->wndrect = rect;
  return message;
}
inline VMSG_PTR CloseMsg(std::int32_t id, const std::string& wall = kWallOid) {
  auto message = std::make_unique<MSG_CLOSE_WND>();
  message->code = msgcode::MESSAGE_CLOSE_WINDOW;
  message->wall = wall;
  message->handle = id;
  return message;
}
inline VMSG_PTR ClearMsg(std::set<std::int32_t> kinds, const std::string& wall = kWallOid) {
  auto message = std::make_unique<MSG_CLEAR_WND>();
  message->code = msgcode::MESSAGE_CLEAR_WINDOW;
  message->wall = wall;
  message->kinds = std::move(kinds);
  return message;
}

// One engine call as the fake received it.
struct WALL_CALL {
  // Tells which list holds the arguments: "open" fills opens, "replace" replaces, "move" moves and
  // "close" ids. The others stay empty, and "clear" fills none.
  std::string op;  // "open", "replace", "move", "close", "clear"
  std::string wall;
  std::vector<INNER_CREATE_WND_PARAM> opens;
  std::vector<REPLACE_WND_PARAM> replaces;
  std::vector<WND_MOVE_TARGET> moves;
  WND_ID_LIST ids;
};

// Records the calls and keeps no windows. A wall is known when its OID is a key in engines; a call
// for another wall returns false, adds no record and uses up no status.
class FakeWalls : public IWallService {
 public:
  std::map<std::string, std::shared_ptr<const WALL_RESOURCE>> engines;
  std::vector<WALL_CALL> calls;
  // The first result's status code of the next opens, replaces and moves; 0 once used up.
  std::deque<std::uint32_t> statuses;
  // When false, a move is answered with a status but no window record.
  bool moveCarriesWindow = true;
  // Set even if the wall is unknown, because the check comes before the lookup, and not reset by
  // the fake.
  bool emptyCloseSeen = false;

  std::shared_ptr<const WALL_RESOURCE> GetWallRecord(const std::string& wallOid) override {
    const auto found = engines.find(wallOid);
    return found == engines.end() ? nullptr : found->second;
  }
  bool OpenWnds(const std::string& wallOid, std::vector<INNER_CREATE_WND_PARAM>& requests,
                WND_RESULT_LIST& results) override {
    if (!Known(wallOid)) return false;
    // Stores a copy, so later changes to the caller's vector do not alter the record.
    calls.push_back({"open", wallOid, requests, {}, {}, {}});
    // One result is added however many requests came in; a test that opens several windows gets a
    // status for the first alone.
    Answer(results, false);
    return true;
  }
  bool OpenWndsFromParams(const std::string& wallOid, std::vector<REPLACE_WND_PARAM>& requests,
                          WND_RESULT_LIST& results) override {
    if (!Known(wallOid)) return false;
    calls.push_back({"replace", wallOid, {}, requests, {}, {}});
    Answer(results, false);
    return true;
  }
  bool MoveWnds(const std::string& wallOid, std::vector<WND_MOVE_TARGET>& targets, WND_RESULT_LIST& results) override {
    if (!Known(wallOid)) return false;
    calls.push_back({"move", wallOid, {}, {}, targets, {}});
    Answer(results, moveCarriesWindow);
    return true;
  }
  // Closing and clearing add no result and leave the queued statuses to the next open, replace or
  // move.
  bool CloseWndsById(const std::string& wallOid, const WND_ID_LIST& ids, WND_RESULT_LIST&) override {
    if (ids.empty()) emptyCloseSeen = true;
    if (!Known(wallOid)) return false;
    calls.push_back({"close", wallOid, {}, {}, {}, ids});
    return true;
  }
  bool ClearWnds(const std::string& wallOid, WND_RESULT_LIST&) override {
    if (!Known(wallOid)) return false;
    calls.push_back({"clear", wallOid, {}, {}, {}, {}});
    return true;
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const WALL_CALL& call : calls) ops.push_back(call.op);
    return ops;
  }

 private:
  bool Known(const std::string& wallOid) const { return engines.count(wallOid) != 0; }
  void Answer(WND_RESULT_LIST& results, bool withWindow) {
    WND_OPRESULT_WINDOW_STATUSTREE result;
    result.status = {0, result_module::kServer};
    // Each answered call takes one code. With statuses {5, 0} the first call reports 5 and the
    // second 0; the third finds the queue empty and also reports 0.
    if (!statuses.empty()) {
      result.status.code = statuses.front();
      statuses.pop_front();
    }
    // A default record, not the moved window: its presence is what counts, not its values.
    if (withWindow) result.window = std::make_shared<LORQ_BASE_WINDOW>();
    results.push_back(result);
  }
};

// A store in memory: records by OID, each filed in a group. Changes are recorded and, when a poster is
// set, answered with the resource messages the real manager posts.
class FakeResources : public IResourceService {
 public:
  std::map<std::string, LORQ_RESOURCE_PTR> records;  // by OID
  std::map<std::string, std::string> groupOf;        // record OID -> group OID
  // Kept apart from records: enumerating walls reads this list, while GetResource searches
  // records. A wall that must be found both ways has to be put in both.
  LORQ_RESOURCE_LIST walls;
  // Counts GetResource calls, including those that find nothing.
  int lookups = 0;
  std::vector<std::string> groupQueries;  // the groups asked for, in order
  std::vector<LORQ_RESOURCE_LIST> addCalls, deleteCalls;
  std::vector<LORQ_RESOURCE_PTR> modifyCalls;
  std::function<void(VMSG_PTR)> post;  // where the change messages go; none when unset
  // Per-call outcome of adds: the OIDs that fail to store; and the code of modifies and deletes.
  std::set<std::string> failingOids, failingNames;
  std::uint32_t changeCode = 0;

  // Fills the store quietly: no call is noted and no message posted. An OID already present is
  // replaced and filed in the new group.
  void Add(const LORQ_RESOURCE_PTR& record, const std::string& group = "") {
    records[record->oid] = record;
    groupOf[record->oid] = group;
  }
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) override {
    ++lookups;
    const auto found = records.find(oid);
    // A record of another type under the same OID counts as not found.
    return found != records.end() && found->second->type == type ? found->second : nullptr;
  }
  LORQ_RESOURCE_LIST EnumAllResources(std::int32_t type) override {
    if (type == restype::kWall) return walls;
    LORQ_RESOURCE_LIST all;
    // The map is sorted by OID, so the result is in OID order, not in the order of adding.
    for (const auto& [oid, record] : records) {
      if (record->type == type) all.push_back(record);
    }
    return all;
  }
  RESULT_PAIR EnumResourcesByGroup(const std::string& groupOid, LORQ_RESOURCE_LIST& members,
                                   LORQ_RESOURCE_LIST& groups) override {
    // Noted before the search, so questions about unknown or empty groups are listed too.
    groupQueries.push_back(groupOid);
    for (const auto& [oid, record] : records) {
      // Direct members only; nested groups are returned but not entered. A record put straight
      // into records has no group yet, and this lookup files it under the empty name.
      if (groupOf[oid] != groupOid) continue;
      (record->type == restype::kGroup ? groups : members).push_back(record);
    }
    return {0, result_module::kServer};
  }
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& list,
                           RESOURCE_OPRESULT_LIST& results) override {
    addCalls.push_back(list);
    for (const LORQ_RESOURCE_PTR& record : list) {
      const bool fails = failingOids.count(record->oid) != 0 || failingNames.count(record->name) != 0;
      // Each record gets its own result, and a failing one does not stop the rest. With the second
      // of three failing, the first and third are stored and posted.
      results.push_back({{fails ? 0x2006u : 0u, result_module::kServer}, record});
      if (fails) continue;
      Add(record, groupOid);
      Post(msgcode::MESSAGE_ADD_RESOURCE, record, groupOid);
    }
    return SummarizeResults(results);
  }
  RESULT_PAIR ModifyResource(const LORQ_RESOURCE_PTR& record) override {
    // Noted before changeCode is looked at, so refused changes are listed as well.
    modifyCalls.push_back(record);
    if (changeCode != 0) return {changeCode, result_module::kServer};
    // Keeps the caller's pointer, not a copy. An OID not yet stored is added.
    records[record->oid] = record;
    Post(msgcode::MESSAGE_MODIFY_RESOURCE, record, groupOf[record->oid]);
    return {0, result_module::kServer};
  }
  RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& list, RESOURCE_OPRESULT_LIST& results) override {
    deleteCalls.push_back(list);
    for (const LORQ_RESOURCE_PTR& record : list) {
      results.push_back({{changeCode, result_module::kServer}, record});
      if (changeCode != 0) continue;
      // Copied before the erase below, because the message still has to name the group the record
      // was in.
      const std::string group = groupOf[record->oid];
      records.erase(record->oid);
      groupOf.erase(record->oid);
      Post(msgcode::MESSAGE_DELETE_RESOURCE, record, group);
    }
    return SummarizeResults(results);
  }

 private:
  // Called after the store has changed, so a receiver that reads back sees the new state. The
  // callback runs inside the add, modify or delete call, before that returns.
  void Post(std::int32_t code, const LORQ_RESOURCE_PTR& record, const std::string& group) {
    if (!post) return;
    // Deletes use their own message class, so a receiver may tell them by type as well as by code.
    std::unique_ptr<MSG_RESOURCE> message(code == msgcode::MESSAGE_DELETE_RESOURCE ? new MSG_RESOURCE_DELETE
                                                                                   : new MSG_RESOURCE);
    message->code = code;
    message->resource = record;
    message->group = group;
    post(std::move(message));
  }
};

struct UNIT_CALL {
  std::string wall, unit;
  CUBE_TEXT_PAIR_LIST options;
  // Lets a test compare wall, unit and options in a single EXPECT_EQ.
  friend bool operator==(const UNIT_CALL&, const UNIT_CALL&) = default;
};

class FakeUnits : public IUnitLibrary {
 public:
  // Only reported through IsOfflineDebug; SetUnitOptions records calls either way.
  bool offline = false;
  std::vector<UNIT_CALL> calls;
  // The operator action (platform/device_action.h) each call ran in, 0 outside any.
  std::vector<std::uint64_t> actions;
  std::vector<std::string>* log = nullptr;  // shared with a sleeper, when set

  RESULT_PAIR SetUnitOptions(const std::string& wall, const std::string& unit, const CUBE_TEXT_PAIR_LIST& options,
                             RESULT_LIST&) override {
    calls.push_back({wall, unit, options});
    const platform::DeviceAction* action = platform::DeviceAction::Current();
    // Gets one entry for each entry in calls, so the same index refers to the same call.
    actions.push_back(action ? action->Id() : 0);
    if (log) {
      // Unit "u1" with option A set to 1 is logged as "send u1 A=1".
      std::string entry = "send " + unit;
      for (const auto& [key, value] : options) entry += " " + key + "=" + value;
      log->push_back(entry);
    }
    return {0, result_module::kUnitLibrary};
  }
  bool IsOfflineDebug() override { return offline; }
};

class FakeNotifier : public INotifier {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> debug;
  std::function<void(const std::string&)> onMessage;  // runs while the box would be up
  std::vector<std::string> questions;
  bool answer = true;  // what the operator answers every question

  void ShowMessage(QWidget*, const std::string& text) override {
    messages.push_back(text);
    // Runs before ShowMessage returns, so a test can change things while the caller is still
    // waiting on its box.
    if (onMessage) onMessage(text);
  }
  bool Confirm(QWidget*, const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void DebugOutput(const std::string& text) override { debug.push_back(text); }
};

class FakeSignalSource : public ISelectedSignalSource {
 public:
  // Null until a test sets it, which stands for no selection.
  LORQ_RESOURCE_PTR signal;
  LORQ_RESOURCE_PTR SelectedSignal() override { return signal; }
};

class FakeSleeper : public ISleeper {
 public:
  // Must be set before the first SleepMs, which writes to it without a check. No time passes; the
  // pause is only logged.
  std::vector<std::string>* log = nullptr;
  void SleepMs(std::uint32_t milliseconds) override { log->push_back("pause " + std::to_string(milliseconds)); }
};

// Drops the alpha byte, so that the value compares equal to one from Rgb().
inline QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }
// Each part must lie in 0 to 255, or it spills into its neighbour: 255, 128, 0 gives 0xff8000.
inline QRgb Rgb(int r, int g, int b) { return static_cast<QRgb>((r << 16) | (g << 8) | b); }

}  // namespace gui_test
