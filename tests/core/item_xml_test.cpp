/*
 * Pins down the exact XML text written for the list entries of scenes, plans, walls, processors,
 * ports and decollators. Most tests fill a container, pass it with an entry writer to ListText and
 * compare the whole printed document, so a change in element order, attribute order or number
 * format shows up as a failure. The desktop list is also read back, once from its own output and
 * once from malformed input.
 */
#include "core/item_xml.h"

#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "core/xml_keys.h"
#include "xml_test_support.h"

namespace {

// The list written by write under "l"; it survives parsing and printing again.
template <class Container, class Write>
std::string ListText(const Container& entries, Write write) {
  // The root "r" is what puts <r version="1"> in front of the expected texts, and the field name
  // "l" gives the list element inside it.
  XML_ARCHIVE archive("r");
  XmlWriteList(archive, MakeXmlField("l", entries), write);
  return xmltest::PrintedAndReparsed(archive);
}

TEST(ItemXml, SceneWindowDataGoldenText) {
  MODE_SUBWALL_ITEM data;
  data.wallid = "ZEMB_VWALL.副墙";
  // Fields not set here appear with their defaults: loop and cube as 0, the rectangle as four
  // zeros. Empty strings print as a start and end tag, while the empty spathroad list prints as a
  // single closed tag.
  MODE_WINDOW window;
  window.type = wndtype::kDsp;
  window.zorder = 2;
  data.window = {window};
  // Given as DSP, LSP but expected as LSP, DSP: the container sorts by number, so the order of
  // filling does not reach the text. The same happens to {9, 3} below, which prints as 3, 9.
  data.closedwndtype = {wndtype::kDsp, wndtype::kLsp};
  data.cleararea = {WND_RECT{-5, 0, 10, 20}};
  // The desktop number keeps its sign and prints as -1, unlike the cube indexes and channels in
  // other tests, which print as unsigned.
  data.CubeDesktop = {CUBE_DESKTOP{{1, 2}, -1}};
  data.ModeMDeviceVideoClose = {9, 3};
  const std::vector<MODE_SUBWALL_ITEM> slaves{data};
  EXPECT_EQ(ListText(slaves, XmlWriteSubwallItem),
            R"(<r version="1"><l><item wallid="ZEMB_VWALL.副墙"><window><item type="WT_DSP" z-order="2" loop="0" cube="0">)"
            "<paramfile></paramfile><groupid></groupid><wndrect><left>0</left><top>0</top><width>0</width>"
            "<height>0</height></wndrect><spathroad/><WallDesktopmode>0</WallDesktopmode></item></window>"
            R"(<closedwndtype><item type="WT_LSP"/><item type="WT_DSP"/></closedwndtype>)"
            "<cleararea><item><left>-5</left><top>0</top><width>10</width><height>20</height></item></cleararea>"
            R"(<CubeDesktop><item x="1" y="2" desktop="-1"/></CubeDesktop>)"
            "<ModeMDeviceVideoClose><item>3</item><item>9</item></ModeMDeviceVideoClose><ModeMDeviceAudioClose/>"
            "</item></l></r>");
}

TEST(ItemXml, DesktopListRoundTripAndMalformedEntries) {
  XML_ARCHIVE archive("r");
  const std::vector<CUBE_DESKTOP> desktops{{{0, 1}, -1}, {{7, 3}, 2}};
  XmlWriteCubeDesktop(archive, MakeXmlField(xmlkey::CubeDesktop, desktops));
  std::vector<CUBE_DESKTOP> back;
  XmlReadDesktopList(archive, MakeXmlField(xmlkey::CubeDesktop, back));
  EXPECT_EQ(back, desktops);

  XML_ARCHIVE bad;
  // Three children give three entries. In the first, "a" is no number and -2147483649 is one below
  // the 32-bit minimum, so both become 0, as does the missing y. The element named other is still
  // read and gives y = 4, and the bare text gives an entry of zeros.
  XmlParseText(R"(<r><CubeDesktop><item x="a" desktop="-2147483649"/><other y="4"/>text</CubeDesktop></r>)", bad);
  std::vector<CUBE_DESKTOP> read;
  XmlReadDesktopList(bad, MakeXmlField(xmlkey::CubeDesktop, read));
  EXPECT_EQ(read, (std::vector<CUBE_DESKTOP>{{{0, 0}, 0}, {{0, 4}, 0}, {{0, 0}, 0}}));
}

TEST(ItemXml, PlanStepsAndWeekdays) {
  // The action decides which attribute is written. Delay prints its milliseconds and drops the id,
  // ApplyMode prints the id as modeid, and the power actions print it as wallid. Both kNone and
  // the unknown action 9 become "None" with neither value.
  const std::vector<PLAN_STEP> steps{{planaction::kDelay, 500, "ignored"},
                                     {planaction::kApplyMode, 0, "ZEMB_SCENE.场景"},
                                     {planaction::kPowerOn, 0, "ZEMB_VWALL.w"},
                                     {planaction::kPowerOff, 0, "ZEMB_VWALL.w"},
                                     {planaction::kNone, 5, "x"},
                                     {9, 5, "x"}};
  EXPECT_EQ(ListText(steps, XmlWritePlanStep),
            R"(<r version="1"><l><item action="Delay" milliseconds="500"/><item action="ApplyMode" modeid="ZEMB_SCENE.场景"/>)"
            R"(<item action="PowerOn" wallid="ZEMB_VWALL.w"/><item action="PowerOff" wallid="ZEMB_VWALL.w"/>)"
            R"(<item action="None"/><item action="None"/></l></r>)");
  // The set iterates as 0, 1, 6, hence Sun, Mon, Sat.
  const std::set<std::int32_t> week{1, 0, 6};
  EXPECT_EQ(ListText(week, XmlWriteWeekday),
            R"(<r version="1"><l><item day="Sun"/><item day="Mon"/><item day="Sat"/></l></r>)");
}

TEST(ItemXml, WallAndProcessorItems) {
  // The index is printed as an unsigned 32-bit number, so -1 becomes 4294967295, which is 2^32 -
  // 1.
  const std::vector<WALL_LSP_ITEM> lsp{{"ZEMB_UNIT.单元", {-1, 0}}};
  EXPECT_EQ(ListText(lsp, XmlWriteLspItem),
            R"(<r version="1"><l><item oid="ZEMB_UNIT.单元"><index x="4294967295" y="0"/></item></l></r>)");
  // The two index pairs are the begin and end corners. In the display entry, slot 2 prints as it
  // is and channel -1 takes the unsigned form.
  const std::vector<WALL_PRO_ITEM> pro{{"ZEMB_PROCESSOR.p", {0, 0}, {3, 1}, {{"10.0.0.1", {1, 1}, 2, -1}}}};
  EXPECT_EQ(ListText(pro, XmlWriteProItem),
            R"(<r version="1"><l><item oid="ZEMB_PROCESSOR.p"><beginindex x="0" y="0"/><endindex x="3" y="1"/>)"
            R"(<display><item ip="10.0.0.1" slot="2" channel="4294967295"><cube x="1" y="1"/></item></display>)"
            "</item></l></r>");
  const std::vector<std::string> collect{"10.0.0.2"};
  EXPECT_EQ(ListText(collect, XmlWriteCollectEntry), R"(<r version="1"><l><item ip="10.0.0.2"/></l></r>)");
  const std::vector<MDEVICE_POS_ITEM> positions{{"ZEMB_MDEVICE.m", {0, 1}, {2, 3}}};
  EXPECT_EQ(ListText(positions, XmlWriteDevicePosition),
            R"(<r version="1"><l><item oid="ZEMB_MDEVICE.m"><beginindex x="0" y="1"/><endindex x="2" y="3"/></item>)"
            "</l></r>");
}

TEST(ItemXml, PortDescriptions) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = 1;
  // 0x17 has no name in the type codes and prints as UNKNOWN instead of being dropped, so the
  // entry count is kept.
  input.support = {sigtype::kHdmi, sigtype::kVideo, 0x17};
  // Unlike a headwater's channel, the output count prints signed, as -1.
  input.outputcount = -1;
  // Copied before desc is set, so the pair shows that an empty desc leaves the attribute out while
  // a filled one adds it between logicno and output-count.
  SPATH_INPUT_DYNAMIC named = input;
  named.desc = "输入一";
  named.headwater = {{"ZEMB_SIGNAL.s", restype::kSignal, -1}, {"ZEMB_MATRIX.m", restype::kMatrix, 4}};
  const std::vector<SPATH_INPUT_DYNAMIC> inputs{input, named};
  EXPECT_EQ(ListText(inputs, XmlWriteInputPort),
            R"(<r version="1"><l><item logicno="1" output-count="-1"><support><item output="VIDEO"/><item output="HDMI"/>)"
            R"(<item output="UNKNOWN"/></support><headwater/></item>)"
            R"(<item logicno="1" desc="输入一" output-count="-1"><support><item output="VIDEO"/><item output="HDMI"/>)"
            R"(<item output="UNKNOWN"/></support><headwater><item type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.s">)"
            R"(<channel>4294967295</channel></item><item type="ZEMB_MATRIX" oid="ZEMB_MATRIX.m"><channel>4</channel>)"
            "</item></headwater></item></l></r>");

  SPATH_OUTPUT_STATIC output;
  output.logicno = 2;
  output.desc = "out";
  // Prints in ascending order as 1, 3. The support set is left empty and still yields its own
  // <support/> element.
  output.availableinput = {3, 1};
  const std::vector<SPATH_OUTPUT_STATIC> outputs{output};
  EXPECT_EQ(ListText(outputs, XmlWriteOutputPort),
            R"(<r version="1"><l><item logicno="2" desc="out"><support/><availableinput><item>1</item><item>3</item>)"
            "</availableinput></item></l></r>");

  // This writer adds a child straight to the archive's root, not to a list, so the root is named
  // "item" here and the text is printed without ListText.
  XML_ARCHIVE device("item");
  XmlWriteOutputType(device, 0x42);
  EXPECT_EQ(XmlArchiveToText(device), R"(<item version="1"><output output="UNKNOWN"/></item>)");
}

TEST(ItemXml, DecollatorItemsAndWallAreas) {
  // The values land in order: row 1, column 2, outport 3, then one window with inport 4 and a
  // rectangle whose negative top stays -1.
  const std::vector<DECOLLATOR_ITEM> items{{1, 2, 3, {{4, {0, -1, 5, 6}}}}};
  EXPECT_EQ(ListText(items, XmlWriteDecollatorItem),
            "<r version=\"1\"><l><item><row>1</row><column>2</column><outport>3</outport><window><item><inport>4</inport>"
            "<wndrect><left>0</left><top>-1</top><width>5</width><height>6</height></wndrect></item></window></item>"
            "</l></r>");
  // The struct holds column before row, but the XML writes row before column: 1, 2, 3, 4 comes out
  // as startrow 2, startcol 1, endrow 4, endcol 3. Swapping either order would silently turn the
  // area on its side.
  const std::vector<WALL_AREA> areas{{"ZEMB_VWALL.墙", 1, 2, 3, 4}};
  EXPECT_EQ(ListText(areas, XmlWriteWallArea),
            R"(<r version="1"><l><item wallid="ZEMB_VWALL.墙"><startrow>2</startrow><startcol>1</startcol>)"
            "<endrow>4</endrow><endcol>3</endcol></item></l></r>");
}

}  // namespace
