// The change notices the database object offers the client-platform link.
#include <functional>
#include <string>
#include <vector>

#include "core/type_codes.h"
#include "resdb/db_result.h"
#include "lorq_db_fixture.h"

namespace {
using resdb::DbResult;

class ChangeNotice : public LorqDbFixture {};

TEST_F(ChangeNotice, AuxiliaryWritesSendTheirGoldenTexts) {
  const SIGNAL_PARAM_KEY key{"ZEMB_UNIT.u1", restype::kUnit, -1, sigtype::kHdmi, 1, true, "M&1"};
  struct Case {
    std::function<void(RESULT_PAIR&)> write;
    std::string text;
  };
  const std::vector<Case> cases = {
      {[&](RESULT_PAIR& r) { store.SetXmlUi(nullptr, restype::kMatrix, "M'1", "<a b=\"c\"/>", r); },
       "<request version=\"1\"><command>UpdateXmlUI</command><type>4097</type><model>M'1</model>"
       "<xml>&lt;a b=\"c\"/&gt;</xml></request>"},
      {[&](RESULT_PAIR& r) { store.DelXmlUi(nullptr, restype::kMatrix, "M'1", r); },
       "<request version=\"1\"><command>DelXmlUI</command><type>4097</type><model>M'1</model></request>"},
      {[&](RESULT_PAIR& r) { store.SetMatrixScript(nullptr, "MX", "void f() {}", r); },
       "<request version=\"1\"><command>UpdateMatrixScript</command><model>MX</model><xml>void f() {}</xml>"
       "</request>"},
      {[&](RESULT_PAIR& r) { store.DelMatrixScript(nullptr, "MX", r); },
       "<request version=\"1\"><command>DelMaxtrixScript</command><model>MX</model></request>"},
      {[&](RESULT_PAIR& r) { store.SetCustomData(nullptr, "ZEMB_UNIT.u1", "1,2,3", r); },
       "<request version=\"1\"><command>UpdateCustomData</command><oid>ZEMB_UNIT.u1</oid><data>1,2,3</data>"
       "</request>"},
      {[&](RESULT_PAIR& r) { store.DelCustomData(nullptr, "ZEMB_UNIT.u1", r); },
       "<request version=\"1\"><command>DelCustomData</command><oid>ZEMB_UNIT.u1</oid></request>"},
      {[&](RESULT_PAIR& r) {
         store.SetSignalParam(nullptr, "file", "ZEMB_SIGNAL.s1", key, {{"p1", "1"}, {"p2", "x\"y"}}, r);
       },
       "<request version=\"1\"><command>UpdateSignalParm</command><filename>file</filename>"
       "<oid>ZEMB_SIGNAL.s1</oid><key deviceid=\"ZEMB_UNIT.u1\" channel=\"4294967295\" handle=\"1\" "
       "model=\"M&amp;1\"><type type=\"ZEMB_UNIT\"/><output output=\"HDMI\"/></key><param_list>"
       "<item oid=\"p1\" value=\"1\"/><item oid=\"p2\" value=\"x&quot;y\"/></param_list></request>"},
      {[&](RESULT_PAIR& r) { store.DelParamFile(nullptr, "file", r); },
       "<request version=\"1\"><command>DeleteParamFile</command><filename>file</filename></request>"},
  };
  for (const Case& c : cases) {
    link->texts.clear();
    RESULT_PAIR result{99, 99};
    c.write(result);
    EXPECT_EQ(result, DbResult(resdb::kOk));
    ASSERT_EQ(link->texts.size(), 1u) << c.text;
    EXPECT_EQ(link->texts[0], c.text);
  }
}

TEST_F(ChangeNotice, NothingIsSentWhileTheLinkIsDownOrMissing) {
  link->up = false;
  RESULT_PAIR result;
  store.SetMatrixScript(nullptr, "M", "s", result);
  EXPECT_EQ(result, DbResult(resdb::kOk));
  EXPECT_EQ(link->stateQueries, 1);
  EXPECT_TRUE(link->texts.empty());

  store.SetNoticeLink(nullptr);
  store.DelMatrixScript(nullptr, "M", result);
  EXPECT_EQ(result, DbResult(resdb::kOk));
  EXPECT_EQ(link->stateQueries, 1);
}
}  // namespace
