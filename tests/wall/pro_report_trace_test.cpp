// Windows a processor opened by itself whose roads are traced back through the signal-path graph: an
// IP-video window decoded from a DVS input, and a window of processor inputs routed to its displays.
#include "devctrl/processor_messages.h"
#include "open_close_fixture.h"
#include "wall/wall_codes.h"

namespace pro_report_trace_test {

class ProReportTraceTest : public OpenCloseTest {
 protected:
  // The road that feeds a device's input: signal n through the matrix (input n, output 90 + n).
  static SPATH_ROAD Feed(int signal, const std::string& device, std::int32_t type, std::int32_t input) {
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, sigtype::kHdmi, ""};
    road.routing.push_back({kMatrix, restype::kMatrix, signal, sigtype::kHdmi, 90 + signal, sigtype::kHdmi, ""});
    road.dest = {device, type, input, sigtype::kHdmi, ""};
    return road;
  }
  static CProOpenDSPWndMsg InputsReport(const std::string& output, std::set<std::int32_t> inputs) {
    CProOpenDSPWndMsg report;
    report.devWndId = 600;
    report.kind = wndtype::kDsp;
    report.left = 0;
    report.top = 0;
    report.right = 100;
    report.bottom = 100;
    report.style = wndstyle::kShown;
    report.inputsByOutput[output] = std::move(inputs);
    return report;
  }
  static std::shared_ptr<DVS_RESOURCE> PutDvs(const std::string& name, const std::string& url, const std::string& number) {
    auto dvs = std::make_shared<DVS_RESOURCE>();
    dvs->oid = "ZEMB_DVS." + name;
    dvs->name = name;
    dvs->type = restype::kDvs;
    dvs->output = sigtype::kHdmi;
    dvs->extra = {{"url", url}, {"no", number}};
    Fake().Put(dvs);
    return dvs;
  }
  static CProOpenDNPWndMsg StreamReport(std::int32_t devId, const std::string& url, std::int32_t number,
                                        std::int32_t input) {
    CProOpenDNPWndMsg report;
    report.devWndId = devId;
    report.kind = wndtype::kDnp;
    report.right = 100;
    report.bottom = 100;
    report.stream = url;
    report.streamNumber = number;
    report.decoderInput = input;
    return report;
  }
  SPATH_ROAD_LIST Roads(CWall& wall) {
    std::shared_lock list(wall.WndMgr());
    return wall.WndMgr().Windows().empty() ? SPATH_ROAD_LIST{} : wall.WndMgr().Windows().front()->spathroad;
  }
  bool RoutesInUse(CWall& wall) {
    std::shared_lock list(wall.WndMgr());
    return !wall.WndMgr().Windows().empty() && wall.WndMgr().Windows().front()->routesInUse;
  }
};

TEST_F(ProReportTraceTest, AStreamDecodedFromADvsInputIsTracedBackToItsSource) {
  const auto wall = ProcessorWall();
  PutSignal(7);
  const auto dvs = PutDvs("decoder", "rtsp://10.0.0.9/decoder", "5");
  graph.traces[{dvs->oid, 4}] = {Feed(7, dvs->oid, restype::kDvs, 4)};
  wall->OnProWndOpened(processorOid, StreamReport(501, "rtsp://10.0.0.9/decoder", 5, 4));

  const SPATH_ROAD_LIST roads = Roads(*wall);
  ASSERT_EQ(roads.size(), 1u);
  EXPECT_EQ(roads[0].src.oid, Signal(7));
  ASSERT_EQ(roads[0].routing.size(), 2u);
  EXPECT_EQ(roads[0].routing[0].oid, kMatrix);
  EXPECT_EQ(roads[0].routing[1], (SPATH_ROUTING{dvs->oid, restype::kDvs, 4, sigtype::kHdmi, 1, sigtype::kIpVideo, ""}));
  EXPECT_EQ(roads[0].dest.oid, processorOid);
  EXPECT_EQ(roads[0].dest.channeloutput, sigtype::kIpVideo);
  // The trace took nothing in the graph: the window holds no route to give back.
  EXPECT_FALSE(RoutesInUse(*wall));
  EXPECT_TRUE(graph.AllFree());
}

TEST_F(ProReportTraceTest, ADvsWhoseInputNothingFeedsKeepsItsHopWithoutASource) {
  const auto wall = ProcessorWall();
  const auto dvs = PutDvs("idle", "rtsp://10.0.0.9/idle", "1");
  wall->OnProWndOpened(processorOid, StreamReport(502, "rtsp://10.0.0.9/idle", 1, 2));
  const SPATH_ROAD_LIST roads = Roads(*wall);
  ASSERT_EQ(roads.size(), 1u);
  EXPECT_EQ(roads[0].src.type, restype::kSignal);
  EXPECT_TRUE(roads[0].src.oid.empty());
  ASSERT_EQ(roads[0].routing.size(), 1u);
  EXPECT_EQ(roads[0].routing[0].oid, dvs->oid);
}

TEST_F(ProReportTraceTest, AWindowOfProcessorInputsJoinsEachInputsFeedToTheRouteToItsDisplays) {
  const auto wall = ProcessorWall();
  PutSignal(8);
  // Input 2 of the processor is fed by signal 8; the processor shows it on its own display output.
  SPATH_ROAD feed = Feed(8, processorOid, restype::kProcessor, 2);
  feed.src.type = 0;  // the trace ends at the matrix input, without a source record
  graph.traces[{processorOid, 2}] = {feed};
  SPATH_ROAD toDisplay;
  toDisplay.routing.push_back({processorOid, restype::kProcessor, 2, sigtype::kDrgb, 2, sigtype::kDrgb, ""});
  toDisplay.dest = {processorOid, restype::kProcessor, 2, sigtype::kDrgb, ""};
  graph.AddRoad(processorOid, processorOid, toDisplay);

  wall->OnProWndOpened(processorOid, InputsReport(processorOid, {2}));
  const SPATH_ROAD_LIST roads = Roads(*wall);
  ASSERT_EQ(roads.size(), 1u);
  EXPECT_EQ(roads[0].src.type, restype::kSignal);
  ASSERT_EQ(roads[0].routing.size(), 2u);
  EXPECT_EQ(roads[0].routing[0].oid, kMatrix);
  EXPECT_EQ(roads[0].routing[1], toDisplay.routing[0]);
  EXPECT_EQ(roads[0].dest, toDisplay.dest);
  // What the window holds in the graph is what its roads name, so that closing it frees exactly that.
  EXPECT_TRUE(RoutesInUse(*wall));
  EXPECT_EQ(graph.Uses(kMatrix, 8, 98), 1);
  EXPECT_EQ(graph.Uses(processorOid, 2, 2), 1);
  CProCloseWndMsg closed;
  closed.devWndId = 600;
  wall->OnProWndClosed(processorOid, closed);
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_TRUE(graph.AllFree());
}

TEST_F(ProReportTraceTest, WithoutARouteToTheDisplaysTheTracedRoadsAreKeptAsTheyAre) {
  const auto wall = ProcessorWall();
  PutSignal(8);
  PutSignal(9);
  graph.traces[{processorOid, 2}] = {Feed(8, processorOid, restype::kProcessor, 2)};
  graph.traces[{processorOid, 3}] = {Feed(9, processorOid, restype::kProcessor, 3)};
  graph.enabled = false;
  wall->OnProWndOpened(processorOid, InputsReport(processorOid, {3, 2}));
  const SPATH_ROAD_LIST roads = Roads(*wall);
  ASSERT_EQ(roads.size(), 2u);
  EXPECT_EQ(roads[0], Feed(8, processorOid, restype::kProcessor, 2));  // inputs in ascending order
  EXPECT_EQ(roads[1], Feed(9, processorOid, restype::kProcessor, 3));
  EXPECT_FALSE(RoutesInUse(*wall));
  EXPECT_TRUE(graph.AllFree());
}

TEST_F(ProReportTraceTest, AReportListingNoInputOfTheReportingProcessorAddsNoWindow) {
  const auto wall = ProcessorWall();
  graph.traces[{processorOid, 2}] = {Feed(8, processorOid, restype::kProcessor, 2)};
  poster.taken.clear();
  wall->OnProWndOpened(processorOid, InputsReport("ZEMB_PROCESSOR.other", {2}));
  CProOpenWndMsg plain;  // a window of inputs reported without its inputs
  plain.devWndId = 601;
  plain.kind = wndtype::kDsp;
  plain.right = 100;
  plain.bottom = 100;
  wall->OnProWndOpened(processorOid, plain);
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_TRUE(MessageCodes().empty());
}

}  // namespace pro_report_trace_test
