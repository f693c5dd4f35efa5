#pragma once
// Recording stand-ins for the device layer and the signal-path finder. Each fake notes its calls as lines of
// text in its own log and, when given, in one shared trace, so that a test can read the order of a whole
// operation. The fakes keep the state a device would have (switched inputs, open windows), so that a test
// can check that everything an operation switched is released again. A connection is state, as on the
// devices: making one that is made already changes nothing, and one release undoes it.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/type_codes.h"
#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/processor_mgr.h"
#include "wall/signal_param_store.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_clock.h"

// Notes every call as a line of text, in order.
class CallLog {
 public:
  void Add(std::string call) {
    std::lock_guard guard(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> Calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard guard(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

inline std::string CellText(CUBE_CELL cell) { return std::to_string(cell.row) + "," + std::to_string(cell.column); }
inline std::string PortsText(const std::set<std::int32_t>& ports) {
  std::string text;
  for (const std::int32_t port : ports) text += (text.empty() ? "" : ",") + std::to_string(port);
  return text;
}

class Recorder {
 public:
  CallLog log;
  CallLog* trace = nullptr;

 protected:
  void Note(const std::string& call) {
    log.Add(call);
    if (trace) trace->Add(call);
  }
};

// The library: batched commands are queued and run when the batch ends, in the library's fixed order,
// filling their items then. "WinImageStop" always fails, as the library answers it.
class RecordingCubeSdk : public ICubeSDKDll, public Recorder {
 public:
  static constexpr RESULT_PAIR kOk{0, result_module::kUnitLibrary};
  static constexpr RESULT_PAIR kStopAnswer{0x1010, result_module::kUnitLibrary};

  RESULT_PAIR Open() override {
    Note("open");
    return openResult;
  }
  void Uninit() override { Note("uninit"); }
  // "add <wall> <rows>x<columns> sync <row>,<column> units <oid>,<oid>,..."
  RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST& units, const std::string& wallOid, std::int32_t rows,
                          std::int32_t columns, CUBE_CELL sync) override {
    std::string call = "add " + wallOid + " " + std::to_string(rows) + "x" + std::to_string(columns) + " sync " +
                       std::to_string(sync.row) + "," + std::to_string(sync.column) + " units ";
    for (std::size_t i = 0; i < units.size(); ++i) call += (i ? "," : "") + units[i]->oid;
    Note(call);
    return kOk;
  }
  RESULT_PAIR RemoveCubeWall(const std::string& wallOid) override {
    Note("remove " + wallOid);
    return kOk;
  }
  RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) override {
    Note("close-all " + wallOid);
    item.name = "CloseLspWnd";
    openWnds.clear();
    return closeAllResult;
  }
  RESULT_PAIR BeginWallBatch(const std::string& wallOid, bool) override {
    Note("unit-begin");
    if (inBatch) return {0x100e, result_module::kUnitLibrary};
    inBatch = true;
    batchWall = wallOid;
    return kOk;
  }
  RESULT_PAIR EndWallBatch(CUBE_RESULT_MAP&, const std::string&, bool replace) override {
    Note(std::string("unit-end ") + (replace ? "1" : "0"));
    static const std::vector<std::string> kOrder{"WinImageStop", "CloseLspWnd",      "SwitchInner",    "SwitchLoop",
                                                 "SetSignal",    "LoadChannelParam", "SetWndPosition", "WinImageActive"};
    const auto rank = [](const std::string& name) {
      const auto found = std::find(kOrder.begin(), kOrder.end(), name);
      return found == kOrder.end() ? kOrder.size() : static_cast<std::size_t>(found - kOrder.begin());
    };
    std::stable_sort(queued_.begin(), queued_.end(),
                     [&](const Queued& a, const Queued& b) { return rank(a.item->name) < rank(b.item->name); });
    for (Queued& command : queued_) Run(command);
    queued_.clear();
    inBatch = false;
    return kOk;
  }
  void SwitchInner(const std::string&, CUBE_CELL cell, std::int32_t devHandle, std::uint8_t port, std::uint8_t input,
                   RESULT_ITEM& item) override {
    Queue("SwitchInner", CellText(cell) + " port " + std::to_string(port) + " input " + std::to_string(input) +
                             " wnd " + std::to_string(devHandle), item,
          [=, this] { inner.insert(CellText(cell) + ":" + std::to_string(port) + "<" + std::to_string(input)); });
  }
  void SwitchLoop(const std::string&, CUBE_CELL cell, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) override {
    Queue("SwitchLoop", CellText(cell) + " port " + std::to_string(port) + " input " + std::to_string(input), item,
          [=, this] { loops.insert(CellText(cell) + ":" + std::to_string(port) + "<" + std::to_string(input)); });
  }
  void ReleaseInner(const std::string&, CUBE_CELL cell, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) override {
    Queue("ReleaseInner", CellText(cell) + " port " + std::to_string(port) + " input " + std::to_string(input), item,
          [=, this] { Erase(inner, CellText(cell) + ":" + std::to_string(port) + "<" + std::to_string(input)); });
  }
  void ReleaseLoop(const std::string&, CUBE_CELL cell, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) override {
    Queue("ReleaseLoop", CellText(cell) + " port " + std::to_string(port) + " input " + std::to_string(input), item,
          [=, this] { Erase(loops, CellText(cell) + ":" + std::to_string(port) + "<" + std::to_string(input)); });
  }
  void LoadChannelParam(const std::string&, CUBE_CELL cell, std::uint8_t channel, const SIGNAL_PARAM_LIST& data,
                        RESULT_ITEM& item) override {
    Queue("LoadChannelParam", CellText(cell) + " channel " + std::to_string(channel) + " params " +
                                  std::to_string(data.size()), item, [] {});
  }
  void SetSignal(const std::string&, CUBE_CELL cell, std::uint8_t port, std::uint8_t input, bool,
                 const CUBE_SIGNAL_PARAM& param, RESULT_ITEM& item) override {
    Queue("SetSignal", CellText(cell) + " port " + std::to_string(port) + " input " + std::to_string(input) +
                           " kind " + std::to_string(param.unitValue) + " params " + std::to_string(param.channelParams),
          item, [] {});
  }
  RESULT_PAIR SetWndPosition(const std::string&, std::int32_t& devHandle, const CUBE_UNIT_LIST& units,
                             std::int32_t style, std::int32_t, RESULT_ITEM& item, WND_RECT&) override {
    const std::int32_t id = devHandle;
    Queue("SetWndPosition", "wnd " + std::to_string(id) + " units " + std::to_string(units.size()) + " style " +
                                std::to_string(style), item, [=, this] { openWnds.insert(id); });
    return Answer("SetWndPosition");
  }
  // Keeps the port each unit is given, then places the window as SetWndPosition does.
  RESULT_PAIR SetWndPositionOnPorts(const std::string& wallOid, std::int32_t& devHandle, const CUBE_WINDOW_UNIT_LIST& units,
                                    std::int32_t style, std::int32_t unitValue, RESULT_ITEM& item, WND_RECT& rect) override {
    for (const CUBE_WINDOW_UNIT& unit : units) windowPorts[CellText({static_cast<std::uint8_t>(unit.point.y),
                                                                     static_cast<std::uint8_t>(unit.point.x)})] = unit.port;
    return ICubeSDKDll::SetWndPositionOnPorts(wallOid, devHandle, units, style, unitValue, item, rect);
  }
  void CloseLspWnd(const std::string&, std::int32_t devHandle, const CUBE_UNIT_LIST&, RESULT_ITEM& item) override {
    Queue("CloseLspWnd", "wnd " + std::to_string(devHandle), item, [=, this] { openWnds.erase(devHandle); });
  }
  void WinImageSetTop(const std::string&, std::int32_t devHandle, const CUBE_UNIT_LIST&, RESULT_ITEM& item) override {
    Queue("WinImageSetTop", "wnd " + std::to_string(devHandle), item, [] {});
  }
  void WinImageShow(const std::string&, std::int32_t devHandle, const CUBE_UNIT_LIST&, RESULT_ITEM& item) override {
    Queue("WinImageShow", "wnd " + std::to_string(devHandle), item, [] {});
  }
  void WinImageActivate(const std::string&, std::int32_t devHandle, const CUBE_UNIT_LIST&, bool activate,
                        RESULT_ITEM& item) override {
    Queue(activate ? "WinImageActive" : "WinImageStop", "wnd " + std::to_string(devHandle), item, [] {});
  }
  RESULT_PAIR GetCubeResolutionInfo(const std::string& unitName, std::int32_t, CUBE_RESOLUTION_INFO& info) override {
    const auto found = resolution.find(unitName);
    if (found == resolution.end()) return {0x100c, result_module::kUnitLibrary};
    info.kind = found->second;
    return kOk;
  }

  // The answer of an operation (by its name); "WinImageStop" fails unless told otherwise.
  RESULT_PAIR Answer(const std::string& operation) const {
    const auto found = answers.find(operation);
    if (found != answers.end()) return found->second;
    return operation == "WinImageStop" ? kStopAnswer : kOk;
  }

  RESULT_PAIR openResult{0, result_module::kUnitLibrary};
  RESULT_PAIR closeAllResult{0, result_module::kUnitLibrary};
  std::map<std::string, RESULT_PAIR> answers;
  std::map<std::string, std::int32_t> resolution;  // unit name -> resolution kind
  bool inBatch = false;
  std::string batchWall;
  std::set<std::string> inner;  // "<row>,<column>:<port><<input>"
  std::set<std::string> loops;
  std::set<std::int32_t> openWnds;
  std::map<std::string, std::int32_t> windowPorts;  // "<row>,<column>" -> the port the last placement gave

 private:
  struct Queued {
    RESULT_ITEM* item;
    std::function<void()> effect;
  };
  static void Erase(std::set<std::string>& set, const std::string& value) { set.erase(value); }
  void Queue(const std::string& operation, const std::string& arguments, RESULT_ITEM& item, std::function<void()> effect) {
    Note(operation + " " + arguments);
    item.name = operation;
    Queued command{&item, std::move(effect)};
    if (inBatch) {
      queued_.push_back(std::move(command));
    } else {
      Run(command);
    }
  }
  void Run(Queued& command) {
    command.item->result = Answer(command.item->name);
    command.item->targettype = restype::kUnit;
    if (command.item->result.code == 0) command.effect();
  }
  std::vector<Queued> queued_;
};

// The processor manager. Without a plug-in (the default) every window command answers {0x1001, 0x10001}
// and leaves its item alone; with one, items get the answer of their operation.
class RecordingProcessorMgr : public IProcessorMgr, public Recorder {
 public:
  void BeginBatch(RESULT_PAIR&) override { Note("begin"); }
  void EndBatch(RESULT_PAIR&, std::int32_t value, bool flush) override {
    Note("end " + std::to_string(value) + " " + std::to_string(flush));
  }
  void BeginBatchOnPlugins(RESULT_PAIR&) override { Note("plugins-begin"); }
  void EndBatchOnPlugins(RESULT_PAIR&, std::int32_t value, bool flag) override {
    Note("plugins-end " + std::to_string(value) + " " + std::to_string(flag));
  }
  RESULT_PAIR ClearWnds(const std::string& processor, RESULT_ITEM& item) override {
    Note("clear " + processor);
    return Do(processor, "ClearWnds", item, [&] {
      for (auto window = windows.begin(); window != windows.end();) {
        window = window->rfind(processor + " ", 0) == 0 ? windows.erase(window) : std::next(window);
      }
    });
  }
  void UnloadPlugins() override { Note("unload"); }
  RESULT_PAIR OpenWnd(const std::string& output, const WND_RECT& rect, std::int32_t style, std::int32_t devHandle,
                      std::int32_t kind, const PROC_PARAM_MAP& params, RESULT_ITEM& item) override {
    Note("OpenWnd " + output + " wnd " + std::to_string(devHandle) + " rect " + std::to_string(rect.left) + "," +
         std::to_string(rect.top) + "," + std::to_string(rect.width) + "," + std::to_string(rect.height) + " style " +
         std::to_string(style) + " kind " + std::to_string(kind));
    opened.push_back(params);
    return Do(output, "OpenWnd", item, [&] { windows.insert(output + " " + std::to_string(devHandle)); });
  }
  RESULT_PAIR MoveWnd(const std::string& output, const WND_RECT&, std::int32_t, std::int32_t devHandle, std::int32_t,
                      const PROC_PARAM_MAP& params, RESULT_ITEM& item) override {
    Note("MoveWnd " + output + " wnd " + std::to_string(devHandle));
    moved.push_back(params);
    return Do(output, "MoveWnd", item, [] {});
  }
  RESULT_PAIR UpdateWnd(const std::string& output, std::int32_t devHandle, const WND_RECT& rect, std::int32_t style,
                        std::int32_t kind, const PROC_PARAM_MAP& params, RESULT_ITEM& item) override {
    Note("UpdateWnd " + output + " wnd " + std::to_string(devHandle) + " rect " + std::to_string(rect.left) + "," +
         std::to_string(rect.top) + "," + std::to_string(rect.width) + "," + std::to_string(rect.height) + " style " +
         std::to_string(style) + " kind " + std::to_string(kind));
    updated.push_back(params);
    return Do(output, "UpdateWnd", item, [] {});
  }
  RESULT_PAIR GetWndStatus(const std::string& output, const PROC_PARAM_MAP&, RESULT_ITEM& item) override {
    Note("GetWndStatus " + output);
    return Do(output, "GetWndStatus", item, [] {});
  }
  RESULT_PAIR CloseWnd(const std::string& processor, std::int32_t devHandle, RESULT_ITEM& item) override {
    Note("CloseWnd " + processor + " wnd " + std::to_string(devHandle));
    return Do(processor, "CloseWnd", item, [&] { windows.erase(processor + " " + std::to_string(devHandle)); });
  }
  RESULT_PAIR SetWndOption(const std::string& processor, const PROC_PARAM_MAP&, const SIGNAL_PARAM_LIST& stored,
                           RESULT_ITEM& item) override {
    Note("SetWndOption " + processor + " params " + std::to_string(stored.size()));
    return Do(processor, "SetWndOption", item, [] {});
  }
  RESULT_PAIR SendUserMsg(const std::string& output, std::int32_t devHandle, std::int32_t& style, std::int32_t,
                          const PROC_PARAM_MAP&, const SIGNAL_PARAM_LIST& stored, RESULT_ITEM& item) override {
    Note("SendUserMsg " + output + " wnd " + std::to_string(devHandle) + " style " + std::to_string(style) +
         " params " + std::to_string(stored.size()));
    return Do(output, "SendUserMsg", item, [] {});
  }
  RESULT_PAIR SwitchChannel(const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                            RESULT_ITEM& item) override {
    Note("SwitchChannel " + processor + " " + std::to_string(input) + "->" + PortsText(outputs));
    return Do(processor, "SwitchChannel", item, [&] {
      for (const std::int32_t output : outputs) channels.insert(processor + " " + std::to_string(input) + ">" + std::to_string(output));
    });
  }
  RESULT_PAIR SetWndFlag(const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                         RESULT_ITEM& item) override {
    Note("SetWndFlag " + processor + " " + std::to_string(input) + "->" + PortsText(outputs));
    return Do(processor, "SetWndFlag", item, [&] {
      for (const std::int32_t output : outputs) channels.erase(processor + " " + std::to_string(input) + ">" + std::to_string(output));
    });
  }
  RESULT_PAIR SetDeviceValue(const std::string& device, const PROC_PARAM_MAP& values, RESULT_ITEM& item) override {
    std::string call = "SetDeviceValue " + device;
    for (const auto& [key, value] : values) call += " " + key + "=" + value;
    Note(call);
    return Do(device, "SetDeviceValue", item, [] {});
  }
  RESULT_PAIR SetWndsState(const PROC_WND_IDS& windowIds, RESULT_ITEM&) override {
    std::string call = "SetWndsState";
    for (const auto& [processor, ids] : windowIds) call += " " + processor + ":" + PortsText(ids);
    Note(call);
    return {0, result_module::kServer};
  }
  bool GetShowAllWin(const std::string& processor) override {
    Note("GetShowAllWin " + processor);
    return plugin && !unserved.count(processor) && showAll;
  }
  RESULT_PAIR ShowAllWin(const std::string& processor, RESULT_ITEM& item) override {
    Note("ShowAllWin " + processor);
    return Do(processor, "ShowAllWin", item, [] {});
  }
  RESULT_PAIR WinImageSetTop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle, std::int32_t,
                             std::int32_t channel, std::int32_t style) override {
    Note("WinImageSetTop " + display + " wnd " + std::to_string(devHandle) + " channel " + std::to_string(channel) +
         " style " + std::to_string(style));
    return Do(display, "WinImageSetTop", item, [] {});
  }
  RESULT_PAIR WinImageStop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle, std::int32_t,
                           std::int32_t channel, bool activate, std::int32_t style) override {
    Note(std::string(activate ? "WinImageActive " : "WinImageStop ") + display + " wnd " + std::to_string(devHandle) +
         " channel " + std::to_string(channel) + " style " + std::to_string(style));
    return Do(display, activate ? "WinImageActive" : "WinImageStop", item, [] {});
  }

  bool plugin = false;    // a plug-in serves every processor
  std::set<std::string> unserved;  // but these names
  bool showAll = false;   // its option "ShowAllWin"
  std::map<std::string, RESULT_PAIR> answers;  // by operation, with a plug-in
  std::set<std::string> windows;               // "<processor> <device window id>"
  std::set<std::string> channels;              // "<processor> <input>><output>"
  std::vector<PROC_PARAM_MAP> opened;          // the parameters of every OpenWnd
  std::vector<PROC_PARAM_MAP> moved;           // the parameters of every MoveWnd
  std::vector<PROC_PARAM_MAP> updated;         // the parameters of every UpdateWnd

 private:
  template <class Effect>
  RESULT_PAIR Do(const std::string& name, const std::string& operation, RESULT_ITEM& item, Effect effect) {
    if (!plugin || unserved.count(name)) return kNoProcessorPlugin;
    const auto found = answers.find(operation);
    item.result = found == answers.end() ? RESULT_PAIR{0, result_module::kServer} : found->second;
    if (item.result.code == 0) effect();
    return item.result;
  }
};

// Matrices and decollators: each device answers with its delay; the state is what is switched.
class RecordingControllers : public IDeviceControllerMgr, public Recorder {
 public:
  std::int32_t Switch(const DEVICE_SWITCH_MAP& requests) override {
    std::int32_t longest = 0;
    for (const auto& [device, inputs] : requests) {
      for (const auto& [input, outputs] : inputs) {
        Note("switch " + device + " " + std::to_string(input) + "->" + PortsText(outputs));
        for (const std::int32_t output : outputs) switched.insert(device + " " + std::to_string(input) + ">" + std::to_string(output));
        const auto inputDelay = inputDelays.find(device + " " + std::to_string(input));
        if (inputDelay != inputDelays.end()) longest = std::max(longest, inputDelay->second);
      }
      const auto delay = delays.find(device);
      if (delay != delays.end()) longest = std::max(longest, delay->second);
    }
    return longest;
  }
  void Release(const DEVICE_SWITCH_MAP& requests) override {
    for (const auto& [device, inputs] : requests) {
      for (const auto& [input, outputs] : inputs) {
        Note("release " + device + " " + std::to_string(input) + "->" + PortsText(outputs));
        for (const std::int32_t output : outputs) switched.erase(device + " " + std::to_string(input) + ">" + std::to_string(output));
      }
    }
  }
  // Each device it is told of, with how many switches and releases had been asked before.
  void Reach(const DEVICE_SWITCH_MAP& requests) override {
    for (const auto& [device, inputs] : requests) reached.emplace_back(device, log.Calls().size());
  }
  std::map<std::string, std::int32_t> delays;       // by device
  std::map<std::string, std::int32_t> inputDelays;  // by "<device> <input>", when longer
  std::set<std::string> switched;
  std::vector<std::pair<std::string, std::size_t>> reached;
  // Forgets the switches, releases and devices told of so far.
  void ClearCalls() {
    log.Clear();
    reached.clear();
  }
  // The devices switched or released since then that were not told of before the first switch or release.
  std::set<std::string> NotReachedFirst() const {
    std::set<std::string> first, late;
    for (const auto& [device, before] : reached) {
      if (before == 0) first.insert(device);
    }
    for (const std::string& call : log.Calls()) {
      const std::size_t from = call.find(' ') + 1;
      const std::string device = call.substr(from, call.find(' ', from) - from);
      if (!first.count(device)) late.insert(device);
    }
    return late;
  }
};
using NoControllers = RecordingControllers;

// A finder that finds nothing (its searches answer "no route"); its lock may be taken again.
class FakeFinder : public ISPathFinder {
 public:
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  bool IsEnabled() const override { return enabled; }
  RESULT_PAIR FindRoutes(const SPATH_TARGET_LIST&, SPATH_ROAD_LIST&, const std::set<std::string>&, bool) override {
    return {0x1003, result_module::kSignalPath};
  }
  RESULT_PAIR FindInnerRoutes(const SPATH_TARGET_LIST&, SPATH_ROAD_LIST&, const std::map<std::string, std::int32_t>&,
                              bool) override {
    return {0x1003, result_module::kSignalPath};
  }

  bool enabled = true;

 private:
  std::recursive_mutex mutex_;
};

// Counts, per hop, how often it is occupied: occupying adds one use, freeing takes one away.
class CountingRoutes : public ISPathVistor {
 public:
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST& roads, SPATH_OWNER_VIEW*, bool release) override {
    std::lock_guard guard(mutex);
    for (const SPATH_ROAD& road : roads) {
      for (const SPATH_ROUTING& hop : road.routing) uses[hop.oid] += release ? -1 : 1;
    }
    return {0, result_module::kSignalPath};
  }
  int Uses(const std::string& hop) {
    std::lock_guard guard(mutex);
    return uses[hop];
  }

  std::mutex mutex;
  std::map<std::string, int> uses;
};

// A path graph in miniature: the roads it knows, per source and destination device (and inner roads, per
// source and device input), and the use count of every hop's connection. A road is found only when none of
// its outputs is used by another input. Occupying and releasing call back into the owner's view as the
// device descriptions do: matrix and decollator pairs into slot 0 when the connection's use count becomes 1
// (or 0), processor channels and audio outputs into slot 1, unit inner pairs into 3, loops into 4, unit
// window channels into 5, and processor and decollator ports into the port map of slot 7. The graph keeps
// the connections recorded as made (occupied with an owner) and not yet recorded as given up (released with
// an owner).
class ScriptedRoutes : public ISPathFinder, public ISPathVistor {
 public:
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  bool IsEnabled() const override { return enabled; }

  void AddRoad(const std::string& source, const std::string& destination, const SPATH_ROAD& road) {
    known[{source, destination}].push_back(road);
  }

  RESULT_PAIR FindRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out, const std::set<std::string>& destinations,
                         bool) override {
    ++searches;
    return Find(targets, destinations, out, [&](const SPATH_ROUTE_TARGET& target, const std::string& destination) {
      const auto roads = known.find({target.oid, destination});
      return roads == known.end() ? nullptr : &roads->second;
    });
  }
  // A road from the source that ends on the device's input, in front of the device.
  void AddInnerRoad(const std::string& source, const std::string& device, std::int32_t input, const SPATH_ROAD& road) {
    knownInner[{source, device, input}].push_back(road);
  }
  RESULT_PAIR FindInnerRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out,
                              const std::map<std::string, std::int32_t>& deviceChannels, bool) override {
    ++innerSearches;
    return Find(targets, deviceChannels, out, [&](const SPATH_ROUTE_TARGET& target, const auto& channel) {
      const auto roads = knownInner.find({target.oid, channel.first, channel.second});
      return roads == knownInner.end() ? nullptr : &roads->second;
    });
  }

  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST& roads, SPATH_OWNER_VIEW* owner, bool release) override {
    for (const SPATH_ROAD& road : roads) {
      for (const SPATH_ROUTING& hop : road.routing) Use(hop, owner, release);
    }
    return {0, result_module::kSignalPath};
  }

  // A trace of a device input gives the roads the test set for it.
  void TraceRouteAtPort(const std::string& device, std::int32_t port, SPATH_ROAD_LIST& out) override {
    const auto found = traces.find({device, port});
    if (found != traces.end()) out.insert(out.end(), found->second.begin(), found->second.end());
  }
  std::map<std::pair<std::string, std::int32_t>, SPATH_ROAD_LIST> traces;

  // Accepts a name for a device when the pair is listed.
  RESULT_PAIR CheckRuleName(const std::string& device, const std::string& name) override {
    return rules.count({device, name}) ? RESULT_PAIR{0, result_module::kServer} : RESULT_PAIR{0x3007, result_module::kServer};
  }
  std::set<std::pair<std::string, std::string>> rules;

  // Every use count is back at 0 and every connection recorded as made is recorded as given up.
  bool AllFree() const {
    for (const auto& [key, count] : uses) {
      if (count != 0) return false;
    }
    return made.empty();
  }
  int Uses(const std::string& device, std::int32_t inport, std::int32_t outport) const {
    const auto found = uses.find({device, inport, outport});
    return found == uses.end() ? 0 : found->second;
  }

  bool enabled = true;
  int searches = 0;
  int innerSearches = 0;
  std::map<std::pair<std::string, std::string>, SPATH_ROAD_LIST> known;
  std::map<std::tuple<std::string, std::string, std::int32_t>, SPATH_ROAD_LIST> knownInner;
  std::map<std::tuple<std::string, std::int32_t, std::int32_t>, int> uses;
  // {slot, device, input, output} (output -1 for a port) made and not given up.
  std::set<std::tuple<int, std::string, std::int32_t, std::int32_t>> made;

 private:
  // Every target's known roads to every destination, all free; else nothing.
  template <class Destinations, class Lookup>
  RESULT_PAIR Find(const SPATH_TARGET_LIST& targets, const Destinations& destinations, SPATH_ROAD_LIST& out,
                   Lookup lookup) const {
    if (targets.empty()) return {0x1004, result_module::kSignalPath};
    SPATH_ROAD_LIST found;
    for (const SPATH_ROUTE_TARGET& target : targets) {
      for (const auto& destination : destinations) {
        const SPATH_ROAD_LIST* roads = lookup(target, destination);
        if (!roads) return {0x1003, result_module::kSignalPath};
        for (const SPATH_ROAD& road : *roads) {
          if (!IsFree(road)) return {0x1003, result_module::kSignalPath};
          found.push_back(road);
        }
      }
    }
    out.insert(out.end(), found.begin(), found.end());
    return {0, result_module::kSignalPath};
  }
  bool IsFree(const SPATH_ROAD& road) const {
    for (const SPATH_ROUTING& hop : road.routing) {
      const auto inputs = outputUses_.find({hop.oid, hop.outport});
      if (inputs == outputUses_.end()) continue;
      for (const auto& [input, count] : inputs->second) {
        if (count > 0 && input != hop.inport) return false;
      }
    }
    return true;
  }
  void Track(int slot, const std::string& device, std::int32_t input, std::int32_t output, bool release) {
    if (release) {
      made.erase({slot, device, input, output});
    } else {
      made.insert({slot, device, input, output});
    }
  }
  void Record(SPATH_OWNER_VIEW* owner, int slot, const std::string& device, const SPATH_ROUTING& hop, bool release) {
    if (!owner) return;
    if (DEVICE_SWITCH_MAP* map = owner->Map(slot)) (*map)[device][hop.inport].insert(hop.outport);
    Track(slot, device, hop.inport, hop.outport, release);
  }
  void RecordPort(SPATH_OWNER_VIEW* owner, const SPATH_ROUTING& hop, bool release) {
    if (!owner || !owner->ports) return;
    if (!*owner->ports) *owner->ports = std::make_shared<DEVICE_PORT_MAP>();
    (**owner->ports)[hop.oid].insert(static_cast<std::uint16_t>(hop.inport));
    Track(SPATH_OWNER_VIEW::kPortSlot, hop.oid, hop.inport, -1, release);
  }
  void Use(const SPATH_ROUTING& hop, SPATH_OWNER_VIEW* owner, bool release) {
    int& count = uses[{hop.oid, hop.inport, hop.outport}];
    count += release ? -1 : 1;
    outputUses_[{hop.oid, hop.outport}][hop.inport] = count;
    const bool edge = release ? count == 0 : count == 1;
    if (hop.oid.find("Audio|") != std::string::npos) {
      const auto bar = hop.oid.find('|');
      Record(owner, SPATH_OWNER_VIEW::kProcessorSlot, hop.oid.substr(bar + 1), hop, release);
      return;
    }
    switch (hop.type) {
      case restype::kMatrix:
      case restype::kDvs:
        if (edge) Record(owner, SPATH_OWNER_VIEW::kMatrixSlot, hop.oid, hop, release);
        break;
      case restype::kNDecollator:
        if (edge) Record(owner, SPATH_OWNER_VIEW::kMatrixSlot, hop.oid, hop, release);
        RecordPort(owner, hop, release);
        break;
      case restype::kProcessor:
        Record(owner, SPATH_OWNER_VIEW::kProcessorSlot, hop.oid, hop, release);
        RecordPort(owner, hop, release);
        break;
      case restype::kBhProcDistributor:
      case restype::kBhProcNDecollator:
        RecordPort(owner, hop, release);
        break;
      case restype::kUnitInterface:
        Record(owner, SPATH_OWNER_VIEW::kInnerSlot, hop.oid, hop, release);
        break;
      case restype::kUnitLoop:
        Record(owner, SPATH_OWNER_VIEW::kLoopSlot, hop.oid, hop, release);
        break;
      case restype::kUnitWnd:
        Record(owner, SPATH_OWNER_VIEW::kWndChannelSlot, hop.oid, hop, release);
        break;
      default:
        break;
    }
  }

  std::recursive_mutex mutex_;
  // The use counts again, by device output and input, for the search.
  std::map<std::pair<std::string, std::int32_t>, std::map<std::int32_t, int>> outputUses_;
};

// Stored signal parameters by key device and channel, in one file that every source uses.
class FakeSignalParams : public ISignalParamStore {
 public:
  bool GetSignalParams(const std::string& source, const SIGNAL_PARAM_KEY& key, std::string& paramFile,
                       SIGNAL_PARAM_LIST& out) override {
    ++queries;
    lastSource = source;
    if (paramFile.empty()) paramFile = "fake";
    const auto found = stored.find({key.deviceid, key.channel});
    if (found != stored.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    return true;
  }
  std::map<std::pair<std::string, std::int32_t>, SIGNAL_PARAM_LIST> stored;
  int queries = 0;
  std::string lastSource;
};

// Pauses are noted, never waited for.
class RecordingClock : public IWallClock, public Recorder {
 public:
  void Sleep(std::int32_t ms) override {
    Note("sleep " + std::to_string(ms));
    slept.push_back(ms);
  }
  std::vector<std::int32_t> slept;
};
