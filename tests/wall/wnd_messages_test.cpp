/*
 * Checks the messages that tell of opened, moved, replaced and closed windows, and the form in
 * which they report roads. `CopyRoutesForReport` leaves a unit window's roads alone and cuts those
 * of processor windows down to the processor input they reach; the message builders are then
 * compared with its result. The last test posts counted messages to a poster that takes none, to
 * see that the posting functions delete what is left with them.
 */
#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "server/recording_poster.h"
#include "wall/inner_window.h"
#include "wall/wnd_messages.h"

namespace {

// The parameters name both ports first and both signals after them, while the struct pairs each
// port with its signal; the initializer reorders them. Two neighbouring integers swapped here
// would still compile.
SPATH_ROUTING MessageHop(const std::string& oid, std::int32_t type, std::int32_t inport = 1, std::int32_t outport = 2,
                  std::int32_t inportoutput = 7, std::int32_t outportoutput = 7) {
  return {oid, type, inport, inportoutput, outport, outportoutput, "model"};
}

// The source is on channel 3 and both ends carry signal 7 and a model name, so a test can tell
// which of these values a reported road keeps and which it replaces.
SPATH_ROAD MessageRoad(const std::string& source, std::vector<SPATH_ROUTING> hops, const std::string& dest,
                std::int32_t destType, std::int32_t destChannel = 1) {
  SPATH_ROAD road;
  road.src = {source, restype::kSignal, 3, 7, "cam"};
  road.routing = std::move(hops);
  road.dest = {dest, destType, destChannel, 7, "m"};
  return road;
}

std::vector<std::string> HopNames(const SPATH_ROAD& road) {
  std::vector<std::string> names;
  for (const auto& hop : road.routing) names.push_back(hop.oid);
  return names;
}

TEST(CopyRoutesForReport, UnitWindowsKeepTheirRoutes) {
  const SPATH_ROAD_LIST roads{MessageRoad("s1", {MessageHop("M", restype::kMatrix), MessageHop("B", restype::kBhProcDisplay)}, "U", restype::kUnit)};
  EXPECT_EQ(CopyRoutesForReport(roads, wndtype::kLsp), roads);
}

TEST(CopyRoutesForReport, OneRoadPerProcessorInputAndSource) {
  // Two distributor outputs of one input from one source report once; another source is another road.
  const SPATH_ROAD viaOut1 = MessageRoad("s1", {MessageHop("P", restype::kProcessor, 4), MessageHop("D", restype::kBhProcDistributor)},
                                  "P:1-1|P", restype::kBhProcDisplay);
  const SPATH_ROAD viaOut2 = MessageRoad("s1", {MessageHop("P", restype::kProcessor, 4), MessageHop("D", restype::kBhProcDistributor, 1, 3)},
                                  "P:1-2|P", restype::kBhProcDisplay);
  const SPATH_ROAD other = MessageRoad("s2", {MessageHop("P", restype::kProcessor, 5)}, "P:1-1|P", restype::kBhProcDisplay);
  const SPATH_ROAD nowhere = MessageRoad("s3", {MessageHop("M", restype::kMatrix)}, "U", restype::kUnit);
  // `viaOut1` and `viaOut2` share source s1 and input 4 of P and differ in the distributor output
  // (2 and 3) and in the display, so they become one road. `nowhere` passes no processor and is
  // dropped, which leaves two of the four.
  const SPATH_ROAD_LIST reported = CopyRoutesForReport({viaOut1, viaOut2, other, nowhere}, wndtype::kDsp);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].src, viaOut1.src);
  // The new end is the processor hop's device with its input port 4 as the channel, in place of
  // the display and channel 1; the model is blanked.
  EXPECT_EQ(reported[0].dest, (SPATH_ROAD_END{"P", restype::kProcessor, 4, 7, ""}));
  EXPECT_EQ(HopNames(reported[0]), (std::vector<std::string>{"P"}));  // the distributor board is left out
  EXPECT_EQ(reported[1].src.oid, "s2");
  // Taken from the input port of the second source's own hop, although both roads name the same
  // display.
  EXPECT_EQ(reported[1].dest.channel, 5);
}

TEST(CopyRoutesForReport, AProcessorInputEndTakesItsChannelAsAnUnsignedShort) {
  const SPATH_ROAD_LIST reported =
      CopyRoutesForReport({MessageRoad("s1", {}, "ZEMB_MDEVICE.m", restype::kMDevice, 0x10005)}, wndtype::kMDevice);
  // The road has no hops, so its end is itself the processor input and the road is kept. Of
  // channel 0x10005 the low 16 bits remain, which is 5.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].dest, (SPATH_ROAD_END{"ZEMB_MDEVICE.m", restype::kMDevice, 5, 7, ""}));
}

TEST(CopyRoutesForReport, UnusedProcessorOutputsAreLeftOut) {
  const SPATH_ROAD road = MessageRoad("s1", {MessageHop("Q", restype::kProcessor, 1, static_cast<std::int32_t>(0xF0000000u)),
                                      MessageHop("P", restype::kProcessor, 2, 3)},
                               "P:1-1|P", restype::kBhProcDisplay);
  // Q's output port 0xF0000000 marks that hop as unused, so it goes although Q is a processor; P
  // with output 3 stays.
  EXPECT_EQ(HopNames(CopyRoutesForReport({road}, wndtype::kDnp)[0]), (std::vector<std::string>{"P"}));
}

TEST(CopyRoutesForReport, AudioMatrixNodesFoldIntoTheirProcessor) {
  const std::int32_t audio = sigtype::kAudio;
  // The road ends on P: its audio node adds no hop.
  const SPATH_ROAD endsOnP =
      MessageRoad("s1", {MessageHop("Audio|P", restype::kMatrix, 0x203, 0x104, audio, audio)}, "P", restype::kProcessor);
  // The node `Audio|P` stands for P itself. As P is already the road's end, a hop for it would
  // name the same device twice.
  EXPECT_TRUE(CopyRoutesForReport({endsOnP}, wndtype::kDsp)[0].routing.empty());

  // The road ends on Q: P's node becomes a processor hop named P, its ports cut to their low byte.
  const SPATH_ROAD endsOnQ = MessageRoad("s1", {MessageHop("Audio|P", restype::kMatrix, 0x203, 0x104, audio, audio),
                                         MessageHop("Q", restype::kProcessor, 6, 7)},
                                  "Q:1-1|Q", restype::kBhProcDisplay);
  const SPATH_ROAD reported = CopyRoutesForReport({endsOnQ}, wndtype::kDsp)[0];
  ASSERT_EQ(reported.routing.size(), 2u);
  // Input 0x203 becomes 3 and output 0x104 becomes 4. The hop takes the name after the bar and the
  // processor type, and keeps its model and audio signals.
  EXPECT_EQ(reported.routing[0], (SPATH_ROUTING{"P", restype::kProcessor, 3, audio, 4, audio, "model"}));
  EXPECT_EQ(reported.dest.oid, "Q");

  // A hop of P already on the road takes the node's output; an input that is no audio keeps its port.
  const SPATH_ROAD withHop = MessageRoad("s1", {MessageHop("p", restype::kProcessor, 0x205, 9), MessageHop("Audio|P", restype::kMatrix, 1, 0x108, 7, audio),
                                         MessageHop("Q", restype::kProcessor, 6, 7)},
                                  "Q:1-1|Q", restype::kBhProcDisplay);
  const SPATH_ROAD folded = CopyRoutesForReport({withHop}, wndtype::kDsp)[0];
  // Two hops remain of three: `p` and `Audio|P` are matched without regard to case and merged, and
  // the hop already there keeps its spelling.
  ASSERT_EQ(folded.routing.size(), 2u);
  // Output 0x108 is cut to 8 and brings its audio signal along. The node's input carries signal 7,
  // not audio, so the hop's own input 0x205 stays uncut.
  EXPECT_EQ(folded.routing[0], (SPATH_ROUTING{"p", restype::kProcessor, 0x205, 7, 8, audio, "model"}));
}

// A unit window's messages carry its roads as they are, processor windows' those to their inputs.
TEST(WndMessages, OpenAndReplaceMessagesCarryTheReportedRoads) {
  for (const std::int32_t type : {wndtype::kLsp, wndtype::kDsp}) {
    INNER_LORQ_WINDOW window;
    window.type = type;
    window.spathroad.push_back(MessageRoad("s1", {MessageHop("M", restype::kMatrix)}, "U", restype::kUnitWnd));
    window.spathroad.push_back(MessageRoad("s2", {MessageHop("P", restype::kProcessor, 4)}, "P:1-1|P",
                                           restype::kBhProcDisplay));
    const SPATH_ROAD_LIST reported = CopyRoutesForReport(window.spathroad, type);
    // Guards the comparisons below, which two empty lists would also pass. The road to U passes no
    // processor, so the processor window reports one road and the unit window two.
    EXPECT_EQ(reported.size(), type == wndtype::kLsp ? 2u : 1u);
    EXPECT_EQ(BuildOpenWndMsg("ZEMB_VWALL.w", window)->window->spathroad, reported);
    EXPECT_EQ(BuildReplacedWndMsg("ZEMB_VWALL.w", window, "req")->window->spathroad, reported);
  }
}

TEST(WndMessages, BuildersCarryTheirCodesAndTheWindow) {
  INNER_LORQ_WINDOW window;
  window.handle = 12;
  window.type = wndtype::kDsp;
  window.groupid = "ZEMB_GROUP.g";
  window.wndrect = {2, 4, 6, 8};
  window.ownerid = "ZEMB_CLIENT.admin";
  window.ownerlevel = -1;
  // The distributor hop and the display end make the stored road differ from its reported form, so
  // a builder that copied the window's roads unchanged would fail the comparisons with `reported`.
  window.spathroad.push_back(MessageRoad("s1", {MessageHop("P", restype::kProcessor, 4), MessageHop("D", restype::kBhProcDistributor)},
                                  "P:1-1|P", restype::kBhProcDisplay));
  const SPATH_ROAD_LIST reported = CopyRoutesForReport(window.spathroad, window.type);

  const auto opened = BuildOpenWndMsg("ZEMB_VWALL.w", window);
  EXPECT_EQ(opened->code, 0x10201);
  EXPECT_EQ(opened->wall, "ZEMB_VWALL.w");
  EXPECT_EQ(opened->window->handle, 12);
  // A negative level has to come through with its sign.
  EXPECT_EQ(opened->window->ownerlevel, -1);
  EXPECT_EQ(opened->window->spathroad, reported);

  const auto replaced = BuildReplacedWndMsg("ZEMB_VWALL.w", window, "req");
  EXPECT_EQ(replaced->code, 0x10206);
  EXPECT_EQ(replaced->reqtext, "req");
  EXPECT_EQ(replaced->window->handle, 12);

  // Moves carry the handle, rectangle and roads in the message itself, while open and replace
  // messages carry a copy of the window.
  const auto moved = BuildMoveWndMsg("ZEMB_VWALL.w", window);
  EXPECT_EQ(moved->code, 0x10202);
  EXPECT_EQ(moved->handle, 12);
  EXPECT_EQ(moved->wndrect, window.wndrect);
  EXPECT_EQ(moved->spathroad, reported);

  const auto closed = BuildCloseWndMsg("ZEMB_VWALL.w", window);
  EXPECT_EQ(closed->code, 0x10203);
  // A close message repeats the group and type beside the handle, so a receiver can read both
  // without having the window.
  EXPECT_EQ(closed->groupid, "ZEMB_GROUP.g");
  EXPECT_EQ(closed->type, wndtype::kDsp);

  EXPECT_EQ(BuildClearWndMsg("w", {2, 3, 4, 6})->code, 0x10207);
  EXPECT_EQ(BuildChangeWndStyleMsg("w", 12, 129, 128)->code, 0x10204);
  EXPECT_EQ(BuildAudioVolumeMsg("w", 12, 40)->volume, 40);
  EXPECT_EQ(BuildAudioVolumeMsg("w", 12, 40)->code, 0x10304);

  const auto base = ReportedBaseCopy(window);
  EXPECT_EQ(base->spathroad, reported);
  EXPECT_EQ(base->groupid, "ZEMB_GROUP.g");
}

TEST(WndMessages, DisplayOnlineIs10904AndOfflineIs10905) {
  // The flag alone selects between the two codes; the covered cells travel with the message and
  // may be empty, as in the offline case below.
  const auto online = BuildDisplayOnOfflineMsg(true, "10.0.0.1:1-2|ZEMB_PROCESSOR.p", "2024-01-02 03:04:05", {{1, 2}});
  EXPECT_EQ(online->code, 0x10904);
  EXPECT_EQ(online->cells, (std::vector<GRID_POINT>{{1, 2}}));
  EXPECT_EQ(BuildDisplayOnOfflineMsg(false, "d", "t", {})->code, 0x10905);
}

// Takes nothing, as the broadcaster does while its thread is not running.
class RefusingPoster : public IMsgPoster {
 public:
  // The pointer comes by reference and is left as it is, so the message still belongs to the
  // caller.
  void PostMsg(VMSG_PTR&) override { ++posts; }
  void PostMsgList(VMSG_LIST&) override { ++posts; }
  // Counts calls, not messages: a whole list adds one.
  int posts = 0;
};

struct CountedMsg : VMSG {
  // The counter belongs to the test and must outlive the message, whose destructor writes to it.
  // That destructor is virtual, so deletion through a `VMSG` pointer is counted too.
  explicit CountedMsg(int& alive) : alive_(alive) { ++alive_; }
  ~CountedMsg() override { --alive_; }
  int& alive_;
};

TEST(WndMessages, AMessageNobodyTakesIsDeletedByItsPoster) {
  int alive = 0;
  RefusingPoster poster;
  PostWndMsg(poster, std::make_unique<CountedMsg>(alive));
  VMSG_LIST list;
  list.push_back(std::make_unique<CountedMsg>(alive));
  list.push_back(std::make_unique<CountedMsg>(alive));
  PostWndMsgList(poster, list);
  EXPECT_EQ(alive, 0);
  // One call for the single message and one for the list of two.
  EXPECT_EQ(poster.posts, 2);
  // The poster left the list untouched, so it was `PostWndMsgList` that emptied it and deleted
  // both messages.
  EXPECT_TRUE(list.empty());
}

}  // namespace
