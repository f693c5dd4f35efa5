#pragma once
// A 2 x 2 wall of display units and a processor wall over recording devices and a scripted route graph:
// unit windows are fed from one matrix, processor windows from signals straight into the processor.
#include <random>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/user_records.h"
#include "wall/unit_port.h"
#include "wall/wall_codes.h"
#include "wall_fixture.h"

class OpenCloseTest : public WallFixture {
 protected:
  static constexpr const char* kMatrix = "ZEMB_MATRIX.m";

  OpenCloseTest() {
    services.finder = &graph;
    services.routes = &graph;
    for (Recorder* recorder : std::initializer_list<Recorder*>{&cubeSdk, &processors, &controllers, &clock}) {
      recorder->trace = &trace;
    }
  }

  // The engines go before the graph and the recorders they use.
  ~OpenCloseTest() override { manager.reset(); }

  static std::string Signal(int n) { return "ZEMB_SIGNAL.cam" + std::to_string(n); }
  static std::string Unit(int row, int column, const std::string& wall = "w") {
    return "ZEMB_CUBE." + wall + "-" + std::to_string(row) + "-" + std::to_string(column);
  }

  void PutSignal(int n, std::int32_t output = sigtype::kHdmi, const std::string& model = "") {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = Signal(n);
    signal->name = "cam" + std::to_string(n);
    signal->type = restype::kSignal;
    signal->output = output;
    signal->model = model;
    Fake().Put(signal);
  }

  // The unit wall, with roads from signals 1..5 through the matrix to every unit: signal n enters the
  // matrix on input n; unit (r, c) hangs on output 10 r + c + 1 and shows it on its input 1. Signals 1..4
  // also reach the units' inputs in front of them (the inner roads that re-route a window); 5 does not.
  std::shared_ptr<CWall> UnitWall() {
    auto record = MakeWallRecord("w", 2, 2);
    FillWithUnits(*record);
    for (int n = 1; n <= 5; ++n) {
      PutSignal(n);
      for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
          SPATH_ROAD road = UnitRoad(n, row, column);
          graph.AddRoad(Signal(n), Unit(row, column), road);
          if (n == 5) continue;
          const SPATH_ROUTING input = road.routing.back();
          road.routing.pop_back();
          road.dest = {input.oid, input.type, input.inport, input.inportoutput, ""};
          graph.AddInnerRoad(Signal(n), input.oid, input.inport, road);
        }
      }
    }
    return AddWall(record);
  }
  static SPATH_ROAD UnitRoad(int signal, int row, int column, const std::string& wall = "w",
                             const std::string& matrix = kMatrix) {
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, sigtype::kHdmi, ""};
    const auto r = static_cast<std::uint8_t>(row), c = static_cast<std::uint8_t>(column);
    road.routing.push_back(
        {matrix, restype::kMatrix, signal, sigtype::kHdmi, 10 * row + column + 1, sigtype::kHdmi, ""});
    road.routing.push_back({"IN|" + Unit(row, column, wall), restype::kUnitInterface, UNIT_PORT::Pack(r, c, 1),
                            sigtype::kHdmi, UNIT_PORT::Pack(r, c, 1), sigtype::kHdmi, ""});
    road.dest = {"WND|" + Unit(row, column, wall), restype::kUnitWnd, UNIT_PORT::Pack(r, c, 1), sigtype::kHdmi, ""};
    return road;
  }
  // A second unit wall, "v", fed by a matrix of its own: signals 1..5 (put by UnitWall) reach its units as they
  // reach those of UnitWall, through that matrix.
  static constexpr const char* kOtherMatrix = "ZEMB_MATRIX.n";
  std::shared_ptr<CWall> OtherUnitWall() {
    auto record = MakeWallRecord("v", 2, 2);
    FillWithUnits(*record);
    for (int n = 1; n <= 5; ++n) {
      for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
          graph.AddRoad(Signal(n), Unit(row, column, "v"), UnitRoad(n, row, column, "v", kOtherMatrix));
        }
      }
    }
    return AddWall(record);
  }
  static INNER_CREATE_WND_PARAM Request(int signal, std::int32_t kind, WND_RECT rect, std::int32_t index = 0) {
    INNER_CREATE_WND_PARAM request;
    request.index = index;
    request.type = kind;
    request.wndrect = rect;
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, 0, ""};
    request.spathroad.push_back(road);
    return request;
  }
  static INNER_CREATE_WND_PARAM UnitRequest(int signal, int row, int column, std::int32_t index = 0) {
    return Request(signal, wndtype::kLsp, {column * 100, row * 100, 100, 100}, index);
  }

  // The processor wall "p": one "Morvane Rasmo" processor over 2 x 2 cells; signals 11.. enter it directly
  // on inputs 1.. as IP video and leave it on the output of the same number.
  std::shared_ptr<CWall> ProcessorWall(int signals = 5) {
    auto record = MakeWallRecord("p", 2, 2);
    auto processor = MakeProcessor("P", "Morvane Rasmo", 2, 2);
    processorOid = processor->oid;
    WALL_PRO_ITEM item{processor->oid, {0, 0}, {1, 1}, {}};
    Fake().Put(processor);
    record->pro.push_back(item);
    for (int n = 11; n < 11 + signals; ++n) {
      PutSignal(n, sigtype::kIpVideo);
      SPATH_ROAD road;
      road.src = {Signal(n), restype::kSignal, -1, sigtype::kIpVideo, ""};
      road.routing.push_back({processor->oid, restype::kProcessor, n - 10, sigtype::kIpVideo, n - 10, sigtype::kIpVideo, ""});
      road.dest = {processor->oid, restype::kProcessor, n - 10, sigtype::kIpVideo, ""};
      graph.AddRoad(Signal(n), processor->oid, road);
    }
    return AddWall(record);
  }

  // ---- a processor shown per display ----
  static constexpr const char* kZav = "ZEMB_PROCESSOR.Z";
  static constexpr const char* kYav = "ZEMB_PROCESSOR.Y";

  // A wall of one row over the "Morvane Zav5000" processor Z, whose two displays each feed one cell: signal 31
  // reaches display 0 through the processor's input 1 and output 1, signal 32 display 1 through input 2 and
  // output 2; from the processor's input 1, display 1 is reached through output 2. With withY, a third cell
  // is fed by the display of a second processor of the model, Y, which Z's output 3 feeds: signal 31 reaches
  // it through Z's input 1 and output 3.
  std::shared_ptr<CWall> ZavWall(bool withY = false) {
    auto processor = MakeProcessor("Z", "Morvane Zav5000", 1, 2);
    processor->display = {{"10.0.0.1", {0, 0}, 1, 1}, {"10.0.0.1", {1, 0}, 1, 2}};
    Fake().Put(processor);
    for (const PRO_DISPLAY_ITEM& output : processor->display) displays.push_back(MakeChannelNodeName(output, kZav));
    auto record = MakeWallRecord("z", 1, withY ? 3 : 2);
    record->pro.push_back({kZav, {0, 0}, {1, 0}, processor->display});
    if (withY) {
      auto second = MakeProcessor("Y", "Morvane Zav5000", 1, 1);
      second->display = {{"10.0.0.2", {0, 0}, 1, 1}};
      Fake().Put(second);
      displays.push_back(MakeChannelNodeName(second->display[0], kYav));
      record->pro.push_back({kYav, {2, 0}, {2, 0}, {{"10.0.0.2", {2, 0}, 1, 1}}});
    }
    PutSignal(31, signalType);
    PutSignal(32, signalType);
    graph.AddRoad(Signal(31), displays[0], ZavRoad(Signal(31), restype::kSignal, 1, 1, 0));
    graph.AddRoad(Signal(32), displays[1], ZavRoad(Signal(32), restype::kSignal, 2, 2, 1));
    graph.AddRoad(kZav, displays[1], ZavRoad(kZav, restype::kProcessor, 1, 2, 1));
    if (withY) graph.AddRoad(kZav, displays[2], ZavRoad(kZav, restype::kProcessor, 1, 3, 2));
    return AddWall(record);
  }
  // A road through Z's input and output to one of the displays of ZavWall.
  SPATH_ROAD ZavRoad(const std::string& source, std::int32_t sourceType, std::int32_t input, std::int32_t output,
                     std::size_t display) const {
    SPATH_ROAD road;
    road.src = {source, sourceType, -1, signalType, ""};
    road.routing.push_back({kZav, restype::kProcessor, input, signalType, output, signalType, ""});
    road.dest = {displays[display], restype::kBhProcDisplay, 0, signalType, ""};
    return road;
  }
  RESULT_PAIR MoveTo(CWall& wall, std::int32_t id, WND_RECT rect) {
    results.clear();
    poster.taken.clear();
    return wall.MoveWndsFromView(results, {{id, rect, {}}});
  }
  // The move of one window was undone; its result tells the failure it met.
  void ExpectMoveUndoneAfter(RESULT_PAIR met) {
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, wallcode::Result(wallcode::kOperationRefused));
    const bool told = std::any_of(results[0].items.begin(), results[0].items.end(),
                                  [&](const RESULT_ITEM& item) { return item.result == met; });
    EXPECT_TRUE(told) << "the failure met is reported with the window";
  }

  // ---- the multi-device wall ----
  static std::string Device(char name) { return std::string("ZEMB_MDEVICE.") + name; }

  // Signals 21.. reach input 1 of the multi-devices "d" and "e" through the matrix: signal n enters on
  // input n and leaves on output 50 (for d) or 51 (for e).
  void MDeviceGraph() {
    for (char name : {'d', 'e'}) {
      auto device = std::make_shared<LORQ_DEVICE_RESOURCE>();
      device->oid = Device(name);
      device->name = std::string(1, name);
      device->type = restype::kMDevice;
      Fake().Put(device);
    }
    for (int n = 21; n <= 24; ++n) {
      PutSignal(n);
      for (char name : {'d', 'e'}) {
        const int output = name == 'd' ? 50 : 51;
        SPATH_ROAD road;
        road.src = {Signal(n), restype::kSignal, -1, sigtype::kHdmi, ""};
        road.routing.push_back({kMatrix, restype::kMatrix, n, sigtype::kHdmi, output, sigtype::kHdmi, ""});
        road.dest = {Device(name), restype::kMDevice, 1, sigtype::kHdmi, ""};
        graph.AddInnerRoad(Signal(n), Device(name), 1, road);
      }
    }
  }
  // Signal 25 (with two audio channels) reaches the multi-device "z" through the matrix (input 25, output 60),
  // the "Morvane Zav5000" processor Z (input 1, output 2), its display of slot 2 and channel 3, which feeds
  // the display cell (1, 0), and the processor's audio input 4.
  void ProcessorMDeviceGraph() {
    auto device = std::make_shared<LORQ_DEVICE_RESOURCE>();
    device->oid = Device('z');
    device->name = "z";
    device->type = restype::kMDevice;
    Fake().Put(device);
    auto processor = MakeProcessor("Z", "Morvane Zav5000", 1, 2, 200, 100);
    processor->display.push_back({"10.0.0.9", {1, 0}, 2, 3});
    Fake().Put(processor);
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = Signal(25);
    signal->name = "cam25";
    signal->type = restype::kSignal;
    signal->output = sigtype::kHdmi;
    signal->AttachAudo = true;
    signal->SoundChannels = 2;
    Fake().Put(signal);
    SPATH_ROAD road;
    road.src = {Signal(25), restype::kSignal, -1, sigtype::kHdmi, ""};
    road.routing.push_back({kMatrix, restype::kMatrix, 25, sigtype::kHdmi, 60, sigtype::kHdmi, ""});
    road.routing.push_back({kZav, restype::kProcessor, 1, sigtype::kHdmi, 2, sigtype::kHdmi, ""});
    road.routing.push_back({"Audio|" + std::string(kZav), 0, 4, sigtype::kAudio, 5, sigtype::kAudio, ""});
    road.routing.push_back({std::string(kZav) + "|disp", restype::kBhProcDisplay, (2 << 16) | (3 << 8), sigtype::kHdmi,
                            1, sigtype::kHdmi, ""});
    road.dest = {Device('z'), restype::kMDevice, 1, sigtype::kHdmi, ""};
    graph.AddInnerRoad(Signal(25), Device('z'), 1, road);
  }
  static INNER_CREATE_WND_PARAM MRequest(int signal, char device, std::int32_t index = 0) {
    INNER_CREATE_WND_PARAM request;
    request.index = index;
    request.type = wndtype::kMDevice;
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, 0, ""};
    road.dest = {Device(device), restype::kMDevice, 1, 0, ""};
    request.spathroad.push_back(road);
    return request;
  }
  RESULT_PAIR Open(CWall& wall, WND_REQUEST_LIST requests, const INNER_ONLINE_USER_RESOURCE* user = nullptr) {
    results.clear();
    poster.taken.clear();
    return wall.OpenWnds(requests, user ? user : &admin, results);
  }
  RESULT_PAIR Close(CWall& wall, WND_ID_SET ids) {
    results.clear();
    poster.taken.clear();
    return wall.CloseWnds({}, {}, std::move(ids), results);
  }
  // The device window id of the wall's only (or first) window.
  std::int32_t DevId(CWall& wall) {
    std::shared_lock list(wall.WndMgr());
    return wall.WndMgr().Windows().empty() ? -1 : wall.WndMgr().Windows().front()->devhandle;
  }
  std::vector<std::int32_t> MessageCodes() { return poster.Codes(); }
  // The windows' rectangles by id.
  std::map<std::int32_t, WND_RECT> Places(CWall& wall) {
    std::shared_lock list(wall.WndMgr());
    std::map<std::int32_t, WND_RECT> places;
    for (const auto& window : wall.WndMgr().Windows()) places[window->handle] = window->wndrect;
    return places;
  }
  // The route uses that are not 0.
  std::map<std::tuple<std::string, std::int32_t, std::int32_t>, int> Uses() const {
    auto uses = graph.uses;
    std::erase_if(uses, [](const auto& entry) { return entry.second == 0; });
    return uses;
  }

  // Everything switched and occupied is given back. Windows that end on their processors by their state
  // alone (the multi-device wall's) stay listed by the processor fake: processorWindows false leaves them.
  void ExpectAllReleased(const std::string& what, bool processorWindows = true) {
    EXPECT_TRUE(graph.AllFree()) << what;
    EXPECT_TRUE(cubeSdk.inner.empty()) << what;
    EXPECT_TRUE(cubeSdk.loops.empty()) << what;
    EXPECT_TRUE(cubeSdk.openWnds.empty()) << what;
    EXPECT_TRUE(controllers.switched.empty()) << what;
    EXPECT_TRUE(processors.channels.empty()) << what;
    if (processorWindows) {
      EXPECT_TRUE(processors.windows.empty()) << what;
    }
  }

  std::vector<std::string> displays;         // of ZavWall
  std::int32_t signalType = sigtype::kHdmi;  // of the signals and roads of ZavWall
  ScriptedRoutes graph;
  CallLog trace;
  WND_RESULT_LIST results;
  INNER_ONLINE_USER_RESOURCE admin;  // level -1
  std::string processorOid;
};
