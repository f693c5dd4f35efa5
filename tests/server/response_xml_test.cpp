/*
 * Compares the text that the answer types write with the exact expected XML, since one changed
 * attribute or empty element would alter what a client reads. Each test fills a result by hand and
 * writes it to a string stream. The first test fixes how a code pair becomes the status number,
 * which the later documents contain. The last ones cover the escaping of outside text and the form
 * in which answers go into SQL literals.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "server/req_result.h"

namespace {

// A template, so that it takes any result type with a WriteXml method.
template <typename Result>
std::string Written(const Result& result) {
  std::ostringstream out;
  result.WriteXml(out);
  return out.str();
}

TEST(ResponseXml, StatusIsThePairAsOneSignedNumber) {
  struct Case {
    RESULT_PAIR pair;
    const char* text;
  };
  // The module forms the upper 32 bits and the code the lower ones: 0x10001 times 2^32 is
  // 281479271677952, and code 0x1005 adds 4101 to give ...682053. The number is signed, so a pair
  // with all bits set is -1.
  const Case cases[] = {
      {{0, 0x10001}, "281479271677952"},
      {{1, 0x10001}, "281479271677953"},
      {{0x1005, 0x10001}, "281479271682053"},
      {{0x1011, 0x10001}, "281479271682065"},
      {{kResultAllBits, 0x10001}, "281483566645247"},
      {{kResultAllBits, kResultAllBits}, "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusText(c.pair), c.text);
}

TEST(ResponseXml, TextStyleWritesItsPiecesInOrder) {
  // Only the status is set: null times and an empty body leave out their elements altogether.
  CMD_RESULT_NOT_SERIALIZE bare;
  bare.status = {0x1005, 0x10001};
  EXPECT_EQ(Written(bare), "<response version=\"1\"><status>281479271682053</status></response>");

  CMD_RESULT_NOT_SERIALIZE full;
  full.status = {0, 0x10001};
  full.start = std::make_shared<std::string>("2021-01-02 05:04:03");
  full.end = std::make_shared<std::string>("2021-01-02 05:04:03.7");
  full.body << "<errorinfo>x</errorinfo>";
  EXPECT_EQ(Written(full),
            "<response version=\"1\"><status>281479271677952</status><start>2021-01-02 05:04:03</start>"
            "<end>2021-01-02 05:04:03.7</end><record><errorinfo>x</errorinfo></record></response>");
}

TEST(ResponseXml, VersionRecordIsADocument) {
  CMD_RESULT_DETAIL<LORQ_INFO> info;
  info.status = {0, 0x10001};
  info.start = std::make_shared<std::string>("a");
  info.end = std::make_shared<std::string>("b");
  info.detail.version = "LORQ5.5";
  EXPECT_EQ(Written(info),
            "<response version=\"1\"><status>281479271677952</status><start>a</start><end>b</end>"
            "<record><version>LORQ5.5</version></record></response>");
}

TEST(ResponseXml, PerWallResultsCarryEveryWallAndWindow) {
  CMD_RESULT_DETAIL<WALL_WND_RESULTS> answer;
  answer.status = {1, 0x10001};
  WALL_WND_OPRESULT<WND_OPRESULT_INDEX> empty{"ZEMB_VWALL.a", {0x2011, 0x10001}, {}};
  // In an attribute the < and & are escaped but the > stays as it is, unlike in XmlEscape below,
  // which replaces it too.
  WALL_WND_OPRESULT<WND_OPRESULT_INDEX> two{"ZEMB_VWALL.<b&c>", {1, 0x10001}, {}};
  WND_OPRESULT_INDEX first;
  first.status = {0, 0x10001};
  // An index of 0 is left out of the item, while the 3 of the second window is written.
  first.handle = 12;
  first.index = 0;
  WND_OPRESULT_INDEX second;
  second.status = {0x3007, 0x10001};
  // The handle is written as an unsigned 32-bit number, so -1 appears as 4294967295.
  second.handle = -1;
  second.index = 3;
  two.window = {first, second};
  answer.detail = {empty, two};
  EXPECT_EQ(Written(answer),
            "<response version=\"1\"><status>281479271677953</status><record>"
            "<item oid=\"ZEMB_VWALL.a\" status=\"281479271686161\"><window/></item>"
            "<item oid=\"ZEMB_VWALL.&lt;b&amp;c>\" status=\"281479271677953\"><window>"
            "<item handle=\"12\" status=\"281479271677952\"/>"
            "<item index=\"3\" handle=\"4294967295\" status=\"281479271690247\"/>"
            "</window></item></record></response>");
}

TEST(ResponseXml, EmptyDetailListStillWritesItsRecord) {
  CMD_RESULT_DETAIL<WALL_WND_RESULTS> answer;
  answer.status = {0, 0x10001};
  EXPECT_EQ(Written(answer), "<response version=\"1\"><status>281479271677952</status><record/></response>");
  // A plain result has no detail and so writes no record element, while the empty list above still
  // writes <record/>.
  CMD_RESULT plain;
  plain.status = {0, 0x10001};
  EXPECT_EQ(Written(plain), "<response version=\"1\"><status>281479271677952</status></response>");
}

TEST(ResponseXml, EscapeMakesOutsideTextSafeInsideElements) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A byte that is not UTF-8 and a control character each become U+FFFD, the bytes EF BF BD. Valid
  // multi-byte text, tabs and line breaks pass unchanged.
  const Case cases[] = {
      {"plain", "plain"},
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;"},
      {"</errorinfo><x>", "&lt;/errorinfo&gt;&lt;x&gt;"},
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},       // not UTF-8
      {"ctl\x01", "ctl\xEF\xBF\xBD"},       // not allowed in XML
      {"tab\tline\n", "tab\tline\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlEscape(c.in), c.out);
}

TEST(ResponseXml, UserLogLiteralsKeepQuotesInside) {
  REPLY_USERLOG reply;
  reply.detail = std::make_shared<std::ostringstream>();
  *reply.detail << "<a v='1'/>";
  std::ostringstream sql;
  // The text is wrapped in single quotes and each quote inside is doubled, so the literal does not
  // end early.
  reply.WriteSqlText(sql);
  EXPECT_EQ(sql.str(), "'<a v=''1''/>'");

  WALLS_USERLOG walls;
  walls.result = {0, 0x10001};
  // The quote in the OID is doubled only for SQL: the XML around it is the same as in an answer.
  walls.detail.push_back({"w'1", {0, 0x10001}, {}});
  std::ostringstream wallSql;
  walls.WriteSqlText(wallSql);
  EXPECT_EQ(wallSql.str(),
            "'<response version=\"1\"><status>281479271677952</status><record>"
            "<item oid=\"w''1\" status=\"281479271677952\"><window/></item></record></response>'");
}

}  // namespace
