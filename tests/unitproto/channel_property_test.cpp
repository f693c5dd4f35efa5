// Channel-property documents from a folder of templates written by the tests, and the LCD line's set
// packets and value lists.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "test_support.h"
#include "unit_test_support.h"
#include "unitproto/channel_param_keys.h"
#include "unitproto/channel_property_files.h"
#include "unitproto/qeb_channel_writers.h"
#include "unitproto/qeb_lcd_projector.h"
#include "unitproto/zuk3_projector.h"

namespace {

using unit_test::Hex;

// Tests how channel settings become property documents and LCD packets. The fixture writes one
// template for each name in this list into a temporary folder; a fill made from parameter
// structures or unit replies picks a template by name, and WriteChannelPropertyDocument puts the
// values in and prints the result. The tests parse that text again and compare single attributes.
// The unit tests reach the same folder through a host object and need the input kind of the port
// set first.
constexpr const char* kTemplateFiles[] = {
    "CubeChannelProperty_Video_ZUK3_low.xml",
    "CubeChannelProperty_Video_4K3DSP.xml",
    "CubeChannelProperty_Video.xml",
    "CubeChannelProperty_YCRCB_ZUK3_low.xml",
    "CubeChannelProperty_YCRCB_4K3DSP.xml",
    "CubeChannelProperty_YCRCB.xml",
    "CubeChannelProperty_ARGB_ZUK3_low.xml",
    "CubeChannelProperty_ARGB.xml",
    "CubeChannelProperty_DRGB_ZUK3_low.xml",
    "CubeChannelProperty_DRGB_4K3DSP.xml",
    "CubeChannelProperty_DRGB.xml",
    "CubeChannelProperty_HDMI_4K3D.xml",
    "CubeChannelProperty_HDMI_4K3DSP.xml",
    "CubeChannelProperty_HDMI.xml",
    "CubeChannelProperty_DP_4K3D.xml",
    "CubeChannelProperty_SDI_4K3DSP.xml",
    "CubeChannelProperty_SDI.xml",
    "CubeChannelProperty_Video_QEB.xml",
    "CubeChannelProperty_YCRCB_QEB.xml",
    "CubeChannelProperty_ARGB_QEB.xml",
    "CubeChannelProperty_DRGB_HDMI_LOOP_QEB.xml",
    "CubeChannelProperty_HDMI_QEBLCD.xml",
};

// Every template lists every key with a control kind, plus items the writers must leave alone; the root
// names its file so that a test sees which one was chosen.
std::string PropertyTemplate(const std::string& file) {
  std::string items;
  // The keys come from the library's own list, so a key added there appears in the templates
  // without a change here.
  for (const std::string_view key : ChannelParamKeys())
    items += "    <item oid=\"" + std::string(key) + "\" ui=\"spin\"/>\n";
  // The fixed parts are there to catch a writer that goes too far: items without a key or without
  // a control kind, a note with a known key, and a second param. The escaped caption shows that
  // other attributes survive loading and printing.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- written by the tests -->\n"
         "<CubeChannelPropertyDesp file=\"" +
         file + "\">\n  <param caption=\"a &amp; b\">\n" + items +
         "    <item oid=\"Z3.SigIndex\" ui=\"edit\"/>\n    <item oid=\"HDMI_ELECLLEVEL\" ui=\"combox\"/>\n"
         "    <item ui=\"edit\"/>\n    <item oid=\"NoControl\"/>\n    <note oid=\"LspOffset\" ui=\"spin\"/>\n"
         "  </param>\n  <param><item oid=\"LspOffset\" ui=\"spin\"/></param>\n"
         "  <radiogroup>\n    <option oid=\"ImageEnhance\"/>\n    <option oid=\"Gain\"/>\n  </radiogroup>\n"
         "</CubeChannelPropertyDesp>\n";
}

class ChannelProperty : public ::testing::Test {
 protected:
  ChannelProperty() {
    // Each test gets a fresh folder with the full set, so a test may overwrite or delete templates
    // without affecting the next one.
    for (const char* file : kTemplateFiles) test_support::WriteBytes(folder_.Path() / file, PropertyTemplate(file));
  }
  const std::filesystem::path& Folder() const { return folder_.Path(); }

  // Parses a written document; the test fails when it is not well-formed.
  static pugi::xml_node Root(pugi::xml_document& document, const std::string& xml) {
    // Loading discards the document's previous tree, so nodes taken from an earlier call are no
    // longer valid and the tests fetch the root again after each write. On a parse failure the
    // test goes on with an empty node, which pugixml lets the helpers query.
    EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
    return document.child("CubeChannelPropertyDesp");
  }
  static pugi::xml_node Item(pugi::xml_node root, const char* key) {
    // Looks among the items of the first param alone.
    return root.child("param").find_child_by_attribute("item", "oid", key);
  }
  static std::string Value(pugi::xml_node root, const char* key) {
    const pugi::xml_attribute value = Item(root, key).attribute("value");
    return value ? value.value() : "<none>";
  }

  test_support::TempFolder folder_;
};

TEST_F(ChannelProperty, TemplateChoiceByGroupGenerationAndChannel) {
  using G = ZUK3_CHANNEL_GROUP;
  // Generation 0 takes the low variant where its group has one; HDMI borrows that of DRGB, and SDI
  // uses its plain file. Elsewhere the channel can decide too: DRGB of generation 4 takes the
  // 4K3DSP file for channel 0 but the plain one for channel 2, and SDI of generation 5 takes the
  // DP file for channel 7 and the SP file for channel 4. Generations 1 and 3 get the plain files
  // in the cases here.
  const struct {
    G group;
    std::int32_t generation;
    std::int32_t channel;
    const char* file;
  } cases[] = {
      {G::kVideo, 0, 0, "CubeChannelProperty_Video_ZUK3_low.xml"},
      {G::kVideo, 2, 1, "CubeChannelProperty_Video_4K3DSP.xml"},
      {G::kVideo, 4, 0, "CubeChannelProperty_Video_4K3DSP.xml"},
      {G::kVideo, 5, 0, "CubeChannelProperty_Video.xml"},
      {G::kVideo, 3, 0, "CubeChannelProperty_Video.xml"},
      {G::kYcrcb, 0, 2, "CubeChannelProperty_YCRCB_ZUK3_low.xml"},
      {G::kYcrcb, 2, 2, "CubeChannelProperty_YCRCB_4K3DSP.xml"},
      {G::kYcrcb, 5, 2, "CubeChannelProperty_YCRCB.xml"},
      {G::kArgb, 0, 1, "CubeChannelProperty_ARGB_ZUK3_low.xml"},
      {G::kArgb, 4, 1, "CubeChannelProperty_ARGB.xml"},
      {G::kDrgb, 0, 0, "CubeChannelProperty_DRGB_ZUK3_low.xml"},
      {G::kDrgb, 2, 0, "CubeChannelProperty_DRGB.xml"},
      {G::kDrgb, 4, 0, "CubeChannelProperty_DRGB_4K3DSP.xml"},
      {G::kDrgb, 4, 2, "CubeChannelProperty_DRGB.xml"},
      {G::kDrgb, 5, 3, "CubeChannelProperty_DRGB_4K3DSP.xml"},
      {G::kHdmi, 0, 3, "CubeChannelProperty_DRGB_ZUK3_low.xml"},
      {G::kHdmi, 2, 3, "CubeChannelProperty_HDMI_4K3DSP.xml"},
      {G::kHdmi, 4, 5, "CubeChannelProperty_HDMI.xml"},
      {G::kHdmi, 5, 5, "CubeChannelProperty_HDMI_4K3D.xml"},
      {G::kHdmi, 1, 3, "CubeChannelProperty_HDMI.xml"},
      {G::kSdi, 0, 4, "CubeChannelProperty_SDI.xml"},
      {G::kSdi, 4, 7, "CubeChannelProperty_SDI.xml"},
      {G::kSdi, 5, 7, "CubeChannelProperty_DP_4K3D.xml"},
      {G::kSdi, 5, 4, "CubeChannelProperty_SDI_4K3DSP.xml"},
      {G::kSdi, 4, 6, "CubeChannelProperty_SDI_4K3DSP.xml"},
      {G::kSdi, 3, 4, "CubeChannelProperty_SDI.xml"},
      {G::kOffsets, 0, 9, "CubeChannelProperty_DRGB.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.generation) + "/" + std::to_string(c.channel));
    EXPECT_EQ(Zuk3PropertyTemplate(c.group, c.generation, c.channel), c.file);
  }
}

TEST_F(ChannelProperty, VideoDocumentCarriesValuesRadioGroupsAndTheReadOnlyRule) {
  // Mixes codes that have a word, such as enhance 2, with codes that have none, such as
  // decoloration 2 and format 7, and with plain numbers.
  ZUK3_VIDEO_PARAM video;
  video.offsets.lwd = -12;
  video.decoloration = 2;
  video.format = 7;
  video.gain = 1;
  video.sigIndex = 0xFF;
  video.image.enhance = 2;
  video.image.sharpen = 40;
  std::string xml;
  ASSERT_TRUE(WriteChannelPropertyDocument(Folder(), Zuk3VideoPropertyFill(2, video), xml));
  // rfind with position 0 tests whether the text starts with the element, which means that the
  // template's declaration and comment are gone.
  EXPECT_EQ(xml.rfind("<CubeChannelPropertyDesp", 0), 0u) << "no declaration, no comment";
  // The document is printed on one line, so the template's indentation must not come back either.
  EXPECT_EQ(xml.find('\n'), std::string::npos);
  pugi::xml_document document;
  const pugi::xml_node root = Root(document, xml);
  EXPECT_STREQ(root.attribute("file").value(), "CubeChannelProperty_Video_4K3DSP.xml");
  // The video offset is written with its sign, unlike the service offsets further down, where -12
  // appears as 65524.
  EXPECT_EQ(Value(root, "LwdOffset"), "-12");
  EXPECT_EQ(Value(root, "Z3.Decoloration"), "") << "a code without a word";
  EXPECT_EQ(Value(root, "Format"), "");
  EXPECT_EQ(Value(root, "ImageEnhance"), "Defrog");
  EXPECT_EQ(Value(root, "ImageOptimize_Sharpen"), "40");
  EXPECT_EQ(Value(root, "Z3.SigIndex"), "<none>") << "never written";
  EXPECT_EQ(Value(root, "NoControl"), "<none>");
  // The rule covers each item of the first param that has a control kind, even Z3.SigIndex, which
  // gets no value.
  for (const pugi::xml_node item : root.child("param").children("item")) {
    if (item.attribute("ui")) {
      EXPECT_STREQ(item.attribute("ui").value(), "readonly");
    }
  }
  EXPECT_FALSE(Item(root, "NoControl").attribute("ui")) << "no ui attribute is added";
  EXPECT_STREQ(root.child("param").child("note").attribute("ui").value(), "spin") << "only items";
  EXPECT_FALSE(root.child("param").next_sibling("param").child("item").attribute("value")) << "first param only";
  EXPECT_STREQ(root.child("param").attribute("caption").value(), "a & b");
  const pugi::xml_node group = root.child("radiogroup");
  // In a radio group the value goes to the option with the matching key; the group element itself
  // stays without one.
  EXPECT_STREQ(group.find_child_by_attribute("oid", "ImageEnhance").attribute("value").value(), "Defrog");
  EXPECT_STREQ(group.find_child_by_attribute("oid", "Gain").attribute("value").value(), "ManualGain");
  EXPECT_FALSE(group.attribute("value"));
}

TEST_F(ChannelProperty, EncodingsOfTheOtherGroups) {
  pugi::xml_document document;
  std::string xml;

  ZUK3_DRGB_PARAM drgb;
  // The same code 1 is written in two ways: the item gets an empty value, while the radio option
  // gets "DarkFieldEnhance".
  drgb.image.enhance = 1;
  drgb.mode3D = 9;
  ASSERT_TRUE(WriteChannelPropertyDocument(Folder(), Zuk3DrgbPropertyFill(5, 3, drgb), xml));
  pugi::xml_node root = Root(document, xml);
  EXPECT_STREQ(root.attribute("file").value(), "CubeChannelProperty_DRGB_4K3DSP.xml");
  EXPECT_EQ(Value(root, "ImageEnhance"), "") << "digital RGB items name only Sharpen";
  EXPECT_STREQ(root.child("radiogroup").find_child_by_attribute("oid", "ImageEnhance").attribute("value").value(),
               "DarkFieldEnhance");
  EXPECT_EQ(Value(root, "Z3.3DMode"), "3DMODE_SIDEBYSIDEHALF");
  EXPECT_STREQ(Item(root, "LspOffset").attribute("ui").value(), "spin") << "no read-only rule";

  ZUK3_HDMI_PARAM hdmi;
  hdmi.colorSpace = 6;
  hdmi.image.oddEven = 3;
  hdmi.sigIndex = 1;
  ASSERT_TRUE(WriteChannelPropertyDocument(Folder(), Zuk3HdmiPropertyFill(0, 3, hdmi), xml));
  root = Root(document, xml);
  EXPECT_STREQ(root.attribute("file").value(), "CubeChannelProperty_DRGB_ZUK3_low.xml");
  // The words for colour spaces belong to the group: HDMI code 6 is YCRCB here, and code 4 of the
  // YCRCB group below is YUV.
  EXPECT_EQ(Value(root, "Z3.ColorSpace"), "ZUK3.COLORSPACE.YCRCB");
  EXPECT_EQ(Value(root, "OddEvenSwitch"), "ZUK3.4K3D.Even");
  // For this HDMI fill the key is not written at all, which differs from the empty value in the
  // digital RGB document above.
  EXPECT_EQ(Value(root, "ImageEnhance"), "<none>");

  ZUK3_YCRCB_PARAM ycrcb;
  ycrcb.colorSpace = 4;
  ycrcb.sigIndex = 0;
  ASSERT_TRUE(WriteChannelPropertyDocument(Folder(), Zuk3YcrcbPropertyFill(1, ycrcb), xml));
  root = Root(document, xml);
  EXPECT_EQ(Value(root, "Z3.ColorSpace"), "ZUK3.COLORSPACE.YUV");
  // pugixml reads a missing attribute as an empty string, so this holds for an option that was
  // left untouched.
  EXPECT_STREQ(root.child("radiogroup").child("option").attribute("value").value(), "") << "no radio group";

  // The offset is reduced to 16 bits without a sign: 65536 - 12 = 65524.
  ASSERT_TRUE(WriteChannelPropertyDocument(Folder(), Zuk3OffsetsPropertyFill({-12, 1, 2, 3}), xml));
  root = Root(document, xml);
  EXPECT_EQ(Value(root, "LspOffset"), "65524") << "service offsets are unsigned";
}

TEST_F(ChannelProperty, AnExistingValueIsReplacedAndAMissingTemplateChangesNothing) {
  // Replaces the fixture's template by a minimal one, so that the whole output can be compared as
  // text.
  test_support::WriteBytes(Folder() / "CubeChannelProperty_ARGB.xml",
                           "<CubeChannelPropertyDesp><param><item oid=\"RGain\" value=\"old\" ui=\"spin\"/>"
                           "</param></CubeChannelPropertyDesp>");
  ZUK3_ARGB_PARAM argb;
  argb.colour.gain1 = 824;
  argb.sigIndex = 3;
  std::string xml;
  ASSERT_TRUE(WriteChannelPropertyDocument(Folder(), Zuk3ArgbPropertyFill(1, argb), xml));
  // The new value takes the place of the old one: the order of the attributes stays and no second
  // value attribute appears.
  EXPECT_EQ(xml,
            "<CubeChannelPropertyDesp><param><item oid=\"RGain\" value=\"824\" ui=\"spin\"/></param>"
            "</CubeChannelPropertyDesp>");

  std::filesystem::remove(Folder() / "CubeChannelProperty_ARGB.xml");
  // A marker that must survive both failures below, the missing file and the one that ends before
  // its elements are closed.
  xml = "before";
  EXPECT_FALSE(WriteChannelPropertyDocument(Folder(), Zuk3ArgbPropertyFill(1, argb), xml));
  EXPECT_EQ(xml, "before");
  test_support::WriteBytes(Folder() / "CubeChannelProperty_ARGB.xml", "<CubeChannelPropertyDesp><param>");
  EXPECT_FALSE(WriteChannelPropertyDocument(Folder(), Zuk3ArgbPropertyFill(1, argb), xml));
  EXPECT_EQ(xml, "before");
  test_support::WriteBytes(Folder() / "CubeChannelProperty_ARGB.xml", "<Other/>");
  // A well-formed file with another root counts as success: there is nothing to fill in, and it is
  // printed unchanged.
  EXPECT_TRUE(WriteChannelPropertyDocument(Folder(), Zuk3ArgbPropertyFill(1, argb), xml)) << "printed as loaded";
  EXPECT_EQ(xml, "<Other/>");
}

// A host whose templates are the test's.
class TemplateHost final : public IProjectorHost {
 public:
  // The writers get a function that reads folder_ through this object, so the host must stay where
  // it was built; a copy's function would still point at the first host. folder_ is declared ahead
  // of writers_ and is therefore ready when they are made.
  explicit TemplateHost(std::filesystem::path folder)
      : folder_(std::move(folder)), writers_([this] { return folder_; }) {}
  std::optional<std::string> FindSetting(std::string_view) const override { return std::nullopt; }
  const IQebChannelWriters* QebChannelWriters() const override { return &writers_; }
  std::filesystem::path ChannelTemplateFolder() const override { return folder_; }

 private:
  std::filesystem::path folder_;
  CQebChannelWriters writers_;
};

TEST_F(ChannelProperty, ThirdGenerationUnitWritesItsSwitchedInputWithTheExtraReplies) {
  // Declared ahead of the unit, so that the host is still alive for as long as the unit may use
  // it.
  TemplateHost host(Folder());
  CProjectorZUK3 unit(unit_test::At(0, 1, "ZUK3-70"));
  unit.SetHost(host);
  CUBE_BYTES block(32, 0);
  block[6] = 2;
  block[25] = 1;
  // The extra replies are found by key. In the one for ImageEnhance, byte 9 = 3 turns into the
  // word "Sharpen" and byte 12 = 77 is written as a number.
  CUBE_KEY_REPLY_MAP extras = {{"ImageEnhance", CUBE_BYTES(16, 0)}, {"OddEvenSwitch", {}}};
  extras["ImageEnhance"][9] = 3;
  extras["ImageEnhance"][12] = 77;
  std::string xml = "before";
  // Port 0 has no input kind yet, so the unit refuses, although the call names kind 4 itself.
  EXPECT_FALSE(unit.GetChannelPropertyXml(4, 0, {block}, extras, xml)) << "no input switched";
  // The map goes from port to input kind; the call below passes the same pair the other way round,
  // kind 4 and then port 0.
  unit.InputKinds()[0] = 4;
  ASSERT_TRUE(unit.GetChannelPropertyXml(4, 0, {block}, extras, xml));
  pugi::xml_document document;
  const pugi::xml_node root = Root(document, xml);
  EXPECT_STREQ(root.attribute("file").value(), "CubeChannelProperty_SDI.xml");
  EXPECT_EQ(Value(root, "ImageEnhance"), "Sharpen");
  EXPECT_EQ(Value(root, "ImageOptimize_Sharpen"), "77");
  EXPECT_EQ(Value(root, "OddEvenSwitch"), "ZUK3.4K3D.Odd");

  unit.InputKinds()[10] = 2;
  // The offsets are four values of two bytes, so 8 bytes are needed and 3 are refused.
  EXPECT_FALSE(unit.GetChannelPropertyXml(2, 10, {Hex("01 00 02")}, {}, xml)) << "short service reply";
  ASSERT_TRUE(unit.GetChannelPropertyXml(2, 10, {Hex("01 00 02 00 03 00 FF FF")}, {}, xml));
  // The last pair, FF FF, becomes 65535 and not -1.
  EXPECT_EQ(Value(Root(document, xml), "FwdOffset"), "65535");
}

TEST(QebChannelWriters, SetPacketsCombineMasksAndRefuseWhatOnePacketCannotCarry) {
  struct CASE {
    const char* name;
    CUBE_TEXT_PAIR_LIST params;
    bool ok;
    std::string bytes;  // bytes 4..14 after the fill
  };
  // One packet carries one command, in byte 4: 1C for picture values, 1B for offsets, 10 for loop
  // starts and 27 for the level. Keys of the same command share a packet and join their mask bits
  // in the last byte shown; Luminance 50 and Contrast 60 become 32 and 3C with mask 0C. FspOffset
  // -1 becomes FF with mask 08. Keys of different commands, a value above 255 or a key without an
  // encoder refuse the whole list.
  const CASE cases[] = {
      {"two picture values, both masks",
       {{"Luminance", "50"}, {"Contrast", "60"}},
       true,
       "1C 00 01 02 32 3C 00 00 00 00 0C"},
      {"offsets", {{"FspOffset", "-1"}}, true, "1B 00 01 02 00 FF 00 00 00 00 08"},
      {"loop start offsets",
       {{"LoopLStartOffset", "5"}, {"LoopFStartOffset", "6"}},
       true,
       "10 00 01 05 06 00 00 00 00 00 00"},
      {"level closed", {{"HDMI_ELECLLEVEL", "HDMI_ELECLLEVEL_CLOSE"}}, true, "27 00 01 00 00 00 00 00 00 00 00"},
      {"level open", {{"HDMI_ELECLLEVEL", "HDMI_ELECLLEVEL_OPEN"}}, true, "27 00 01 01 00 00 00 00 00 00 00"},
      {"two commands in one list", {{"LoopLStartOffset", "5"}, {"Luminance", "7"}}, false, ""},
      {"offset then picture value", {{"LspOffset", "1"}, {"Luminance", "7"}}, false, ""},
      {"value beyond a byte", {{"Luminance", "300"}}, false, ""},
      {"second key without an encoder", {{"Luminance", "1"}, {"Gain", "1"}}, false, ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    CUBE_PACKET packet = BuildCubePacket(0, 3, 0, 0, {1});
    ASSERT_EQ(FillQebSetPacket(c.params, 2, packet), c.ok);
    // A refused list leaves no packet worth comparing, so its expected bytes stay empty.
    if (!c.ok) continue;
    EXPECT_EQ(CUBE_BYTES(packet.begin() + 4, packet.begin() + 15), Hex(c.bytes));
    // The fill changes bytes that the checksum covers, so it has to be computed again over the
    // first 15 bytes.
    EXPECT_EQ(packet[15], CubeChecksum(std::span(packet).first(15)));
  }
}

TEST_F(ChannelProperty, LcdUnitWritesDocumentsAndValueLists) {
  TemplateHost host(Folder());
  CProjectorQEBLCD unit(unit_test::At(0, 1, "QEB-LCD"));
  unit.SetHost(host);
  // Kind 5 on port 0 is what leads to the HDMI template of the LCD line below.
  unit.InputKinds()[0] = 5;
  // Picture reply (payload bytes 2..4: luminance, contrast, acutance), then the status words (set flag, open flag).
  const CUBE_REPLY_LIST replies = {Hex("55 88 00 00 00 00 00 05 0A 0B 0C 00 00 00 00 00"),
                                   Hex("55 88 00 00 00 00 01 01 00 00 00 00 00 00 00 00")};
  CUBE_TEXT_PAIR_LIST list;
  ASSERT_TRUE(unit.GetChannelParamValues(5, 0, replies, list));
  // The bytes 0A, 0B and 0C come out as decimal text, in the order of the reply, and the level
  // from the second reply follows them.
  const CUBE_TEXT_PAIR_LIST expected = {
      {"Luminance", "10"}, {"Contrast", "11"}, {"Acutance", "12"}, {"HDMI_ELECLLEVEL", "HDMI_ELECLLEVEL_OPEN"}};
  EXPECT_EQ(list, expected);
  std::string xml;
  ASSERT_TRUE(unit.GetChannelPropertyXml(5, 0, replies, {}, xml));
  pugi::xml_document document;
  const pugi::xml_node root = Root(document, xml);
  EXPECT_STREQ(root.attribute("file").value(), "CubeChannelProperty_HDMI_QEBLCD.xml");
  // The document is filled from the same two replies as the list and must agree with it.
  EXPECT_EQ(Value(root, "HDMI_ELECLLEVEL"), "HDMI_ELECLLEVEL_OPEN");
  EXPECT_EQ(Value(root, "Contrast"), "11");
  // The replies of this input kind carry no offsets, so the template's item keeps no value.
  EXPECT_EQ(Value(root, "LspOffset"), "<none>");

  QEB_CHANNEL_VALUES values;
  // The numbers differ from each other, apart from the two zeros, so that a value read from the
  // wrong place would show.
  values.bytes = {1, 2, 0, 0, 4, 5, 6, 7, 8, 9, 10};
  // The values are appended to the list, so the four from the HDMI reply have to go first.
  list.clear();
  AppendQebChannelValues(QEB_CHANNEL_GROUP::kYcrcb, values, list);
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(list[6], (std::pair<std::string, std::string>{"Hue", "8"}));
  ASSERT_TRUE(WriteChannelPropertyDocument(Folder(), QebPropertyFill(QEB_CHANNEL_GROUP::kYcrcb, values), xml));
  // Loads into the same document again, which ends the use of the HDMI root taken above.
  const pugi::xml_node ycrcb = Root(document, xml);
  // Chrominance and Hue are both written from the same byte, the 8 at index 8.
  EXPECT_EQ(Value(ycrcb, "Chrominance"), "8");
  EXPECT_EQ(Value(ycrcb, "Hue"), "8");
  EXPECT_EQ(Value(ycrcb, "LoopFStartOffset"), "10");
}

}  // namespace
