// The change notices the database object offers the client-platform link.
#include <functional>
#include <string>
#include <vector>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "resdb/db_result.h"
#include "lorq_db_fixture.h"

namespace {
using resdb::DbResult;

// Holds what the store sends against literal texts. The fixture's link records each notice in
// link->texts, so a change in element order, escaping or number format shows up as a changed
// string.
class ChangeNotice : public LorqDbFixture {
 protected:
  struct Case {
    // Runs one write and leaves its outcome in the argument, which ExpectNotices then checks.
    std::function<void(RESULT_PAIR&)> write;
    std::string text;
  };
  // Each write succeeds and sends exactly its notice.
  void ExpectNotices(const std::vector<Case>& cases) {
    // The cases share one store and run in order, so a later one may rely on what an earlier one
    // wrote, such as a delete that follows its insert.
    for (const Case& c : cases) {
      link->texts.clear();
      // Starts from a value other than success, so a write that never sets its result fails the
      // check.
      RESULT_PAIR result{99, 99};
      c.write(result);
      EXPECT_EQ(result, DbResult(resdb::kOk));
      // Stops the test here when the count is wrong, because the next line reads the first text.
      ASSERT_EQ(link->texts.size(), 1u) << c.text;
      EXPECT_EQ(link->texts[0], c.text);
    }
  }
};

TEST_F(ChangeNotice, AuxiliaryWritesSendTheirGoldenTexts) {
  // Channel -1 appears in the notice as 4294967295, its value as an unsigned 32-bit number, and
  // the & in the model as &amp;.
  const SIGNAL_PARAM_KEY key{"ZEMB_UNIT.u1", restype::kUnit, -1, sigtype::kHdmi, 1, true, "M&1"};
  // Each kind of data is written and then deleted. In element text < and > are escaped while
  // quotes stay as they are: <a b="c"/> becomes &lt;a b="c"/&gt;.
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
         // The second value holds a quote. It ends up inside an attribute, where it has to become
         // &quot;.
         store.SetSignalParam(nullptr, "file", "ZEMB_SIGNAL.s1", key, {{"p1", "1"}, {"p2", "x\"y"}}, r);
       },
       "<request version=\"1\"><command>UpdateSignalParm</command><filename>file</filename>"
       "<oid>ZEMB_SIGNAL.s1</oid><key deviceid=\"ZEMB_UNIT.u1\" channel=\"4294967295\" handle=\"1\" "
       "model=\"M&amp;1\"><type type=\"ZEMB_UNIT\"/><output output=\"HDMI\"/></key><param_list>"
       "<item oid=\"p1\" value=\"1\"/><item oid=\"p2\" value=\"x&quot;y\"/></param_list></request>"},
      {[&](RESULT_PAIR& r) { store.DelParamFile(nullptr, "file", r); },
       "<request version=\"1\"><command>DeleteParamFile</command><filename>file</filename></request>"},
  };
  ExpectNotices(cases);
}

TEST_F(ChangeNotice, ResourceWritesSendTheirGoldenTexts) {
  // Only some fields are set. The AttachAudo value false and the SoundChannels value 1 in the
  // expected text come from the record's own defaults.
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = "ZEMB_SIGNAL.s1";
  signal->type = restype::kSignal;
  signal->name = "信号 1";
  signal->model = "@APP@M";
  signal->output = sigtype::kVideo;
  signal->extra = {{"a", "b"}};
  // Shared by the add and the change, which both send the complete record, whereas the move and
  // the delete send only type, oid and name.
  const std::string fullSignal =
      "<list><item type=\"ZEMB_SIGNAL\" oid=\"ZEMB_SIGNAL.s1\" name=\"信号 1\"><output>VIDEO</output>"
      "<AttachAudo>false</AttachAudo><SoundChannels>1</SoundChannels><model>@APP@M</model><extra><item>"
      "<first>a</first><second>b</second></item></extra></item></list>";
  auto right = std::make_shared<RESOURCE_RIGHT>();
  right->type = restype::kSignal;
  // Given with b first, but the notice lists a before b.
  right->list = {"ZEMB_SIGNAL.b", "ZEMB_SIGNAL.a"};
  auto area = std::make_shared<WALL_RIGHT>();
  area->type = restype::kWall;
  // The four numbers come out as start row 0, start column 0, end row 1 and end column 1.
  area->list = {{"ZEMB_VWALL.w", 0, 0, 1, 1}};
  std::string group;
  // The order matters: the signal is added, changed, moved and only then deleted. ModRes is not
  // told a group, yet its notice names the one AddRes put the signal in.
  const std::vector<Case> cases = {
      {[&](RESULT_PAIR& r) { store.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_SIGNAL.ROOT.ID", signal, r); },
       "<request version=\"1\"><command>AddRes</command><user>ZEMB_CLIENT.admin</user><record>"
       "<item type=\"ZEMB_SIGNAL\" detail=\"true\" groupid=\"ZEMB_SIGNAL.ROOT.ID\">" + fullSignal +
       "<group/></item></record></request>"},
      {[&](RESULT_PAIR& r) { store.ModRes(nullptr, signal, r, group); },
       "<request version=\"1\"><command>ModRes</command><record>"
       "<item type=\"ZEMB_SIGNAL\" detail=\"true\" groupid=\"ZEMB_SIGNAL.ROOT.ID\">" + fullSignal +
       "<group/></item></record></request>"},
      {[&](RESULT_PAIR& r) { store.MovRes(nullptr, "ZEMB_SIGNAL.ROOT.ID", signal, r, group); },
       "<request version=\"1\"><command>MovRes</command><record><item groupid=\"ZEMB_SIGNAL.ROOT.ID\"><oid_list>"
       "<item type=\"ZEMB_SIGNAL\" oid=\"ZEMB_SIGNAL.s1\" name=\"信号 1\"/></oid_list></item></record></request>"},
      {[&](RESULT_PAIR& r) { store.DelRes(nullptr, "ZEMB_CLIENT.admin", signal, r, group, nullptr); },
       "<request version=\"1\"><command>DelRes</command><user>ZEMB_CLIENT.admin</user><record>"
       "<item type=\"ZEMB_SIGNAL\" oid=\"ZEMB_SIGNAL.s1\" name=\"信号 1\"/></record></request>"},
      {[&](RESULT_PAIR& r) {
         // SetUserRight returns its result and reports success under the server module instead of
         // the database one. It is therefore checked here and then replaced by the value that
         // ExpectNotices compares with. The empty last argument becomes the empty del element.
         r = store.SetUserRight(nullptr, "ZEMB_CLIENT.admin", {right, area}, {});
         EXPECT_EQ(r, (RESULT_PAIR{0, result_module::kServer}));
         r = DbResult(resdb::kOk);
       },
       "<request version=\"1\"><command>SetUserRight</command><user>ZEMB_CLIENT.admin</user><record>"
       "<item type=\"ZEMB_CLIENT\" user=\"ZEMB_CLIENT.admin\"><add><item type=\"ZEMB_SIGNAL\"><list>"
       "<item>ZEMB_SIGNAL.a</item><item>ZEMB_SIGNAL.b</item></list></item><item type=\"ZEMB_VWALL\"><list>"
       "<item wallid=\"ZEMB_VWALL.w\"><startrow>0</startrow><startcol>0</startcol><endrow>1</endrow>"
       "<endcol>1</endcol></item></list></item></add><del/></item></record></request>"},
  };
  ExpectNotices(cases);
}

TEST_F(ChangeNotice, AUserNoticeCarriesNoPasswordAndAFailedWriteSendsNothing) {
  auto user = std::make_shared<USER_RESOURCE>();
  user->oid = "ZEMB_CLIENT.u1";
  user->type = restype::kUser;
  user->name = "u1";
  user->password = "secret-pw";
  RESULT_PAIR result;
  store.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_CLIENT.ROOT.ID", user, result);
  ASSERT_EQ(result, DbResult(resdb::kOk));
  std::string group;
  store.ModRes(nullptr, user, result, group);
  ASSERT_EQ(result, DbResult(resdb::kOk));
  // One notice for the add and one for the change, so the loop below cannot pass by having nothing
  // to look at.
  ASSERT_EQ(link->texts.size(), 2u);
  for (const std::string& text : link->texts) {
    EXPECT_EQ(text.find("secret-pw"), std::string::npos);
    // Not even an empty element or attribute of that name may appear.
    EXPECT_EQ(text.find("password"), std::string::npos);
  }

  // Drops the two notices of the successful writes, so that the final check sees only what the
  // failing ones send.
  link->texts.clear();
  auto twin = std::make_shared<USER_RESOURCE>(*user);
  twin->oid = "ZEMB_CLIENT.u2";  // the name is taken
  store.AddRes(nullptr, "ZEMB_CLIENT.admin", "ZEMB_CLIENT.ROOT.ID", twin, result);
  EXPECT_EQ(result, DbResult(resdb::kNameInUse));
  // No resource has this oid, so the move finds nothing to act on.
  store.MovRes(nullptr, "ZEMB_CLIENT.ROOT.ID", std::make_shared<LORQ_RESOURCE>("ZEMB_CLIENT.none", 2, "none"), result,
               group);
  EXPECT_EQ(result, DbResult(resdb::kNotFound));
  EXPECT_TRUE(link->texts.empty());
}

TEST_F(ChangeNotice, NothingIsSentWhileTheLinkIsDownOrMissing) {
  // The link stays set but reports itself as down.
  link->up = false;
  RESULT_PAIR result;
  store.SetMatrixScript(nullptr, "M", "s", result);
  // The write itself succeeds: a notice that cannot be sent does not turn it into a failure.
  EXPECT_EQ(result, DbResult(resdb::kOk));
  // The link was asked once whether it is up and, as it was not, got no text.
  EXPECT_EQ(link->stateQueries, 1);
  EXPECT_TRUE(link->texts.empty());

  store.SetNoticeLink(nullptr);
  store.DelMatrixScript(nullptr, "M", result);
  EXPECT_EQ(result, DbResult(resdb::kOk));
  // Still 1: once the link is taken away, the store no longer asks the old one.
  EXPECT_EQ(link->stateQueries, 1);
}
}  // namespace
