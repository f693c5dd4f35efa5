/*
 * Covers the archive that the XML code works through: a document, a current node and a version
 * number. Tests build an archive from a root name, from text or from a file, then check the node,
 * the version and the printed form. The version field and the root's version attribute are
 * separate, and some calls parse without updating the field. A failed file load leaves a null
 * node, while truncated text given to the version reader keeps what was parsed.
 */
#include "core/xml_archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "platform/text.h"
#include "test_support.h"

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;

TEST(XmlArchive, NewArchivePrintsRootWithVersionOnly) {
  XML_ARCHIVE archive("request");
  EXPECT_EQ(archive.version, 1u);
  EXPECT_EQ(XmlArchiveToText(archive), R"(<request version="1"/>)");
  // Holds text beforehand to show that the call replaces the string and doesn't append to it.
  std::string text = "stale";
  XmlArchiveToText(archive, text);
  EXPECT_EQ(text, R"(<request version="1"/>)");
}

TEST(XmlArchive, SubArchivePrintsItsOwnElementAndCopiesVersion) {
  XML_ARCHIVE root("VResource");
  // Has to be set before the sub-archive is built, because the version is copied at construction.
  // The sub-archive then prints from its own node and shows no version attribute, although its
  // field is 7.
  root.version = 7;
  XML_ARCHIVE sub(root, XmlGetOrAddChild(root.node, "list"));
  XmlGetOrAddChild(sub.node, "item");
  EXPECT_EQ(sub.version, 7u);
  EXPECT_EQ(XmlArchiveToText(sub), "<list><item/></list>");
}

TEST(XmlArchive, GetOrAddChildFindsFirstOrAppends) {
  XML_ARCHIVE archive("r");
  const pugi::xml_node a = XmlGetOrAddChild(archive.node, "a");
  XmlGetOrAddChild(archive.node, "b");
  EXPECT_EQ(XmlGetOrAddChild(archive.node, "a"), a);
  EXPECT_EQ(XmlArchiveToText(archive), R"(<r version="1"><a/><b/></r>)");
  // A null parent gives a null child. So does the text node below, since text can't have children,
  // and callers can chain lookups without testing each step.
  EXPECT_FALSE(XmlGetOrAddChild(pugi::xml_node(), "a"));
  const pugi::xml_node text = archive.node.append_child(pugi::node_pcdata);
  EXPECT_FALSE(XmlGetOrAddChild(text, "a"));
}

TEST(XmlArchive, ParseUIntHexOrDec) {
  // Hex and decimal overflow differ: 0x123456789 keeps its low 32 bits, 0x23456789, while
  // 4294967296 is held at the maximum. A minus sign wraps, so -5 becomes 4294967291. The hex
  // prefix must be the very first characters: with a space in front, 0x10 is read as decimal and
  // stops at the x, giving 0.
  const struct {
    const char* text;
    std::uint32_t expected;
  } cases[] = {
      {"0x1F", 31},          {"0X0000001F", 31},   {"0x1234567", 0x1234567}, {"0x123456789", 0x23456789},
      {"0xFFFFFFFF", ~0u},   {"0x", 0},            {"0x1G", 1},              {"12", 12},
      {"12x0x", 12},         {"", 0},              {"abc", 0},               {"4294967295", 4294967295u},
      {"4294967296", ~0u},   {"99999999999999", ~0u}, {"-1", 4294967295u},    {"-5", 4294967291u},
      {"  +42", 42},         {" 0x10", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUIntHexOrDec(c.text), c.expected) << c.text;
}

TEST(XmlArchive, GetVersionReadsRootAttribute) {
  // A missing attribute gives 0, not the 1 that a newly named archive starts with. Empty and
  // non-XML text also give 0, together with a node that has no name.
  const struct {
    std::string text;
    std::uint32_t version;
    const char* root;
  } cases[] = {
      {R"(<request version="1"/>)", 1, "request"},
      {R"(<request version="0x10"><a/></request>)", 16, "request"},
      {"<request/>", 0, "request"},
      {"", 0, ""},
      {"not xml", 0, ""},
      {R"(<request version="3"><list><item type=)", 3, "request"},  // truncated: what was parsed stays
      {"\xEF\xBB\xBF<r version=\"2\"/>", 2, "r"},
      {platform::Utf8ToUtf16LeBytes("\xEF\xBB\xBF<r version=\"5\"/>"), 5, "r"},  // UTF-16LE with BOM
  };
  for (const auto& c : cases) {
    XML_ARCHIVE archive;
    XmlGetVersion(archive, c.text);
    EXPECT_EQ(archive.version, c.version) << c.text;
    EXPECT_STREQ(archive.node.name(), c.root) << c.text;
  }
}

TEST(XmlArchive, ParseTextKeepsVersionUntilAskedAndReplacesDocument) {
  XML_ARCHIVE archive("old");
  // Replaces the document but leaves the version field alone, so the field stays 1 although the
  // attribute says 9. ReadXmlVersionAttr parses and updates both, and on empty text it resets the
  // version to 0 and drops the node.
  XmlParseText(R"(<r version="9">中文</r>)", archive);
  EXPECT_STREQ(archive.node.name(), "r");
  EXPECT_EQ(archive.version, 1u);
  EXPECT_EQ(XmlArchiveToText(archive), R"(<r version="9">中文</r>)");
  ReadXmlVersionAttr(archive, R"(<q version="4"/>)");
  EXPECT_EQ(archive.version, 4u);
  ReadXmlVersionAttr(archive, "");
  EXPECT_EQ(archive.version, 0u);
  EXPECT_FALSE(archive.node);
}

TEST(XmlArchive, GetValueText) {
  XML_ARCHIVE archive;
  XmlParseText(R"(<item value="v 1"/>)", archive);
  EXPECT_EQ(XmlGetValueText(archive), "v 1");
  XmlParseText("<item/>", archive);
  EXPECT_EQ(XmlGetValueText(archive), "");
}

// The test framework constructs this anew for each test, so files written by one test are not in
// the folder object of another.
class XmlArchiveFile : public ::testing::Test {
 protected:
  // Must be declared before folder_, whose initialiser calls it: members are initialised in
  // declaration order.
  test_support::TempFolder temp_;
  const std::filesystem::path folder_ = temp_.Path();
};

TEST_F(XmlArchiveFile, SaveWritesDeclarationAndRawUtf8WithoutBom) {
  XML_ARCHIVE archive("serverconfig");
  XmlGetOrAddChild(archive.node, "config").append_attribute("name").set_value("墙一");
  const auto path = folder_ / "墙.xml";
  ASSERT_TRUE(XmlSaveFile(archive, path));
  EXPECT_EQ(ReadBytes(path), R"(<?xml version="1.0"?><serverconfig version="1"><config name="墙一"/></serverconfig>)");

  XML_ARCHIVE loaded;
  ASSERT_TRUE(LoadXmlFileWithVersion(path, loaded));
  EXPECT_EQ(loaded.version, 1u);
  EXPECT_STREQ(loaded.node.child("config").attribute("name").value(), "墙一");
}

TEST_F(XmlArchiveFile, LoadReadsUtf8AndUtf16WithBom) {
  const std::string utf8 = "<r version=\"2\"><n>信号</n></r>";
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"plain.xml", utf8},
      {"bom8.xml", "\xEF\xBB\xBF" + utf8},
      {"bom16.xml", platform::Utf8ToUtf16LeBytes("\xEF\xBB\xBF" + utf8)},
      {"decl16.xml", platform::Utf8ToUtf16LeBytes("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + utf8)},
  };
  for (const auto& c : cases) {
    WriteBytes(folder_ / c.file, c.bytes);
    XML_ARCHIVE archive;
    ASSERT_TRUE(LoadXmlFileWithVersion(folder_ / c.file, archive)) << c.file;
    EXPECT_EQ(archive.version, 2u) << c.file;
    EXPECT_STREQ(archive.node.child_value("n"), "信号") << c.file;
  }
}

TEST_F(XmlArchiveFile, FailuresLeaveNoNodeAndReportFalse) {
  WriteBytes(folder_ / "empty.xml", "");
  WriteBytes(folder_ / "broken.xml", "<r><a></r>");
  for (const char* name : {"missing.xml", "empty.xml", "broken.xml"}) {
    // Starts with a document in place, so the null node checked below proves that a failed load
    // discards the old content. The broken file also leaves nothing, although part of it could be
    // parsed.
    XML_ARCHIVE archive("previous");
    EXPECT_FALSE(XmlLoadFile(folder_ / name, archive)) << name;
    EXPECT_FALSE(archive.node) << name;
  }
  XML_ARCHIVE archive("r");
  // Saving doesn't create missing parent folders; it reports false.
  EXPECT_FALSE(XmlSaveFile(archive, folder_ / "no-such-folder" / "r.xml"));
  EXPECT_FALSE(XmlSaveFile(archive, folder_));  // a folder, not a file
}

}  // namespace
