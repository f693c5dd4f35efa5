/*
 * Checks the XML of whole lists: resources with their groups, move items, changes of rights, oid
 * and value pairs, and the signal list sent as a payload. The writing tests hand a lambda to
 * Printed or ItemText, which supply the archive, and compare the resulting text. The reading tests
 * parse text into an archive first and then read records out of it, including malformed and
 * cut-off input. Null pointers are mixed into several lists to show that they leave no trace in
 * the output.
 */
#include "core/list_xml.h"

#include <gtest/gtest.h>

#include "core/record_xml.h"
#include "core/type_codes.h"
#include "core/xml_keys.h"
#include "xml_test_support.h"
#include "platform/text.h"

namespace {

using xmltest::Make;

// Prints once without parsing again. The end tag is left in place, so an expected text must finish
// with </item>.
template <class Write>
std::string ItemText(Write write) {
  XML_ARCHIVE archive("item");
  write(archive);
  std::string text = XmlArchiveToText(archive);
  text.erase(0, text.find('>') + 1);  // the item's own start tag carries version="1"; keep its content
  return text;
}

// What write puts into a "record" element; the text survives parsing and printing again.
template <class Write>
std::string Printed(Write write) {
  XML_ARCHIVE archive("record");
  write(archive);
  return xmltest::PrintedAndReparsed(archive);
}

// Sets just the output, so the expected texts show the defaults for the rest: AttachAudo false,
// SoundChannels 1 and an empty model. Each call makes a new object.
std::shared_ptr<SIGNAL_RESOURCE> Signal() {
  auto signal = Make<SIGNAL_RESOURCE>("ZEMB_SIGNAL.s", restype::kSignal, "信号");
  signal->output = sigtype::kVideo;
  return signal;
}

TEST(ListXml, TypedAndGroupedListsGoldenText) {
  RESOURCE_LIST_WITH_GROUP list;
  list.type = restype::kSignal;
  list.detail = true;
  list.resources = {Signal()};
  list.groupid = "ZEMB_GROUP.组";
  auto group = Make<GROUP_RESOURCE>("ZEMB_GROUP.组", restype::kGroup, "组");
  group->leaf = restype::kSignal;
  // The null group is skipped and produces no empty item. The leaf type set above does not show up
  // in the group's short form.
  list.groups = {group, nullptr};
  EXPECT_EQ(Printed([&](const XML_ARCHIVE& a) { XmlWriteGroupedResourceList(a, list); }),
            R"(<record version="1" type="ZEMB_SIGNAL" detail="true" groupid="ZEMB_GROUP.组"><list>)"
            R"(<item type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.s" name="信号"><output>VIDEO</output><AttachAudo>false)"
            "</AttachAudo><SoundChannels>1</SoundChannels><model></model><extra/></item></list>"
            R"(<group><item type="ZEMB_GROUP" oid="ZEMB_GROUP.组" name="组"/></group></record>)");

  RESOURCE_LIST empty;
  // A type code without a name is written as RT_NOTSUPPORTED. Both <list/> and <group/> are
  // expected even when there is nothing to put in them.
  empty.type = 0x4242;
  EXPECT_EQ(Printed([&](const XML_ARCHIVE& a) { XmlWriteTypedResourceList(a, empty); }),
            R"(<record version="1" type="RT_NOTSUPPORTED" detail="false"><list/><group/></record>)");
}

TEST(ListXml, MoveItemsAndNoticeItemLists) {
  RESOURCE_MOVE_ITEM move;
  move.groupid = "ZEMB_GROUP.目标";
  // The groupid is an attribute of the start tag, which ItemText cuts off, so this line checks
  // just that an empty oid_list is still written.
  EXPECT_EQ(ItemText([&](const XML_ARCHIVE& a) { XmlWriteMoveItem(a, move); }), "<oid_list/></item>");
  move.oid_list = {Signal(), nullptr};
  EXPECT_EQ(Printed([&](const XML_ARCHIVE& a) { XmlWriteMoveList(a, {move}); }),
            R"(<record version="1"><item groupid="ZEMB_GROUP.目标"><oid_list><item type="ZEMB_SIGNAL" )"
            R"(oid="ZEMB_SIGNAL.s" name="信号"/></oid_list></item></record>)");
  // The null in the middle leaves no gap, and the repeated signal is written twice: this list does
  // not remove duplicates. Its items take the short form with type, oid and name.
  EXPECT_EQ(Printed([&](const XML_ARCHIVE& a) { XmlWriteResourceList(a, {Signal(), nullptr, Signal()}); }),
            R"(<record version="1"><item type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.s" name="信号"/>)"
            R"(<item type="ZEMB_SIGNAL" oid="ZEMB_SIGNAL.s" name="信号"/></record>)");

  RESOURCE_LIST_WITH_GROUP notice;
  notice.type = restype::kSignal;
  notice.detail = true;
  notice.resources = {Signal()};
  // Here the entry becomes an item below the record, and the empty groupid is still written as
  // groupid="". The text is compared up to <list>, since the signal's full form is pinned down in
  // the first test.
  const std::string text = Printed([&](const XML_ARCHIVE& a) { XmlWriteGroupedResourceLists(a, {notice}); });
  EXPECT_EQ(text.substr(0, text.find("<list>")),
            R"(<record version="1"><item type="ZEMB_SIGNAL" detail="true" groupid="">)");
  EXPECT_NE(text.find("<extra/>"), std::string::npos);  // the full signal form
}

TEST(ListXml, RightsChangesGoldenText) {
  USER_RIGHT_CHANGE none;
  none.user = "ZEMB_CLIENT.u";
  // The change has no type set, so neither add nor del is written, although add holds a right.
  none.add = {std::make_shared<RESOURCE_RIGHT>()};
  EXPECT_EQ(Printed([&](const XML_ARCHIVE& a) { XmlWriteRightChange(a, none); }),
            R"(<record version="1" type="RT_NOTSUPPORTED" user="ZEMB_CLIENT.u"/>)");

  USER_RIGHT_CHANGE walls;
  walls.user = "ZEMB_CLIENT.u";
  walls.type = restype::kWall;
  auto right = std::make_shared<WALL_RIGHT>();
  // The right has its own type, separate from that of the change, and it is the one printed on the
  // inner item. It has to be set here because make_shared does not derive it.
  right->type = restype::kWall;
  // Stored as column, row, column, row: 0, 1, 2, 3 prints as startrow 1, startcol 0, endrow 3,
  // endcol 2.
  right->list = {{"ZEMB_VWALL.墙", 0, 1, 2, 3}};
  // With a known type both elements are written, so the untouched add side appears as <add/>.
  walls.del = {right};
  EXPECT_EQ(Printed([&](const XML_ARCHIVE& a) { XmlWriteRightChange(a, walls); }),
            R"(<record version="1" type="ZEMB_VWALL" user="ZEMB_CLIENT.u"><add/><del><item type="ZEMB_VWALL"><list>)"
            R"(<item wallid="ZEMB_VWALL.墙"><startrow>1</startrow><startcol>0</startcol><endrow>3</endrow>)"
            "<endcol>2</endcol></item></list></item></del></record>");

  USER_RIGHT_CHANGE signals;
  signals.user = "ZEMB_CLIENT.u";
  signals.type = restype::kSignal;
  auto oids = std::make_shared<RESOURCE_RIGHT>();
  oids->type = restype::kSignal;
  // Expected as a, b: the list is sorted and the second b is dropped.
  oids->list = {"ZEMB_SIGNAL.b", "ZEMB_SIGNAL.a", "ZEMB_SIGNAL.b"};
  signals.add = {oids, right, nullptr};  // a wall right in a signal change keeps its own form
  EXPECT_EQ(Printed([&](const XML_ARCHIVE& a) { XmlWriteRightChangeList(a, {signals}); }),
            R"(<record version="1"><item type="ZEMB_SIGNAL" user="ZEMB_CLIENT.u"><add><item type="ZEMB_SIGNAL"><list>)"
            "<item>ZEMB_SIGNAL.a</item><item>ZEMB_SIGNAL.b</item></list></item>"
            R"(<item type="ZEMB_VWALL"><list><item wallid="ZEMB_VWALL.墙"><startrow>1</startrow><startcol>0</startcol>)"
            "<endrow>3</endrow><endcol>2</endcol></item></list></item></add><del/></item></record>");
}

TEST(ListXml, OidValueListsRead) {
  // A missing attribute leaves its half of the pair empty but keeps the pair. An empty VData, a
  // different element or no element at all gives no pairs.
  const struct {
    const char* text;
    std::vector<OID_VALUE> expected;
  } cases[] = {
      {R"(<VData><item oid="a" value="1"/><item oid="参数" value="值"/></VData>)", {{"a", "1"}, {"参数", "值"}}},
      {R"(<VData><item value="v"/><item oid="o"/></VData>)", {{"", "v"}, {"o", ""}}},
      {"<VData/>", {}},
      {"<other/>", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    XML_ARCHIVE archive;
    // The added root keeps the text well-formed even for the empty case.
    XmlParseText(std::string("<r>") + c.text + "</r>", archive);
    std::vector<OID_VALUE> pairs;
    XmlReadOidValueList(archive, MakeXmlField("VData", pairs));
    EXPECT_EQ(pairs, c.expected) << c.text;
  }
}

TEST(ListXml, SignalListPayloadRoundTrip) {
  auto audio = Make<BASE_SIGNAL_RESOURCE>("ZEMB_SIGNAL.甲", restype::kSignal, "甲");
  audio->AttachAudo = true;
  audio->SoundChannels = 2;
  audio->output = sigtype::kHdmi4k;
  audio->model = "型号";
  // Left at its defaults, so the round trip also covers values that were never set by hand.
  auto plain = Make<BASE_SIGNAL_RESOURCE>("ZEMB_SIGNAL.乙", restype::kSignal, "乙");
  XML_ARCHIVE sender("VResource");
  XmlWriteResourcesByType(restype::kSignal, false, sender, {audio, plain});
  const std::string payload = XmlArchiveToText(sender);

  // The same payload is read as plain UTF-8 and as UTF-16 LE. The three bytes in front are the
  // UTF-8 byte order mark, which converts to FF FE at the start of the second form.
  for (const std::string& bytes : {payload, platform::Utf8ToUtf16LeBytes("\xEF\xBB\xBF" + payload)}) {
    XML_ARCHIVE receiver;
    // Has to come before the read: this call parses the bytes into the archive that
    // XmlReadSignalList then walks.
    XmlGetVersion(receiver, bytes);
    std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> signals;
    XmlReadSignalList(receiver, xmlkey::list, signals);
    ASSERT_EQ(signals.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const BASE_SIGNAL_RESOURCE& sent = i == 0 ? *audio : *plain;
      EXPECT_EQ(signals[i]->oid, sent.oid);
      EXPECT_EQ(signals[i]->name, sent.name);
      EXPECT_EQ(signals[i]->type, sent.type);
      EXPECT_EQ(signals[i]->output, sent.output);
      EXPECT_EQ(signals[i]->AttachAudo, sent.AttachAudo);
      EXPECT_EQ(signals[i]->SoundChannels, sent.SoundChannels);
      EXPECT_EQ(signals[i]->model, sent.model);
    }
  }
}

TEST(ListXml, MalformedSignalPayloadsGiveNoEmptyEntries) {
  // The root's name does not matter, as the <wrong> case still gives 1. Text between two items
  // counts as an entry, giving 3, while an element named x beside one item leaves the count at 1.
  const struct {
    const char* text;
    std::size_t count;
  } cases[] = {
      {"", 0},
      {"<VResource/>", 0},
      {"<VResource><list/></VResource>", 0},
      {R"(<VResource><list><x oid="a"/><item oid="b"/></list></VResource>)", 1},
      {R"(<VResource><list><item oid="a"/>text<item oid="b"/></list></VResource>)", 3},
      {R"(<wrong><list><item oid="a"/></list></wrong>)", 1},
      {R"(<VResource><list><item oid="a"/><item oid="b)", 2},  // truncated: what was parsed
  };
  for (const auto& c : cases) {
    XML_ARCHIVE archive;
    XmlGetVersion(archive, c.text);
    std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> signals;
    XmlReadSignalList(archive, xmlkey::list, signals);
    EXPECT_EQ(signals.size(), c.count) << c.text;
    // The count alone would not reveal a null pointer in the list, so the entries are checked one
    // by one, including the one that comes from bare text.
    for (const auto& signal : signals) EXPECT_TRUE(signal) << c.text;
  }
}

}  // namespace
