// Processor parameter texts and picture splits, and the range checks of masks, formulas and packed ports.
#include "open_close_fixture.h"
#include "core/vocabularies.h"
#include "wall/wall_codes.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_signal_params.h"

namespace {

TEST_F(OpenCloseTest, FiveSourcesOnAProcessorOpenAsTwoByTwoShowingFour) {
  const auto wall = ProcessorWall(5);
  processors.plugin = true;
  auto request = Request(11, wndtype::kDsp, {0, 0, 200, 200});
  for (int n = 12; n <= 15; ++n) {
    SPATH_ROAD road;
    road.src = {Signal(n), restype::kSignal, -1, 0, ""};
    request.spathroad.push_back(road);
  }
  ASSERT_EQ(Open(*wall, {request}), wallcode::kOk);
  ASSERT_EQ(processors.opened.size(), 1u);
  const PROC_PARAM_MAP& params = processors.opened[0];
  EXPECT_EQ(params.at("row-screen"), "2");
  EXPECT_EQ(params.at("column-screen"), "2");
  EXPECT_EQ(params.at("signal-count"), "4");
  EXPECT_EQ(params.at("type"), SignalTypeToText(sigtype::kIpVideo));
  // Every source is described, numbered in the natural order of the signals' names.
  const std::string& signal = params.at("signal");
  for (int handle = 0; handle < 5; ++handle) {
    EXPECT_NE(signal.find("{signal_handle=" + std::to_string(handle) + ",model=,};"), std::string::npos) << signal;
  }
  // Windows() is read under a shared lock on the window manager, held until the test ends.
  std::shared_lock list(wall->WndMgr());
  EXPECT_EQ(wall->WndMgr().Windows().front()->splitrows, 2);
  // The request asked for kDsp, but the window opened on the processor carries kDnp.
  EXPECT_EQ(wall->WndMgr().Windows().front()->type, wndtype::kDnp);
}

// Calls the parameter builders without opening a window. Named puts a signal into Fake() under the
// oid "ZEMB_SIGNAL." plus its name, and a test's source entries must use that same oid to refer to
// it.
class SignalParamsTest : public OpenCloseTest {
 protected:
  SignalParamContext Context() {
    Manager();
    return {resources, cubeSdk, signalParams, nullptr, false, nullptr};
  }
  static std::shared_ptr<SIGNAL_RESOURCE> Named(const std::string& name, TEXT_MAP extra = {}) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    signal->oid = "ZEMB_SIGNAL." + name;
    signal->name = name;
    signal->type = restype::kSignal;
    signal->model = "@HDMI";
    signal->extra = std::move(extra);
    Fake().Put(signal);
    return signal;
  }
};

TEST_F(SignalParamsTest, SourcesAreNumberedInNaturalOrderAndBreakingPairsLeftOut) {
  // The text is a run of key=value pairs, each ended by a comma, so a value such as "a,b" would be
  // read as two pairs. That pair is dropped, and data_define does not appear either; only HostIp
  // comes through.
  for (const char* name : {"Cam10", "cam2", "Cam1"}) Named(name, {{"data_define", "x"}, {"HostIp", "10.0.0.1"}, {"bad", "a,b"}});
  PROCESSOR_WND_ENTRY entry;
  entry.oid = "ZEMB_PROCESSOR.P";
  entry.signalType = sigtype::kHdmi;
  entry.port = 3;
  // Ports are given out of order on purpose: {5, 3} must come out as "3,5,", and the inputs {2, 1}
  // below as Q=1 before Q=2.
  entry.outports = {5, 3};
  entry.inputs["ZEMB_PROCESSOR.Q"] = {{2, 1}, "ZEMB_PROCESSOR.Q", {}, {}};
  for (const char* name : {"Cam10", "cam2", "Cam1"}) entry.sources.push_back({std::string("ZEMB_SIGNAL.") + name, restype::kSignal, -1});
  SPATH_ROAD_LIST roads;
  PROC_PARAM_MAP params;
  EXPECT_EQ(BuildProcessorParams(Context(), roads, entry, params), 3);
  EXPECT_EQ(params["signal"],
            "{signal_handle=0,model=@HDMI,HostIp=10.0.0.1,};{signal_handle=1,model=@HDMI,HostIp=10.0.0.1,};"
            "{signal_handle=2,model=@HDMI,HostIp=10.0.0.1,};");
  EXPECT_EQ(params["collect"], "ZEMB_PROCESSOR.P");
  EXPECT_EQ(params["CollectChannel"], "3");
  EXPECT_EQ(params["outport"], "3,5,");
  EXPECT_EQ(params["terminal"], "ZEMB_PROCESSOR.Q=1;ZEMB_PROCESSOR.Q=2;");
}

TEST_F(SignalParamsTest, StreamPortsBecomeAMaskAndPortsBelowOneAreSkipped) {
  auto dvs = std::make_shared<DVS_RESOURCE>();
  dvs->oid = "ZEMB_DVS.board";
  dvs->name = "board";
  dvs->type = restype::kDvs;
  dvs->model = "zav-zoj517x";
  // Port n sets bit n - 1: ports 1 and 3 give 1 + 4 = 5. Ports 0 and -3 have no bit, so only port
  // 1 counts in the second case. Port 33 wraps round the 32-bit mask to bit 0 and gives 1, and no
  // ports give 0.
  const struct {
    std::vector<std::int32_t> ports;
    const char* channel;
  } cases[] = {{{1, 3}, "channel=5"}, {{0, -3, 1}, "channel=1"}, {{33}, "channel=1"}, {{}, "channel=0"}};
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(AppendSourceParamText(Context(), {}, *dvs, "", 0, c.ports, text));
    EXPECT_NE(text.find(c.channel), std::string::npos) << text;
    EXPECT_EQ(text.find("HostIp"), std::string::npos) << "no host in the board's extra map";
  }
  dvs->extra = {{"HostIp", "10.1.1.1"}, {"Port", "554"}};
  std::string text;
  // With the extra map filled, HostIp and Port appear in the text, and handle 7 becomes
  // signal_handle. The model written is a display name, not the resource's own model string.
  AppendSourceParamText(Context(), {}, *dvs, "", 7, {1, 3}, text);
  EXPECT_EQ(text,
            "{signal_handle=7,model=Morvane TAF-06,HostIp=10.1.1.1,OSD=,Port=554,SigName=Morvane TAF-06,StreamID=0,"
            "decoder=7,proxyserver=0.0.0.0,signal_type=15,channel=5,};");
}

TEST(SwitchCollectChannel, DpInputsAreComputedAndCheckedAgainstTheBoard) {
  RecordingProcessorMgr processors;
  processors.plugin = true;
  // The high byte is kept and the low byte n is the channel number. A DP or dual-link channel
  // takes the two inputs 2n - 1 and 2n, one for each output: 0x0102 has n = 2, so inputs 3 and 4,
  // sent as 256 + 3 = 259 to output 4 and 260 to output 6. Other types send the channel unchanged,
  // in one call naming both outputs. A refused channel must send nothing, not even its first half.
  const struct {
    std::int32_t channel;
    std::int32_t type;
    std::vector<std::string> calls;
    bool failed;
  } cases[] = {
      {0x0102, sigtype::kDp, {"SwitchChannel P 259->4", "SwitchChannel P 260->6"}, false},
      {0x0101, sigtype::kDualLink, {"SwitchChannel P 257->4", "SwitchChannel P 258->6"}, false},
      {0x0100, sigtype::kDp, {}, true},  // channel number 0 would collect on input -1
      {0x0180, sigtype::kDp, {}, true},                          // 255 and 256 leave the board
      {0, sigtype::kHdmi, {"SwitchChannel P 0->4,6"}, false},    // channel 0 is a channel like others
      {-1, sigtype::kDp, {}, false},
  };
  for (const auto& c : cases) {
    processors.log.Clear();
    RESULT_ITEM item;
    SwitchCollectChannel(processors, "P", c.channel, item, {4, 6}, c.type);
    EXPECT_EQ(processors.log.Calls(), c.calls) << c.channel;
    // The refusal code must appear exactly where failed is set, so channel -1 has to pass with
    // neither a call nor a refusal.
    EXPECT_EQ(item.result.code == wallcode::kOperationRefused, c.failed) << c.channel;
  }
  // A processor that no plug-in serves leaves its answer in the item, one call or several.
  processors.unserved = {"P"};
  // kDp takes the path with two calls and kHdmi the one with a single call; both must end with the
  // same answer.
  for (const std::int32_t type : {sigtype::kDp, sigtype::kHdmi}) {
    RESULT_ITEM item;
    SwitchCollectChannel(processors, "P", 0x0102, item, {4, 6}, type);
    EXPECT_EQ(item.result, kNoProcessorPlugin) << type;
  }
}

TEST(UnitPorts, RowsOf128AndMoreAndZeroPortsAndInputsPass) {
  // 200 and 130 do not fit a signed byte, where 200 would read back as -56, so this fails if
  // unpacking extends the sign.
  const UNIT_PORT port = UNIT_PORT::Unpack(UNIT_PORT::Pack(200, 130, 0));
  EXPECT_EQ(port.row, 200);
  EXPECT_EQ(port.column, 130);
  EXPECT_EQ(port.port, 0);
  RecordingCubeSdk cubeSdk;
  const std::string wall = "W";
  // The map goes from interface to input to the set of packed ports. Input 0 and port 0 are real
  // values here and must not be taken for "none".
  DEVICE_SWITCH_MAP map{{"IN|u", {{0, {UNIT_PORT::Pack(255, 0, 0)}}}}};
  SCOPE_ITEM_LIST items;
  SwitchInnerStep({cubeSdk, wall, false}, map, 10001, items);
  EXPECT_EQ(cubeSdk.log.Calls(), (std::vector<std::string>{"SwitchInner 255,0 port 0 input 0 wnd 10001"}));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].result.code, 0u);
  cubeSdk.log.Clear();
  // The items list is not cleared, so the offline result is read from its back.
  SwitchInnerStep({cubeSdk, wall, true}, map, 10001, items);  // offline: nothing sent, success noted
  EXPECT_TRUE(cubeSdk.log.Calls().empty());
  EXPECT_EQ(items.back().result, wallcode::kOk);
}

TEST(QuarterPicture, OnlyASingleQuarterChannelKeepsTheSplit) {
  INNER_LORQ_WINDOW window;
  QuarterPictureStep({{"u", {{243, {1}}}}}, window);
  EXPECT_EQ(window.splitrows, 1);
  // Two channels on the unit, 241 and 242, turn the picture into 2x2. The same window is used for
  // both calls, so the single-channel check has to come first.
  QuarterPictureStep({{"u", {{241, {1}}, {242, {1}}}}}, window);
  EXPECT_EQ(window.splitrows, 2);
  EXPECT_EQ(window.splitcols, 2);
}

TEST(ScopeMaps, ReconcilingKeepsOnlyWhatDiffers) {
  // Port 3 is in both maps and is removed from both, leaving {2} in a. Nothing remains in b, and
  // its emptied inner entries must go as well, or b.empty() would be false.
  DEVICE_SWITCH_MAP a{{"M", {{1, {2, 3}}}}}, b{{"M", {{1, {3}}}}};
  ReconcileSwitchMaps(a, b);
  EXPECT_EQ(a, (DEVICE_SWITCH_MAP{{"M", {{1, {2}}}}}));
  EXPECT_TRUE(b.empty());
}

TEST(RouteTargets, RoadsWithoutSourceOrTypedHopGiveNoTarget) {
  CLORQResourceMgr* none = nullptr;
  (void)none;
  SPATH_ROAD_LIST roads(1);
  EXPECT_FALSE(IsDpOrDualLinkRoute({}));
  // The output type on the road's destination is enough to make the route dual link; no source is
  // filled in.
  roads[0].dest.channeloutput = sigtype::kDualLink;
  EXPECT_TRUE(IsDpOrDualLinkRoute(roads));
}

}  // namespace

// Parameters by file and unit interface, as the resource database keeps them: a source uses the file it
// names, and without one (and no default asked for) nothing is found. Counts the look-ups of a source's file.
class FiledSignalParams : public ISignalParamStore {
 public:
  // The paramFile argument works both ways: an empty one is filled with the source's own file, so
  // the caller can keep the name and pass it next time. Results are appended to out. False means
  // the search was not made, while true with nothing appended means there was nothing to find.
  bool GetSignalParams(const std::string& source, const SIGNAL_PARAM_KEY& key, std::string& paramFile,
                       SIGNAL_PARAM_LIST& out) override {
    // A refusal returns before the counter, so refused calls are not part of fileLookups.
    if (refusals > 0) {
      --refusals;
      return false;
    }
    if (paramFile.empty()) {
      ++fileLookups;
      if (const auto own = ownFiles.find(source); own != ownFiles.end()) paramFile = own->second;
    }
    // Without this return, the entries the fixture stores under the empty file name would be
    // handed out for sources that name no file.
    if (paramFile.empty()) return true;
    if (const auto found = stored.find({paramFile, key.deviceid}); found != stored.end()) {
      out.insert(out.end(), found->second.begin(), found->second.end());
    }
    return true;
  }
  std::map<std::string, std::string> ownFiles;
  std::map<std::pair<std::string, std::string>, SIGNAL_PARAM_LIST> stored;
  int fileLookups = 0;
  int refusals = 0;
};

// Signal 1 names file "f1", signal 2 none; units (0, 0) to (0, 2) show signal 1, (1, 0) and (1, 1) signal 2.
class UnitParamFilesTest : public OpenCloseTest {
 protected:
  UnitParamFilesTest() {
    store.ownFiles[Signal(1)] = "f1";
    for (const auto& [row, column] : kCells) {
      for (const char* file : {"f1", "f9", ""}) {
        store.stored[{file, Interface(row, column)}] = {{"file", file}, {"unit", Unit(row, column)}};
      }
    }
  }
  static std::string Interface(int row, int column) { return "IN|" + Unit(row, column); }
  // The parameters each unit's interface channel got.
  std::map<std::string, SIGNAL_PARAM_LIST> Compute(const std::string& paramfile) {
    SPATH_ROAD_LIST roads;
    for (const auto& [row, column] : kCells) roads.push_back(UnitRoad(row == 0 ? 1 : 2, row, column));
    Manager();
    const SignalParamContext context{resources, cubeSdk, store, nullptr, true, nullptr};
    INNER_LORQ_WINDOW_SCOPED scope(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                   std::make_unique<INNER_LORQ_WINDOW>());
    std::set<std::string> loaded;
    ComputeUnitWndData(context, roads, paramfile, loaded, nullptr, scope);
    std::map<std::string, SIGNAL_PARAM_LIST> got;
    // The channel key holds x as the column and y as the row, whereas Unit takes the row first.
    for (const auto& [key, entry] : scope.unitChannels) got[Unit(key.y, key.x)] = entry.data;
    return got;
  }
  static SIGNAL_PARAM_LIST In(const char* file, int row, int column) {
    return {{"file", file}, {"unit", Unit(row, column)}};
  }
  // Roads are built in this order, so unit (0, 0) is the first to ask the store.
  static constexpr std::pair<int, int> kCells[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};
  FiledSignalParams store;
};

TEST_F(UnitParamFilesTest, EachSourcesFileIsLookedUpOnceAndEveryUnitGetsWhatItsFileHolds) {
  const std::map<std::string, SIGNAL_PARAM_LIST> own{
      {Unit(0, 0), In("f1", 0, 0)}, {Unit(0, 1), In("f1", 0, 1)}, {Unit(0, 2), In("f1", 0, 2)}, {Unit(1, 0), {}}, {Unit(1, 1), {}}};
  EXPECT_EQ(Compute(""), own);
  // Five units make only two look-ups. Signal 2 has two units and no file, so the answer "no file"
  // must be remembered too.
  EXPECT_EQ(store.fileLookups, 2) << "once per source";

  // The window's own file serves every source, and nobody's file is looked up.
  store.fileLookups = 0;
  const std::map<std::string, SIGNAL_PARAM_LIST> window{{Unit(0, 0), In("f9", 0, 0)}, {Unit(0, 1), In("f9", 0, 1)},
                                                        {Unit(0, 2), In("f9", 0, 2)}, {Unit(1, 0), In("f9", 1, 0)},
                                                        {Unit(1, 1), In("f9", 1, 1)}};
  EXPECT_EQ(Compute("f9"), window);
  EXPECT_EQ(store.fileLookups, 0);

  // A search the store could not make teaches nothing: the next unit of that source asks again.
  store.fileLookups = 0;
  store.refusals = 1;
  std::map<std::string, SIGNAL_PARAM_LIST> refused = own;
  refused[Unit(0, 0)] = {};
  EXPECT_EQ(Compute(""), refused);
  // The refused call for (0, 0) is not counted. Unit (0, 1) then finds f1, (0, 2) reuses it, and
  // signal 2 adds the second look-up.
  EXPECT_EQ(store.fileLookups, 2);
}

// A unit gets one record however many roads end on it, and a unit recorded before gets none.
TEST_F(UnitParamFilesTest, EachCellIsRecordedOnce) {
  Manager();
  const SignalParamContext context{resources, cubeSdk, store, nullptr, true, nullptr};
  INNER_LORQ_WINDOW_SCOPED scope(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                 std::make_unique<INNER_LORQ_WINDOW>());
  // Cell (0, 0) counts as recorded before the call, so the first road below must add nothing for
  // it.
  scope.unitRecords.push_back({{0, 0}, 1, false});
  std::set<std::string> loaded;
  ComputeUnitWndData(context, {UnitRoad(1, 0, 0), UnitRoad(1, 0, 1), UnitRoad(2, 0, 1), UnitRoad(1, 1, 1)}, "",
                     loaded, nullptr, scope);
  std::vector<std::pair<int, int>> records;
  for (const UNIT_RECORD& record : scope.unitRecords) records.emplace_back(record.cell.x, record.cell.y);
  // Cells are x then y, so the two roads to row 0, column 1 yield the single record {1, 0}.
  EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}}));
  std::vector<std::pair<int, int>> params;
  for (const GRID_POINT& cell : scope.unitParams) params.emplace_back(cell.x, cell.y);
  // The cell recorded beforehand gets no parameters entry either, which leaves two cells here
  // against three records.
  EXPECT_EQ(params, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
}
