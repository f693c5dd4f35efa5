/*
 * Fixes the exact XML text of window, road, request and result records, and what reading such text
 * gives back. Writer tests fill a record, write it under an archive's root element and compare the
 * printed text, so the order of elements and attributes is part of what is checked. Reader tests
 * start either from text just written, to prove a round trip, or from hand-made text with missing
 * and malformed parts, where a number that can't be read leaves the field at its default.
 * SampleRoad supplies a shared road with both ends and one hop.
 */
#include "core/window_xml.h"

#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "core/xml_keys.h"
#include "xml_test_support.h"

namespace {

using xmltest::Parse;

// A road from a signal through a matrix to a unit, with non-ASCII names.
SPATH_ROAD SampleRoad() {
  SPATH_ROAD road;
  // The source has no channel, so -1 goes through the unsigned form and prints as 4294967295.
  // Reading that text back has to yield -1 again for the round trips to hold.
  road.src = {"ZEMB_SIGNAL.信号一", restype::kSignal, -1, sigtype::kHdmi, "型号A"};
  road.dest = {"ZEMB_UNIT.u1", restype::kUnit, 2, sigtype::kDp, ""};
  road.routing.push_back({"ZEMB_MATRIX.矩阵", restype::kMatrix, 3, sigtype::kHdmi, 7, sigtype::kHdmi, "M"});
  return road;
}

TEST(WindowXml, WindowRecordGoldenText) {
  LORQ_BASE_WINDOW window;
  window.type = wndtype::kLsp;
  window.paramfile = "参数";
  window.wndrect = {-20, 10, 300, 200};
  SPATH_ROAD onlyDest;
  // An end that was left at its defaults is omitted from the output, so this item has a dest
  // element and no src. The output code has no name and prints as UNKNOWN instead of a number.
  onlyDest.dest = {"ZEMB_UNIT.u1", restype::kUnit, -1, 0x17, ""};  // no src; unknown output code
  window.spathroad = {onlyDest};
  window.WallDesktopmode = 2;
  XML_ARCHIVE archive("record");
  XmlWriteWindowRecord(archive, window);
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<record version="1" type="WT_LSP"><paramfile>参数</paramfile><groupid></groupid>)"
            "<wndrect><left>-20</left><top>10</top><width>300</width><height>200</height></wndrect>"
            R"(<spathroad><item><dest type="ZEMB_UNIT" oid="ZEMB_UNIT.u1" model=""><channeloutput>UNKNOWN)"
            "</channeloutput><channel>4294967295</channel></dest></item></spathroad>"
            "<WallDesktopmode>2</WallDesktopmode></record>");

  // A default record still writes its whole skeleton. Empty texts print as an open and close pair,
  // while the empty road list prints as a self-closed element, and the two forms must not be
  // swapped.
  XML_ARCHIVE empty("record");
  XmlWriteWindowRecord(empty, LORQ_BASE_WINDOW{});
  EXPECT_EQ(XmlArchiveToText(empty),
            R"(<record version="1" type="WT_NONE"><paramfile></paramfile><groupid></groupid><wndrect><left>0</left>)"
            "<top>0</top><width>0</width><height>0</height></wndrect><spathroad/>"
            "<WallDesktopmode>0</WallDesktopmode></record>");
}

TEST(WindowXml, SceneWindowAddsOrderAttributesAfterTheRecord) {
  MODE_WINDOW window;
  // A type without a name falls back to WT_NONE, the same text as type 0, so the original number
  // can't be recovered from the XML.
  window.type = 99;  // unknown window type
  window.zorder = 3;
  window.loop = 1;
  window.cube = 4;
  XML_ARCHIVE archive("item");
  XmlWriteModeWindow(archive, window);
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<item version="1" type="WT_NONE" z-order="3" loop="1" cube="4"><paramfile></paramfile><groupid>)"
            "</groupid><wndrect><left>0</left><top>0</top><width>0</width><height>0</height></wndrect><spathroad/>"
            "<WallDesktopmode>0</WallDesktopmode></item>");
}

TEST(WindowXml, RoadGoldenTextAndRoundTrip) {
  XML_ARCHIVE archive("r");
  // The second road is all defaults and shrinks to a bare item element. It still has to be
  // written, or the list would read back with one road instead of two. In the text dest comes
  // before src, the reverse of the order in which SampleRoad fills them.
  const SPATH_ROAD_LIST roads{SampleRoad(), SPATH_ROAD{}};
  XmlWriteSpathRoadList(archive, MakeXmlField(xmlkey::spathroad, roads));
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<r version="1"><spathroad><item><dest type="ZEMB_UNIT" oid="ZEMB_UNIT.u1" model="">)"
            "<channeloutput>DP</channeloutput><channel>2</channel></dest>"
            R"(<src type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.信号一" model="型号A"><channeloutput>HDMI</channeloutput>)"
            "<channel>4294967295</channel></src>"
            R"(<routing><item type="ZEMB_MATRIX" oid="ZEMB_MATRIX.矩阵" model="M"><inportoutput>HDMI</inportoutput>)"
            "<outportoutput>HDMI</outportoutput><inport>3</inport><outport>7</outport></item></routing></item>"
            "<item/></spathroad></r>");

  // Reads from the same tree that was written, without printing and parsing in between. Equality
  // with the source list shows that omitted ends come back as defaults.
  SPATH_ROAD_LIST back;
  XmlReadSpathRoads(archive, MakeXmlField(xmlkey::spathroad, back));
  EXPECT_EQ(back, roads);
}

TEST(WindowXml, RoadReadingToleratesMissingAndUnknownParts) {
  // Type and output names match whatever their case: zemb_signal and hdmi-4k are both recognised.
  // The unknown name NOPE gives 0 for the type and for the output code. The channel text x is no
  // number and 99999999999 doesn't fit in 32 bits, so those two fields keep -1.
  XML_ARCHIVE archive = Parse(
      R"(<r><spathroad><item><src type="zemb_signal" oid="s"><channeloutput>hdmi-4k</channeloutput>)"
      R"(<channel>x</channel></src><routing><item type="NOPE"><inportoutput>NOPE</inportoutput>)"
      "<inport>-1</inport><outport>99999999999</outport></item></routing></item></spathroad></r>");
  SPATH_ROAD_LIST roads;
  XmlReadSpathRoads(archive, MakeXmlField(xmlkey::spathroad, roads));
  ASSERT_EQ(roads.size(), 1u);
  const SPATH_ROAD& road = roads[0];
  EXPECT_EQ(road.src, (SPATH_ROAD_END{"s", restype::kSignal, -1, sigtype::kHdmi4k, ""}));
  EXPECT_EQ(road.dest, SPATH_ROAD_END{});  // absent end: empty, channel none
  ASSERT_EQ(road.routing.size(), 1u);
  EXPECT_EQ(road.routing[0], (SPATH_ROUTING{"", 0, -1, 0, -1, 0, ""}));
  // Reading changes the tree: looking up the absent dest added it, along with its two empty
  // children. An archive printed after a read can therefore hold elements that its input lacked.
  EXPECT_NE(XmlArchiveToText(archive).find("<dest><channeloutput/><channel/></dest>"), std::string::npos);
}

TEST(WindowXml, RequestGoldenTextAndRoundTrip) {
  CREATE_WND_PARAM request;
  request.index = 5;
  request.type = wndtype::kDsp;
  request.wndrect = {-1, 2, 3, 4};
  request.groupid = "组";
  request.spathroad = {SampleRoad()};
  request.WallDesktopmode = 1;
  XML_ARCHIVE archive("item");
  XmlWriteWindow(archive, request);
  const std::string text = XmlArchiveToText(archive);
  // Compares the text on both sides of the road list, whose own form is pinned by the road test.
  // The rectangle members sit directly in the item here, whereas the window record wraps them in a
  // wndrect element.
  EXPECT_EQ(text.substr(0, text.find("<spathroad>")),
            R"(<item version="1" type="WT_DSP" index="5"><style>2147483648</style><groupid>组</groupid>)"
            "<left>-1</left><top>2</top><width>3</width><height>4</height>");
  EXPECT_EQ(text.substr(text.find("</spathroad>")),
            "</spathroad><WallDesktopmode>1</WallDesktopmode><enable-mark>0</enable-mark></item>");

  CREATE_WND_PARAM back;
  XmlReadWindow(archive, back);
  EXPECT_EQ(back.index, 5);
  EXPECT_EQ(back.type, wndtype::kDsp);
  EXPECT_EQ(back.wndrect, request.wndrect);
  EXPECT_EQ(back.style, wndstyle::kNone);
  EXPECT_EQ(back.groupid, "组");
  EXPECT_EQ(back.spathroad, request.spathroad);
  EXPECT_EQ(back.WallDesktopmode, 1);
  EXPECT_FALSE(back.enablemark);
}

TEST(WindowXml, RequestReadingKeepsDefaultsForMissingOrMalformedMembers) {
  // Index takes hex, so 0x10 gives 16, and a decimal number may have trailing text, so 7abc gives
  // 7. The rectangle is signed 32-bit: -2147483648 just fits, while 2147483648 and 4294967296
  // don't and leave 0. For enable-mark the text 1 sets the flag, and neither true nor 2 does. The
  // reader works on the root element whatever its name, so an item nested one level deeper is not
  // found. Truncated input still yields the 12 that was parsed.
  const struct {
    const char* text;
    std::int32_t index, type, style, left, width;
    bool enablemark;
  } cases[] = {
      {"<item/>", 0, 0, wndstyle::kNone, 0, 0, false},
      {R"(<item index="0x10" type="wt_lsp"><enable-mark>1</enable-mark></item>)", 16, 1, wndstyle::kNone, 0, 0, true},
      {R"(<item index="7abc" type="WT_BOGUS"><enable-mark>true</enable-mark></item>)", 7, 0, wndstyle::kNone, 0, 0,
       false},
      {"<item><style>32</style><left>-abc</left><width>4294967296</width></item>", 0, 0, 32, 0, 0, false},
      {"<item><style></style><left>-2147483648</left><width>-1</width></item>", 0, 0, wndstyle::kNone, INT32_MIN, -1,
       false},
      {"<item><left>2147483648</left><enable-mark>2</enable-mark></item>", 0, 0, wndstyle::kNone, 0, 0, false},
      {"<wrong-root><item index=\"3\"/></wrong-root>", 0, 0, wndstyle::kNone, 0, 0, false},
      {"<item><left>12", 0, 0, wndstyle::kNone, 12, 0, false},  // truncated
  };
  for (const auto& c : cases) {
    XML_ARCHIVE archive = Parse(c.text);
    // Declared inside the loop so that each case starts from defaults; a value left by the
    // previous case would hide a field that wasn't read.
    CREATE_WND_PARAM request;
    XmlReadWindow(archive, request);
    EXPECT_EQ(request.index, c.index) << c.text;
    EXPECT_EQ(request.type, c.type) << c.text;
    EXPECT_EQ(request.style, c.style) << c.text;
    EXPECT_EQ(request.wndrect.left, c.left) << c.text;
    EXPECT_EQ(request.wndrect.width, c.width) << c.text;
    EXPECT_EQ(request.enablemark, c.enablemark) << c.text;
    EXPECT_TRUE(request.spathroad.empty()) << c.text;
  }
}

TEST(WindowXml, StatusEntriesAndResultItemsGoldenText) {
  // Its zero index is left out of the output, and without a window there is no type attribute and
  // no record body. Handle and status still print, as unsigned all-ones values.
  WND_OPRESULT_WINDOW_STATUSTREE none;  // index 0, no window, no status yet
  WND_OPRESULT_WINDOW_STATUSTREE opened;
  opened.index = 3;
  opened.handle = 12;
  // The pair prints as one 64-bit number with the first value in the low half and the second in
  // the high half: 0x10001 shifted left by 32 bits is 281479271677952.
  opened.status = {0, 0x10001};
  opened.window = std::make_shared<LORQ_BASE_WINDOW>();
  opened.window->type = wndtype::kLsp;
  // The second text is absent from the expected output. The status packs to 0x30001 shifted left
  // by 32 bits, plus 5, which is 844429225099269.
  RESULT_ITEM parent{"SetWndPosition", "not written", {5, 0x30001}, "01-02", restype::kUnit, {}};
  // Children nest under a subroutine element, and an item without children still writes an empty
  // one. The second child's type code has no name and prints as RT_NOTSUPPORTED.
  parent.children = {RESULT_ITEM{"子", "", {0, 0x30002}, "a", restype::kUnit, {}},
                     RESULT_ITEM{"b", "", {}, "", 0x4242, {}}};
  opened.items = {parent};
  const std::vector<WND_OPRESULT_WINDOW_STATUSTREE> results{none, opened};
  XML_ARCHIVE archive("response");
  XmlWriteStatusTree(archive, MakeXmlField(xmlkey::window, results));
  EXPECT_EQ(xmltest::PrintedAndReparsed(archive),
            R"(<response version="1"><window>)"
            R"(<item handle="4294967295" status="18446744073709551615"><statustree/></item>)"
            R"(<item index="3" handle="12" status="281479271677952" type="WT_LSP"><paramfile></paramfile>)"
            "<groupid></groupid><wndrect><left>0</left><top>0</top><width>0</width><height>0</height></wndrect>"
            "<spathroad/><WallDesktopmode>0</WallDesktopmode><statustree>"
            R"(<item type="ZEMB_UNIT"><action>SetWndPosition</action><status>844429225099269</status><oid>01-02</oid>)"
            R"(<subroutine><item type="ZEMB_UNIT"><action>子</action><status>844433520066560</status><oid>a</oid>)"
            R"(<subroutine/></item><item type="RT_NOTSUPPORTED"><action>b</action><status>0</status><oid></oid>)"
            "<subroutine/></item></subroutine></item></statustree></item></window></response>");
}

TEST(WindowXml, WallRequestListRoundTripKeepsServerSideDefaults) {
  WALL_WND_REQUEST wall;
  wall.oid = "ZEMB_VWALL.大屏";
  for (int i = 1; i <= 2; ++i) {
    INNER_CREATE_WND_PARAM request;
    request.index = i;
    request.type = wndtype::kLsp;
    request.wndrect = {i, 0, 100, 100};
    request.groupid = "g" + std::to_string(i);
    // The two requests get different flags, so a reader that ignored the element or set it for
    // both would fail on one of them.
    request.enablemark = i == 2;
    // Set here to show that it gets lost: the request form has no element for it, so it reads back
    // empty.
    request.paramfile = "server side only";
    wall.window.push_back(request);
  }
  XML_ARCHIVE archive("request");
  const std::vector<WALL_WND_REQUEST> walls{wall};
  XmlWriteWindowRefList(archive, MakeXmlField(xmlkey::record, walls));
  const std::string text = XmlArchiveToText(archive);
  EXPECT_EQ(text.substr(0, text.find("<style>")),
            R"(<request version="1"><record><item oid="ZEMB_VWALL.大屏"><window><item type="WT_LSP" index="1">)");

  XML_ARCHIVE read;
  // This parses the text into the default-constructed archive as well as reading the version. It
  // must come before the list read, which would otherwise find no node to work on.
  XmlGetVersion(read, text);
  std::vector<WALL_WND_REQUEST> back;
  XmlReadWindowRefList(read, MakeXmlField(xmlkey::record, back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].oid, wall.oid);
  // Asserted before the loop, since indexing a shorter list would be out of bounds.
  ASSERT_EQ(back[0].window.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const INNER_CREATE_WND_PARAM& got = back[0].window[i];
    EXPECT_EQ(got.index, wall.window[i].index);
    EXPECT_EQ(got.wndrect, wall.window[i].wndrect);
    EXPECT_EQ(got.groupid, wall.window[i].groupid);
    EXPECT_EQ(got.enablemark, wall.window[i].enablemark);
    EXPECT_EQ(got.paramfile, "");  // not part of the request form
    EXPECT_EQ(got.handle, -1);
  }
}

TEST(WindowXml, PairListHoldsTextAndRequestItems) {
  WALL_WND_REQUEST wall;
  wall.oid = "w";
  XML_ARCHIVE archive("VResource");
  // The text and the list become first and second directly under the record element, with no item
  // around the pair. The request's empty window list still prints as an element.
  XmlWritePairList(archive, xmlkey::record, "文本", {wall});
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<VResource version="1"><record><first>文本</first><second><item oid="w"><window/></item></second>)"
            "</record></VResource>");
}

}  // namespace
