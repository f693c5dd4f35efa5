/*
 * Feeds literal XML to the request parsing helpers and compares the filled structures with what
 * the text holds. The first two tests cover whole window requests, readable and unreadable. The
 * other two cover lists, value sets and child texts, where an XML_ARCHIVE is filled from text or
 * written out to it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/req_xml.h"

namespace {

TEST(RequestXml, WindowRequestsAreReadPerWall) {
  const std::string text =
      "<request version=\"0x10\"><record>"
      "<item oid=\"ZEMB_VWALL.a\"><window><item type=\"WT_DSP\" index=\"0x10\"><style>1</style><groupid>g</groupid>"
      "<left>-20</left><top>5</top><width>300</width><height>200</height></item><item type=\"WT_LSP\"/></window></item>"
      "<item><window/></item>"
      "</record></request>";
  // The same document comes as bare UTF-8, as UTF-8 behind its byte order mark and as UTF-16LE
  // behind FF FE; all three have to give identical requests.
  for (const std::string& form : {text, "\xEF\xBB\xBF" + text, std::string("\xFF\xFE") + platform::Utf8ToUtf16LeBytes(text)}) {
    std::vector<WALL_WND_REQUEST> requests;
    ASSERT_TRUE(ParseWndRequestXml("record", form, requests));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].oid, "ZEMB_VWALL.a");
    ASSERT_EQ(requests[0].window.size(), 2u);
    const INNER_CREATE_WND_PARAM& first = requests[0].window[0];
    EXPECT_EQ(first.index, 16);
    EXPECT_EQ(first.type, 2);
    EXPECT_EQ(first.style, 1);
    EXPECT_EQ(first.groupid, "g");
    EXPECT_EQ(first.wndrect.left, -20);
    EXPECT_EQ(first.wndrect.width, 300);
    // The item carries no handle, so -1 is what a window without one is given.
    EXPECT_EQ(first.handle, -1);
    EXPECT_EQ(requests[0].window[1].type, 1);
    EXPECT_EQ(requests[1].oid, "");
    EXPECT_TRUE(requests[1].window.empty());
  }
}

TEST(RequestXml, TextThatDoesNotParseGivesNoRequests) {
  for (const char* text : {"", "<", "<request><record><item oid='a'>", "plain words"}) {
    std::vector<WALL_WND_REQUEST> requests;
    EXPECT_FALSE(ParseWndRequestXml("record", text, requests)) << text;
    EXPECT_TRUE(requests.empty()) << text;
  }
}

TEST(RequestXml, OidValueListsAndValueSets) {
  std::vector<OID_VALUE> pairs;
  LoadXmlFromText("list", "<r><list><item oid=\"a\" value=\"1\"/><item oid=\"b\"/></list></r>", pairs);
  EXPECT_EQ(pairs, (std::vector<OID_VALUE>{{"a", "1"}, {"b", ""}}));

  XML_ARCHIVE written("r");
  SaveXmlChild(written, "list", pairs);
  // Item b was read without a value attribute; it is held as an empty string and written as
  // value="", so the text does not round-trip exactly.
  EXPECT_EQ(XmlArchiveToText(written), "<r version=\"1\"><list><item oid=\"a\" value=\"1\"/><item oid=\"b\" value=\"\"/></list></r>");

  XML_ARCHIVE read;
  XmlGetVersion(read, "<item oid=\"SERVERIP\"><serverip><item value=\"b\"/><item value=\"a\"/><item value=\"b\"/></serverip></item>");
  std::set<std::string> values;
  ReadXmlValueSet(read, "serverip", values);
  // The second b collapses into the first, and document order is lost: b, a, b gives {a, b}.
  EXPECT_EQ(values, (std::set<std::string>{"a", "b"}));
}

TEST(RequestXml, ChildTextIsCopiedOnlyWhenThereIsOne) {
  XML_ARCHIVE archive;
  XmlGetVersion(archive, "<r><wallid>W1</wallid><empty/></r>");
  std::string text = "kept";
  ReadXmlChildText(archive, "missing", text);
  EXPECT_EQ(text, "kept");
  // An element without text counts like a missing one: the earlier value stays instead of being
  // cleared.
  ReadXmlChildText(archive, "empty", text);
  EXPECT_EQ(text, "kept");
  ReadXmlChildText(archive, "wallid", text);
  EXPECT_EQ(text, "W1");
}

}  // namespace
