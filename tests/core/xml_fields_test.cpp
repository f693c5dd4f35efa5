/*
 * Tests the field helpers that move single values, lists and maps between C++ variables and the
 * children or attributes of an archive's node. MakeXmlField pairs a name with a variable, and the
 * helper chosen decides the text form and whether an element or an attribute is used. Most tests
 * check printed text, parsed values or both, with close attention to what a reader does on bad
 * input: several keep the previous value, while others reset it. Readers may also add an element
 * they looked for and didn't find, so a read can alter the tree.
 */
#include "core/xml_fields.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "core/xml_keys.h"
#include "xml_test_support.h"

namespace {

// A local type is enough for XmlWriteGridPoint, so it depends on the members x and y and not on
// one particular record.
struct Point {
  int x = 0;
  int y = 0;
};

using xmltest::Parse;

TEST(XmlFields, ElementAndAttributeFormsPrintInVisitOrder) {
  XML_ARCHIVE archive("r");
  const std::string empty, name = "墙 <A&B>";
  // Both go through signed and unsigned writers: -1 prints as 4294967295 in one form and as -1 in
  // the other, so the helper has to suit the field.
  const int minusOne = -1, negative = -20;
  // A status holds its second half in the upper 32 bits: 0x10001 there with a zero lower half
  // prints as 281479271677952.
  const std::uint64_t success = (std::uint64_t{0x10001} << 32), all = ~std::uint64_t{0};
  const bool yes = true, no = false;
  const Point index{-1, 3};
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::name, name));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::paramfile, empty));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::priority, minusOne));
  XmlWriteInt(archive, MakeXmlField(xmlkey::walloption, minusOne));
  XmlWriteInt(archive, MakeXmlField(xmlkey::left, negative));
  // Attributes print inside the start tag, so this one appears before the elements that were
  // written earlier. Call order matters among attributes and among elements, but not between the
  // two groups.
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::handle, minusOne));
  XmlWriteUInt64Attr(archive, MakeXmlField(xmlkey::status, success));
  XmlWriteUInt64(archive, MakeXmlField(xmlkey::status, all));
  XmlWriteBool(archive, MakeXmlField(xmlkey::manual, yes));
  XmlWriteBool(archive, MakeXmlField(xmlkey::repeat, no));
  // Prints 0 or 1, whereas XmlWriteBool prints true or false. The readers differ in the same way,
  // so a field needs the matching pair.
  XmlWriteBoolStream(archive, MakeXmlField(xmlkey::enable_mark, no));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::index, index));
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<r version="1" name="墙 &lt;A&amp;B>" handle="4294967295" status="281479271677952">)"
            "<paramfile></paramfile><priority>4294967295</priority><walloption>-1</walloption><left>-20</left>"
            "<status>18446744073709551615</status><manual>true</manual><repeat>false</repeat>"
            R"(<enable-mark>0</enable-mark><index x="4294967295" y="3"/></r>)");
}

TEST(XmlFields, NumberTextsReadByStreamRules) {
  // Leading spaces and trailing text are accepted, and 0x10 stops at the x and gives 0. A minus
  // sign wraps in the unsigned form: -2147483649 becomes 4294967296 minus 2147483649, which is
  // 2147483647. A magnitude above 32 bits, such as 4294967296, gives no value instead of the
  // maximum.
  const struct {
    const char* text;
    std::optional<std::uint32_t> asUnsigned;
    std::optional<std::int32_t> asSigned;
  } cases[] = {
      {"12", 12, 12},
      {"  7", 7, 7},
      {"+5", 5, 5},
      {"12abc", 12, 12},
      {"-1", 4294967295u, -1},
      {"4294967295", 4294967295u, std::nullopt},
      {"4294967296", std::nullopt, std::nullopt},
      {"2147483647", 2147483647u, 2147483647},
      {"2147483648", 2147483648u, std::nullopt},
      {"-2147483648", 2147483648u, INT32_MIN},
      {"-2147483649", 2147483647u, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"0x10", 0u, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XmlParseUInt(c.text), c.asUnsigned) << c.text;
    EXPECT_EQ(XmlParseInt(c.text), c.asSigned) << c.text;
  }
}

TEST(XmlFields, MalformedOrMissingNumbersKeepPreviousValue) {
  XML_ARCHIVE archive = Parse(R"(<r a="x" b="-7" c="0x1F" d="99999999999"><e>12abc</e><f></f><g>4294967296</g></r>)");
  // Each target starts at 5, a value that none of the inputs spell, so a 5 afterwards means the
  // reader left it alone.
  int a = 5, b = 5, missing = 5, e = 5, f = 5, g = 5;
  std::uint32_t c = 5, d = 5, hexMissing = 5;
  XmlReadUIntAttr(archive, MakeXmlField("a", a));
  XmlReadIntAttr(archive, MakeXmlField("b", b));
  XmlReadUIntAttr(archive, MakeXmlField("zz", missing));
  XmlReadHexOrDecAttr(archive, MakeXmlField("c", c));
  XmlReadUIntAttr(archive, MakeXmlField("d", d));
  // The exception among these readers: a missing attribute sets 0 here, while XmlReadUIntAttr
  // keeps the old value.
  XmlReadHexOrDecAttr(archive, MakeXmlField("zz", hexMissing));
  XmlReadInt(archive, MakeXmlField("e", e));
  XmlReadUInt(archive, MakeXmlField("f", f));
  XmlReadUInt(archive, MakeXmlField("g", g));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(missing, 5);
  EXPECT_EQ(c, 31u);
  EXPECT_EQ(d, 5u);
  EXPECT_EQ(hexMissing, 0u);
  EXPECT_EQ(e, 12);
  EXPECT_EQ(f, 5);
  EXPECT_EQ(g, 5);
}

TEST(XmlFields, BoolForms) {
  // The table form is true for the word true in whatever case and false for everything else,
  // including 1. The stream form needs a leading number that is 0 or 1, so a 1 with trailing text
  // passes while 2 and the word true give no value.
  const struct {
    const char* text;
    bool table;
    std::optional<bool> stream;
  } cases[] = {
      {"true", true, std::nullopt}, {"TRUE", true, std::nullopt}, {"false", false, std::nullopt},
      {"yes", false, std::nullopt}, {"", false, std::nullopt},    {"1", false, true},
      {"0", false, false},          {" 1x", false, true},         {"2", false, std::nullopt},
      {"-1", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XmlParseBoolText(c.text), c.table) << c.text;
    EXPECT_EQ(XmlParseBoolStream(c.text), c.stream) << c.text;
  }
  XML_ARCHIVE archive = Parse("<r><a>True</a><b>true</b></r>");
  bool a = false, b = true, missing = true;
  XmlReadBool(archive, MakeXmlField("a", a));
  XmlReadBoolStream(archive, MakeXmlField("b", b));
  // The element doesn't exist, yet the flag is overwritten with false. The stream reader above
  // leaves its target unchanged when the text doesn't fit.
  XmlReadBool(archive, MakeXmlField("c", missing));
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);  // not 0 or 1: unchanged
  EXPECT_FALSE(missing);
}

TEST(XmlFields, TextReadFromFirstTextOrCdataChildAndMissingElementsAdded) {
  // Names are repeated to show that the first match counts, for attributes and elements alike. In
  // the first element the text follows a child element, so the reader has to skip to the first
  // text node, and it stops there without joining the second.
  XML_ARCHIVE archive =
      Parse(R"(<r n="名" n="again"><a><x/>first<y/>second</a><b><![CDATA[<raw>]]></b><a>repeated</a></r>)");
  std::string a, b, missing = "old", n, none = "old";
  XmlReadTextField(archive, MakeXmlField("a", a));
  XmlReadTextField(archive, MakeXmlField("b", b));
  XmlReadTextField(archive, MakeXmlField("c", missing));
  XmlReadTextAttr(archive, MakeXmlField("n", n));
  XmlReadTextAttr(archive, MakeXmlField("m", none));
  EXPECT_EQ(a, "first");
  EXPECT_EQ(b, "<raw>");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(n, "名");
  EXPECT_EQ(none, "");
  // Reading the absent element added it to the tree as an empty one.
  EXPECT_NE(XmlArchiveToText(archive).find("<c/>"), std::string::npos);
}

TEST(XmlFields, ListsWriteOneItemPerEntryAndEmptyElementWhenEmpty) {
  XML_ARCHIVE archive("r");
  const std::vector<std::string> three{"a", "信号", ""};
  const std::list<std::string> none;
  // A set writes in its own sorted order, so this comes out as a, then b. The vector keeps its
  // order of insertion.
  const std::set<std::string> set{"b", "a"};
  XmlWriteStringList(archive, MakeXmlField("three", three));
  XmlWriteStringList(archive, MakeXmlField("none", none));
  XmlWriteStringList(archive, MakeXmlField("set", set));
  XmlWriteNamedList(archive, MakeXmlField("named", three));
  EXPECT_EQ(XmlArchiveToText(archive), R"(<r version="1"><three><item>a</item><item>信号</item><item></item></three>)"
                                       R"(<none/><set><item>a</item><item>b</item></set>)"
                                       R"(<named><item value="a"/><item value="信号"/><item value=""/></named></r>)");

  // The named form holds each text in a value attribute, which also brings the empty string back
  // as an entry of its own.
  std::vector<std::string> back;
  XmlSerializeNamedList(archive, MakeXmlField("named", back));
  EXPECT_EQ(back, three);
  std::set<std::string> texts;
  XmlReadStringList(archive, "three", texts);
  EXPECT_EQ(texts, (std::set<std::string>{"", "a", "信号"}));
}

TEST(XmlFields, ListReadingIsPositionalFromFirstItem) {
  // The number of entries is the number of children, text nodes included, counted before anything
  // is added. Reading starts at the first item and moves on through the siblings whatever their
  // names; once they run out, the remaining entries are empty. With x, item 2 and item 3 that
  // gives 2, 3 and an empty entry. If no child is named item, one is appended and read first. An
  // element without children leaves the list as it was.
  const struct {
    const char* text;
    std::vector<std::string> expected;
    const char* afterReading;
  } cases[] = {
      {R"(<l><item value="1"/><x value="2"/><item value="3"/></l>)", {"1", "2", "3"}, nullptr},
      {R"(<l><x value="1"/><y value="2"/></l>)", {"", ""}, R"(<l><x value="1"/><y value="2"/><item/></l>)"},
      {R"(<l><x value="1"/><item value="2"/><item value="3"/></l>)", {"2", "3", ""}, nullptr},
      {R"(<l>text<item value="1"/></l>)", {"1", ""}, nullptr},
      {"<l/>", {"kept"}, "<l/>"},
  };
  for (const auto& c : cases) {
    XML_ARCHIVE archive = Parse(c.text);
    std::vector<std::string> list{"kept"};
    XmlReadItems(archive, list, [](const XML_ARCHIVE& item, std::string& v) { v = XmlGetValueText(item); });
    EXPECT_EQ(list, c.expected) << c.text;
    // A null pointer marks the cases where the tree after reading isn't compared.
    if (c.afterReading) {
      EXPECT_EQ(XmlArchiveToText(archive), c.afterReading);
    }
  }
}

TEST(XmlFields, NumberSetsWriteAscendingAndSkipNonNumbersOnRead) {
  XML_ARCHIVE archive("r");
  const std::set<std::uint32_t> numbers{7, 0xFFFFFFFFu, 1};
  XmlWriteNumberSet(archive, MakeXmlField(xmlkey::availableinput, numbers));
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<r version="1"><availableinput><item>1</item><item>7</item><item>4294967295</item></availableinput></r>)");

  // The repeated 3 folds into one entry, the leading space before 1 is accepted, and both the
  // letter and the empty item are skipped instead of adding a 0.
  XML_ARCHIVE read = Parse("<r><s><item>3</item><item>x</item><item>3</item><item> 1</item><item/></s></r>");
  std::set<int> back;
  XmlReadNumberSet(read, MakeXmlField("s", back));
  EXPECT_EQ(back, (std::set<int>{1, 3}));
}

TEST(XmlFields, MapsRoundTripAndFirstOfRepeatedKeysWins) {
  XML_ARCHIVE archive("r");
  // Entries come out in byte order of their keys, so A precedes N-Screen, and the Chinese key
  // follows both because its UTF-8 bytes are above the ASCII range.
  const XmlTextMap extra{{"N-Screen", "4"}, {"型号", "值"}, {"A", ""}};
  XmlWriteExtra(archive, MakeXmlField(xmlkey::extra, extra));
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<r version="1"><extra><item><first>A</first><second></second></item>)"
            R"(<item><first>N-Screen</first><second>4</second></item><item><first>型号</first><second>值</second></item>)"
            R"(</extra></r>)");
  XmlTextMap back;
  XmlReadPairList(archive, MakeXmlField(xmlkey::extra, back));
  EXPECT_EQ(back, extra);

  XML_ARCHIVE repeated = Parse(
      "<r><extra><item><first>k</first><second>1</second></item><item><first>k</first><second>2</second></item>"
      "<item><second>no key</second></item></extra></r>");
  XmlTextMap first;
  XmlReadPairList(repeated, MakeXmlField(xmlkey::extra, first));
  // The later value for k is dropped, not written over the first. An item without a first element
  // is kept under an empty key.
  EXPECT_EQ(first, (XmlTextMap{{"k", "1"}, {"", "no key"}}));
}

TEST(XmlFields, NestedMapsKeepEachInnerMapWithItsOuterKey) {
  XML_ARCHIVE archive("r");
  // The last outer key has an empty inner map. It writes an empty second element and must still
  // come back as a key, or the round trip would lose it.
  const XmlNestedTextMap extra{{"外", {{"a", "1"}, {"b", "2"}}}, {"o2", {{"c", "3"}}}, {"o3", {}}};
  XmlWriteModeExtra(archive, MakeXmlField(xmlkey::extra, extra));
  EXPECT_EQ(XmlArchiveToText(archive),
            R"(<r version="1"><extra><item><first>o2</first><second><item><first>c</first><second>3</second></item>)"
            R"(</second></item><item><first>o3</first><second/></item><item><first>外</first><second><item>)"
            R"(<first>a</first><second>1</second></item><item><first>b</first><second>2</second></item></second>)"
            R"(</item></extra></r>)");
  XmlNestedTextMap back;
  XmlReadNestedMap(archive, MakeXmlField(xmlkey::extra, back));
  EXPECT_EQ(back, extra);
}

TEST(XmlFields, ReadersOnANullArchiveChangeNothingAndNeverCrash) {
  XML_ARCHIVE archive;
  // Parsing empty text leaves the archive without a node, which is the state the rest of the test
  // needs.
  XmlGetVersion(archive, "");
  ASSERT_FALSE(archive.node);
  std::string text = "old";
  int number = 5;
  bool flag = true;
  std::vector<std::string> list{"kept"};
  XmlTextMap map{{"k", "v"}};
  XmlReadTextField(archive, MakeXmlField("a", text));
  XmlReadUInt(archive, MakeXmlField("b", number));
  XmlReadBoolStream(archive, MakeXmlField("c", flag));
  XmlSerializeNamedList(archive, MakeXmlField("d", list));
  XmlReadPairList(archive, MakeXmlField("e", map));
  // Text is the one target that changes here: its reader assigns an empty string when there is
  // nothing to read, while the number, flag, list and map readers leave theirs untouched.
  EXPECT_EQ(text, "");
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(flag);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
  EXPECT_EQ(map.size(), 1u);
  XmlWriteTextField(archive, MakeXmlField("a", text));  // writes to nothing
  EXPECT_EQ(XmlArchiveToText(archive), "");
}

}  // namespace
