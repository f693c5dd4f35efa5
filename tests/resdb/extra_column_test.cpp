/*
 * Checks two readers of the extra column against each other. ThroughXmlDocument parses the whole
 * text as XML and reads the pairs below its root; resdb::ExtraFromText is the reader under test.
 * ExpectReadAsXmlDocument gives both the same text and the same starting map and compares the maps
 * they leave. The tests feed it texts written by ExtraToText, hand-made and damaged markup, and
 * UTF-16.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/xml_archive.h"
#include "core/xml_fields.h"
#include "resdb/column_xml.h"

namespace {
using namespace std::string_literals;

// The column read through a whole XML document, as every text was read before the written form got a
// reader of its own: the element "VData" under the root, whatever the root's name.
TEXT_MAP ThroughXmlDocument(std::string_view text, TEXT_MAP extra) {
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  // Without a root node the map goes back as it came, so such a text adds nothing.
  if (archive.node) XmlReadPairList(archive, XML_FIELD<XmlTextMap>("VData", &extra));
  return extra;
}

// Each text is read into an empty map and into one holding entries already (which reading keeps).
void ExpectReadAsXmlDocument(const std::string& text) {
  // Many of the texts hold the key k too, so the second map shows whether both readers treat a key
  // that is already there alike; zz occurs in no text.
  for (const TEXT_MAP& before : {TEXT_MAP{}, TEXT_MAP{{"k", "old"}, {"zz", "kept"}}}) {
    TEXT_MAP extra = before;
    resdb::ExtraFromText(text, extra);
    EXPECT_EQ(extra, ThroughXmlDocument(text, before)) << "text: " << text << "\nentries before: " << before.size();
  }
}

// The written texts are compared between the two readers and not with the original maps, so values
// such as raw bytes, control characters or a lone carriage return need only read the same both
// ways.
TEST(ExtraColumn, ReadsWhatItWritesAsTheXmlDocumentReadsIt) {
  // The nul entry needs the s suffix: without it the string would end at the zero byte and be just
  // a.
  const std::vector<TEXT_MAP> written = {
      {},
      {{"ip", "10.0.0.1"}},
      {{"AudioChannels", "2"}, {"url", "rtsp://10.0.0.1/stream9"}, {"k", "new"}},
      {{"", ""}, {"empty", ""}},
      {{"k&<>\"'", "a&amp;b <tag> \"q\" 'a' ]]> &#65;"}},
      {{"名前", "Größe ✓"}, {"emoji", "\xF0\x9F\x98\x80"}, {"bytes", "\xFF\xFE"}},
      {{"blank", " \t\n"}, {"tabs", "\tx\t"}, {"spaced", " x "}},
      {{"lines", "a\r\nb\rc\n"}},
      {{"control", "a\x01z\x1F"}, {"nul", "a\0z"s}},
  };
  for (const TEXT_MAP& extra : written) ExpectReadAsXmlDocument(resdb::ExtraToText(extra));
}

// Covers markup other than the written form. Agreement is all that is asked: no expected map is
// given, so a text may read as entries or as nothing as long as both readers do the same.
TEST(ExtraColumn, ReadsOtherTextsAsTheXmlDocumentReadsThem) {
  const std::string item = "<item><first>k</first><second>v</second></item>";
  const std::string written = "<VResource version=\"1\"><VData>" + item + "</VData></VResource>";
  // The damaged text with a zero byte also carries the s suffix, which keeps everything after that
  // byte.
  const std::vector<std::string> texts = {
      "",
      "<VResource version=\"1\"><VData/></VResource>",
      "<VResource version=\"1\"><VData></VData></VResource>",
      "<VResource version=\"1\"/>",
      // other markup for the same entries
      "<VResource id=\"x\" version=\"1\"><VData>" + item + "</VData></VResource>",
      "<VResource version='1'><VData>" + item + "</VData></VResource>",
      "<VResource version=\"2\"><VData>" + item + "</VData></VResource>",
      "<Other><VData>" + item + "</VData></Other>",
      "<?xml version=\"1.0\"?>" + written,
      "\xEF\xBB\xBF" + written,
      "<VResource version=\"1\">\n <VData>\n  <item> <first>k</first> <second>v</second> </item>\n </VData>\n</VResource>\n",
      written + "\n",
      written + "<Second/>",
      "<VResource version=\"1\"><VData><item><second>v</second><first>k</first></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first/><second>v</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>k</first></item></VData></VResource>",
      "<VResource version=\"1\"><VData><other/>" + item + "text<item><first>b</first><second>w</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData>" + item + "<item><first>k</first><second>later</second></item></VData></VResource>",
      // other element texts
      "<VResource version=\"1\"><VData><item><first>k</first><second>&#65;&#x42;&#x1F600;</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>&unknown;</first><second>&amp x &lt</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>k</first><second><![CDATA[a<b&amp;]]></second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>a<!--c-->b</first><second>v</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>a>b</first><second>&quot;&apos;&amp;</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>k</first><second>\x0B\x0C</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>k</first><second> \n\t</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>k</first><second>\r</second></item></VData></VResource>",
      // damaged texts
      "<VResource version=\"1\"><VData><item><first>k</first><second>v",
      "<VResource version=\"1\"><VData>" + item + "</VData>",
      "<VResource version=\"1\"><VData><item><first>a<b</first><second>v</second></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>k</first><second>v</first></item></VData></VResource>",
      "<VResource version=\"1\"><VData><item><first>k\0z</first><second>v</second></item></VData></VResource>"s,
      "not xml",
      "<",
  };
  for (const std::string& text : texts) ExpectReadAsXmlDocument(text);
}

// A text from outside may come as UTF-16 with a byte-order mark; it reads as the XML document reads it.
TEST(ExtraColumn, ReadsUtf16TextsAsTheXmlDocumentReadsThem) {
  const std::string utf8 = resdb::ExtraToText({{"ip", "10.0.0.1"}});
  // The mark FF FE announces the low byte first, so each character is followed by a zero byte, for
  // example 3C 00 for the opening bracket. That works because the text holds only ASCII.
  std::string utf16 = "\xFF\xFE";
  for (const char c : utf8) utf16 += std::string{c, '\0'};
  ExpectReadAsXmlDocument(utf16);
  TEXT_MAP extra;
  resdb::ExtraFromText(utf16, extra);
  // The direct comparison is needed as well, because two readers that both found nothing would
  // also agree.
  EXPECT_EQ(extra, (TEXT_MAP{{"ip", "10.0.0.1"}}));
}
}  // namespace
