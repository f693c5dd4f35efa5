// Processor reports driven by constructed messages: windows the processor opened or moved itself, style
// reports, displays going offline, and close reports.
#include "devctrl/processor_messages.h"
#include "open_close_fixture.h"
#include "wall/wall_codes.h"

namespace {

// Calls the wall's processor event handlers directly with reports the test fills in itself, then
// compares the window list, the posted messages, the processor's call log and the route use
// counts. The recordings are cleared just before a handler runs where setup calls would otherwise
// be counted too.
class ProEventsTest : public OpenCloseTest {
 protected:
  static constexpr const char* kDisplayIp = "10.0.0.7";

  // The processor wall with its output for cell (0, 0) listed as a display of its own.
  std::shared_ptr<CWall> DisplayWall() {
    // Changes a copy of the wall's record and passes it through OnWallsModified, as a stored
    // change would arrive. Callers must use the returned pointer, which is looked up again by oid
    // after the change, and not the wall built first.
    auto wall = ProcessorWall();
    auto record = std::make_shared<WALL_RESOURCE>(*wall->WallResource());
    record->pro.front().display.push_back({kDisplayIp, {0, 0}, 1, 1});
    Fake().Put(record);
    Manager().OnWallsModified({record});
    return Manager().GetWall(record->oid);
  }
  // Must be built from the same address, cell and numbers that DisplayWall puts into the record.
  // Otherwise the offline reports would name a display that the wall does not list.
  std::string DisplayName() const { return MakeChannelNodeName({kDisplayIp, {0, 0}, 1, 1}, processorOid); }
  // Opens exactly one window, so the first result is the one whose handle is wanted; at() throws
  // if the open gave no result at all.
  std::int32_t OpenProcessorWnd(CWall& wall, int signal, WND_RECT rect) {
    EXPECT_EQ(Open(wall, {Request(signal, wndtype::kDsp, rect)}), wallcode::kOk);
    return results.at(0).handle;
  }
  // The caller holds the list's lock, and the pointer is only good while it does: the window stays
  // owned by the list. An id that is not listed gives nullptr.
  INNER_LORQ_WINDOW* Window(CWall& wall, std::int32_t id) {
    for (const auto& window : wall.WndMgr().Windows()) {
      if (window->handle == id) return window.get();
    }
    return nullptr;
  }
  static CProEventMsg Event(const std::string& device) {
    CProEventMsg event;
    event.info.DeviceName = device;
    event.info.MsgTimeText = "2026-12-13 02:00:00";
    return event;
  }
};

TEST_F(ProEventsTest, AWindowTheProcessorOpenedItselfIsTakenOverAndItsMoveReportsFollowIt) {
  const auto wall = ProcessorWall();
  auto stream = std::make_shared<SIGNAL_RESOURCE>();
  stream->oid = Signal(30);
  stream->type = restype::kSignal;
  stream->output = sigtype::kIpVideo;
  // These two values are what ties the report to this signal: the report carries the same url and
  // stream number 3, and the window taken over ends up with Signal(30) as its source.
  stream->extra = {{"url", "rtsp://10.0.0.3/live"}, {"no", "3"}};
  Fake().Put(stream);
  CProOpenDNPWndMsg report;
  report.devWndId = 777;
  report.kind = wndtype::kDnp;
  report.left = 10;
  report.top = 20;
  report.right = 110;
  report.bottom = 80;
  report.stream = "rtsp://10.0.0.3/live";
  report.streamNumber = 3;
  report.style = wndstyle::kShown;
  poster.taken.clear();
  wall->OnProWndOpened(processorOid, report);
  ASSERT_EQ(Handles(*wall).size(), 1u);
  EXPECT_EQ(DevId(*wall), 777);
  {
    std::shared_lock list(wall->WndMgr());
    const INNER_LORQ_WINDOW& window = *wall->WndMgr().Windows().front();
    // The report gives edges while the window keeps a size: 110 - 10 = 100 wide and 80 - 20 = 60
    // high.
    EXPECT_EQ(window.wndrect, (WND_RECT{10, 20, 100, 60}));
    EXPECT_EQ(window.spathroad.front().src.oid, Signal(30));
    // The wall gives the window a handle of its own; the processor's id 777 is kept apart as the
    // device id.
    EXPECT_NE(window.handle, -1);
  }
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW}));

  // A move report for it moves it; one for an id the wall does not know takes that window over too.
  poster.taken.clear();
  processors.log.Clear();
  // Both edges move by 40, so the width stays 100 and the expected rectangle is 50,20,100,60. The
  // top and bottom of the first report are still set.
  report.left = 50;
  report.right = 150;
  wall->OnProWndMoved(processorOid, report);
  EXPECT_EQ(processors.log.Calls(), (std::vector<std::string>{"begin",
                                                              "UpdateWnd " + processorOid + " wnd 777 rect 50,20,100,60 style 1 kind 3",
                                                              "end 0 1"}));
  // The messages are not cleared between the two reports, so the check sees the move of 777 first
  // and then the open for 778.
  report.devWndId = 778;
  wall->OnProWndMoved(processorOid, report);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_MOVE_WINDOW, msgcode::MESSAGE_OPEN_WINDOW}));
  EXPECT_EQ(Handles(*wall).size(), 2u);

  // Reports without a place are ignored.
  poster.taken.clear();
  report.devWndId = 779;
  // The bottom edge at 0 now lies above the top edge at 20, so the report spans no area. Id 779 is
  // new to the wall, so a usable report would have posted an open message as 777 did.
  report.bottom = 0;
  wall->OnProWndOpened(processorOid, report);
  EXPECT_TRUE(MessageCodes().empty());
}

TEST_F(ProEventsTest, AStyleReportSetsTheMaskedBitsAndAnOnTopReportMovesTheWindowToTheEnd) {
  const auto wall = ProcessorWall();
  processors.plugin = true;
  const std::int32_t a = OpenProcessorWnd(*wall, 11, {0, 0, 100, 100});
  const std::int32_t b = OpenProcessorWnd(*wall, 12, {100, 0, 100, 100});
  std::int32_t devA = 0, oldStyle = 0;
  {
    // The block gives the shared lock back before the handler below runs, because that handler
    // reorders the same list.
    std::shared_lock list(wall->WndMgr());
    devA = Window(*wall, a)->devhandle;
    oldStyle = Window(*wall, a)->style;
  }
  CProChangeStyleMsg report;
  report.devWndId = devA;
  report.style = wndstyle::kTopMost;
  report.styleMask = wndstyle::kTopMost;
  poster.taken.clear();
  wall->OnProWndStyle(processorOid, report);
  // Window a was opened first and stood in front of b. The on-top bit moves it behind b, so the
  // end of the list is the top.
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{b, a}));
  ASSERT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CHANGE_WINDOW_STYLE}));
  // The message carries the window's whole new style, the old bits included, and not just the bits
  // that changed.
  EXPECT_EQ(static_cast<MSG_CHANGE_WND_STYLE&>(*poster.taken[0]).style, oldStyle | wndstyle::kTopMost);

  // Bits of the value outside the mask are set too; the window keeps its place without the on-top bit.
  report.style = wndstyle::kLocked;
  // The new style is the value joined with the old bits outside the mask. Here kActive is taken
  // out, kLocked is added, and the kTopMost bit from the first report survives.
  report.styleMask = wndstyle::kActive;
  wall->OnProWndStyle(processorOid, report);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{b, a}));
  {
    std::shared_lock list(wall->WndMgr());
    EXPECT_EQ(Window(*wall, a)->style, wndstyle::kLocked | ((oldStyle | wndstyle::kTopMost) & ~wndstyle::kActive));
  }
  // No value or no mask: nothing.
  poster.taken.clear();
  // The mask still holds kActive here, so it is the empty value alone that makes the wall ignore
  // the report.
  report.style = wndstyle::kNone;
  wall->OnProWndStyle(processorOid, report);
  EXPECT_TRUE(MessageCodes().empty());
}

TEST_F(ProEventsTest, AWindowThatLosesItsLastDisplayIsReopenedOrClosedForGood) {
  const auto wall = DisplayWall();
  processors.plugin = true;
  const std::int32_t a = OpenProcessorWnd(*wall, 11, {0, 0, 100, 100});
  const std::int32_t b = OpenProcessorWnd(*wall, 12, {0, 0, 100, 100});
  {
    // Writing the device sets needs the lock for changes, not the shared one. The block ends
    // before the offline report is delivered.
    const auto change = wall->LockOperationAndWnds();
    Window(*wall, a)->devices = {DisplayName()};
    // Window b has a second device, so losing the display leaves its set with one entry, while the
    // set of a becomes empty. That difference decides which window is reopened.
    Window(*wall, b)->devices = {DisplayName(), "other display"};
  }
  // A display that covers no cell of the wall changes nothing.
  poster.taken.clear();
  wall->OnProDeviceOffline(processorOid, Event("unknown display"));
  EXPECT_TRUE(MessageCodes().empty());

  poster.taken.clear();
  wall->OnProDeviceOffline(processorOid, Event(DisplayName()));
  // A successful reopen posts neither a close nor an open message; only the display's own offline
  // message goes out.
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_DISPLAY_DEVICE_OFFLINE}));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{b, a}));  // a reopened, at the end

  // When the processor refuses to open it again, it is closed for good and its routes given back.
  {
    const auto change = wall->LockOperationAndWnds();
    // Makes the display the only device of a once more, so that the next offline report empties
    // its set again.
    Window(*wall, a)->devices = {DisplayName()};
  }
  processors.answers["OpenWnd"] = {0x1005, result_module::kServer};
  poster.taken.clear();
  wall->OnProDeviceOffline(processorOid, Event(DisplayName()));
  EXPECT_EQ(MessageCodes(),
            (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW, msgcode::MESSAGE_DISPLAY_DEVICE_OFFLINE}));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{b}));
  // The route of a is given back and its count falls to 0, while the route of b, which stays open,
  // keeps its count of 1.
  EXPECT_EQ(graph.Uses(processorOid, 1, 1), 0);
  EXPECT_EQ(graph.Uses(processorOid, 2, 2), 1);

  // 0x2007 empties device sets but closes nothing.
  wall->OnProEvent2007(processorOid, Event(""));
  wall->OnProEvent2007("other display", Event(""));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{b}));
}

TEST_F(ProEventsTest, AMoveReportFromAProcessorWithoutARoadToTheWindowFreesItsRoutesAndReportsItClosed) {
  const auto wall = ProcessorWall();
  processors.plugin = true;
  const std::int32_t a = OpenProcessorWnd(*wall, 11, {0, 0, 100, 100});
  const std::int32_t devA = DevId(*wall);
  ASSERT_EQ(graph.Uses(processorOid, 1, 1), 1);
  CProOpenWndMsg report;
  report.devWndId = devA;
  report.kind = wndtype::kDsp;
  report.right = report.bottom = 50;
  processors.log.Clear();
  poster.taken.clear();
  // The device id matches window a, but none of its roads runs through this processor. The wall
  // therefore does not move the window: it removes it, frees its route, posts a close message and
  // tells the reporting processor to close its own window of that id.
  wall->OnProWndMoved("ZEMB_PROCESSOR.Q", report);
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_EQ(graph.Uses(processorOid, 1, 1), 0);
  ASSERT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  EXPECT_EQ(static_cast<MSG_CLOSE_WND&>(*poster.taken[0]).handle, a);
  const auto calls = processors.log.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "CloseWnd ZEMB_PROCESSOR.Q wnd " + std::to_string(devA)), calls.end());
}

TEST_F(ProEventsTest, ACloseReportClosesOnlyAWindowRoutedToTheReportingProcessor) {
  const auto wall = ProcessorWall();
  processors.plugin = true;
  OpenProcessorWnd(*wall, 11, {0, 0, 100, 100});
  CProCloseWndMsg report;
  report.devWndId = DevId(*wall);
  poster.taken.clear();
  // Unlike a move report, a close report from a processor the window is not routed to changes
  // nothing. The same report from the right processor then closes it.
  wall->OnProWndClosed("ZEMB_PROCESSOR.Q", report);
  EXPECT_EQ(Handles(*wall).size(), 1u);
  EXPECT_TRUE(MessageCodes().empty());
  wall->OnProWndClosed(processorOid, report);
  EXPECT_TRUE(Handles(*wall).empty());
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  EXPECT_EQ(graph.Uses(processorOid, 1, 1), 0);

  // Volume reports name the window by its device id.
  CProAduioVolumeChangeMsg volume;
  // No window has this device id, so the volume report is dropped without a message.
  volume.devWndId = 424242;
  poster.taken.clear();
  wall->OnProAudioVolume(processorOid, volume);
  EXPECT_TRUE(MessageCodes().empty());
}

}  // namespace
