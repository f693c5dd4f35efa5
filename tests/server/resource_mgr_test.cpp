/*
 * Checks the manager's answers against a fake provider that holds records in memory and notes the
 * calls made to it. Most tests fill the fake, call the manager and compare both the returned code
 * pair and what reached the fake, so that a refused request can be told from one the store failed.
 * Keyed texts are followed from the routing of their key to the store, the transaction and the
 * script listener. The last test uses a manager without any provider.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>

#include "resource_mgr_fixture.h"
#include "server/keyed_text_key.h"
#include "server/resource_mgr_step.h"

namespace {

class ResourceMgr : public ResourceMgrFixture {};

struct Request {
  const char* oid;
  const char* name;
  std::int32_t type;
};

struct QueryCase {
  const char* what;
  std::vector<Request> requests;
  RESULT_PAIR summary;
  std::vector<std::uint32_t> itemCodes;
  std::vector<std::string> itemOids;  // OID of each item's record (the found record or the request)
  bool asksProvider;
};

TEST_F(ResourceMgr, QuerySummariesAndItems) {
  Fake().Put(MakeSignal("cam1", sigtype::kVideo), kSignalRoot);
  Fake().Put(MakeSignal("cam2", sigtype::kVideo), kSignalRoot);
  // A summary of 1 stands for a mixed outcome. When all items fail alike, their own code becomes
  // the summary, as with 0x2006 in the last case, and an empty request is a success.
  const QueryCase cases[] = {
      {"nothing asked", {}, {0, 0x10001}, {}, {}, false},
      {"no OID and no name", {{"", "", 3}, {"", "", 3}}, {0x1012, 0x10001}, {0x1012, 0x1012}, {"", ""}, false},
      {"one found, one unknown",
       {{"ZEMB_SIGNAL.cam1", "", 3}, {"ZEMB_SIGNAL.none", "", 3}},
       {1, 0x10001},
       {0, 0x2006},
       {"ZEMB_SIGNAL.cam1", "ZEMB_SIGNAL.none"},
       true},
      {"type 0 answered without asking", {{"ZEMB_SIGNAL.x", "", 0}}, {0, 0x10001}, {0}, {"ZEMB_SIGNAL.x"}, false},
      {"by name", {{"", "cam2", 3}}, {0, 0x10001}, {0}, {"ZEMB_SIGNAL.cam2"}, true},
      {"all unknown", {{"ZEMB_SIGNAL.a", "", 3}, {"", "b", 3}}, {0x2006, 0x10001}, {0x2006, 0x2006}, {"", "ZEMB_SIGNAL.a"},
       true},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake's notes are cleared for each case, so that asksProvider is judged by this query
    // alone.
    Fake().calls.clear();
    LORQ_RESOURCE_LIST requests;
    for (const Request& r : c.requests) requests.push_back(std::make_shared<LORQ_RESOURCE>(r.oid, r.type, r.name));
    LORQ_RESOURCE_LIST found;
    RESOURCE_OPRESULT_LIST results;
    EXPECT_EQ(manager.QueryResources(requests, restype::kSignal, true, found, results), c.summary);
    EXPECT_EQ(Codes(results), c.itemCodes);
    std::vector<std::string> oids;
    for (const auto& item : results) oids.push_back(item.resource->oid);
    // Names are asked before OIDs, so a by-name miss comes before an OID miss; compare as sets.
    std::sort(oids.begin(), oids.end());
    std::vector<std::string> expected = c.itemOids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(oids, expected);
    EXPECT_EQ(!Fake().Calls().empty(), c.asksProvider);
    for (const auto& item : results) {
      // A successful item must point to the very record in the found list. The request with type 0
      // is left out, since it is answered without a look-up.
      if (item.result.code == 0 && item.resource->type != 0) {
        EXPECT_NE(std::find(found.begin(), found.end(), item.resource), found.end());
      }
    }
  }
}

TEST_F(ResourceMgr, LookupsAndListings) {
  auto cam = MakeSignal("cam1", sigtype::kVideo);
  cam->extra = {{"ip", "10.0.0.9"}, {"port", "554"}};
  Fake().Put(cam, kSignalRoot);
  Fake().Put(MakeSignal("cam2", sigtype::kVideo), "ZEMB_SIGNAL.sub");
  Fake().Put(MakeGroup("ZEMB_SIGNAL.sub", restype::kSignal), kSignalRoot);

  EXPECT_EQ(manager.GetResource(restype::kSignal, "ZEMB_SIGNAL.cam1"), cam);
  EXPECT_EQ(manager.GetResource(restype::kSignal, "ZEMB_SIGNAL.none"), nullptr);
  // The values are given in another order than the record holds them and still match. Each of them
  // has to match, though: the right port with an unknown address finds nothing.
  EXPECT_EQ(manager.FindResource(restype::kSignal, {"554", "10.0.0.9"}), cam);
  EXPECT_EQ(manager.FindResource(restype::kSignal, {"554", "other"}), nullptr);

  LORQ_RESOURCE_LIST all;
  EXPECT_EQ(manager.EnumAllResources(restype::kSignal, true, all), (RESULT_PAIR{0, 0x10001}));
  // The listing counts cam1 and cam2, wherever they are grouped, but not the group record itself.
  EXPECT_EQ(all.size(), 2u);

  std::int32_t memberType = 0;
  LORQ_RESOURCE_LIST members, groups;
  manager.EnumResourcesByGroup(kSignalRoot, memberType, members, groups);
  EXPECT_EQ(memberType, restype::kSignal);
  // Only direct members are returned: cam2 lies in the subgroup and is missing here, while the
  // subgroup comes back in the list of groups.
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0], cam);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->oid, "ZEMB_SIGNAL.sub");
}

struct RouteCase {
  const char* key;
  KeyedTextStore store;
  std::int32_t type;
};

TEST_F(ResourceMgr, KeyedTextKeysChooseTheirStore) {
  // SCRIPT_MATRIX is found anywhere in the key, without regard to case, and goes before the
  // XML_UI. prefix. That prefix needs its dot: "XML_UI" alone is custom data, while "XML_UI." is
  // an XML key without a type.
  const RouteCase cases[] = {
      {"SCRIPT_MATRIX", KeyedTextStore::kMatrixScript, 0},
      {"load script_matrix now", KeyedTextStore::kMatrixScript, 0},
      {"XML_UI.SCRIPT_MATRIX", KeyedTextStore::kMatrixScript, 0},
      {"XML_UI.ipvideo", KeyedTextStore::kXmlUi, restype::kDvs},
      {"xml_ui.zemb_matrix", KeyedTextStore::kXmlUi, restype::kMatrix},
      {"XML_UI.nothing", KeyedTextStore::kXmlUi, 0},
      {"XML_UI.", KeyedTextStore::kXmlUi, 0},
      {"XML_UI", KeyedTextStore::kCustomData, 0},
      {"ZEMB_SIGNAL.cam1", KeyedTextStore::kCustomData, 0},
      {"", KeyedTextStore::kCustomData, 0},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.key);
    const KeyedTextRoute route = RouteKeyedTextKey(c.key);
    EXPECT_EQ(route.store, c.store);
    EXPECT_EQ(route.xmlUiType, c.type);
  }

  // A key that names no type is refused before the store is asked; the keys to delete are emptied.
  Fake().calls.clear();
  KEYED_TEXT_LIST rows{{"m", ""}};
  EXPECT_EQ(manager.GetResData("XML_UI.nothing", rows), (RESULT_PAIR{0x1012, 0x10001}));
  EXPECT_EQ(manager.SetResData("XML_UI.nothing", rows), (RESULT_PAIR{0x1012, 0x10001}));
  std::vector<std::string> keys{"m"};
  EXPECT_EQ(manager.DeleteResData("XML_UI.nothing", keys), (RESULT_PAIR{0x1012, 0x10001}));
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(Fake().Calls().empty());
  // An empty list is refused with the same code even though the key is valid.
  EXPECT_EQ(manager.SetResData("SCRIPT_MATRIX", {}), (RESULT_PAIR{0x1012, 0x10001}));
}

// Keeps each call as a list of its own, so a test can tell how often it was told and with which
// rows.
class ScriptListener : public IMatrixScriptListener {
 public:
  void UpdateScripts(const KEYED_TEXT_LIST& scripts) override { updates.push_back(scripts); }
  std::vector<KEYED_TEXT_LIST> updates;
};

TEST_F(ResourceMgr, KeyedTextsGoToTheirStoresInOneTransaction) {
  ScriptListener listener;
  manager.SetMatrixScriptListener(&listener);
  Fake().failingKeys = {"broken"};

  // Only what the store kept reaches the live controllers; a partial failure is not reported as success.
  EXPECT_EQ(manager.SetResData("SCRIPT_MATRIX", {{"m1", "s1"}, {"broken", "s2"}}), (RESULT_PAIR{1, 0x10001}));
  ASSERT_EQ(listener.updates.size(), 1u);
  EXPECT_EQ(listener.updates[0], (KEYED_TEXT_LIST{{"m1", "s1"}}));
  // With no row stored at all, the answer is the store's failure and not the partial code 1, and
  // the listener is not called.
  EXPECT_EQ(manager.SetResData("SCRIPT_MATRIX", {{"broken", "s2"}}), (RESULT_PAIR{0x1003, 0x40001}));
  EXPECT_EQ(listener.updates.size(), 1u);

  EXPECT_EQ(manager.SetResData("cam-pixels", {{"ZEMB_SIGNAL.a", "d'1"}}), (RESULT_PAIR{0, 0x10001}));
  EXPECT_EQ(manager.SetResData("XML_UI.ipvideo", {{"box", "<ui/>"}}), (RESULT_PAIR{0, 0x10001}));
  const auto calls = Fake().Calls();
  // Four SetResData calls were made so far, and each opens and closes once, including the one in
  // which no row could be stored.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "open"), 4);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "close"), 4);

  // Rows that are not found are removed from the caller's list, so "none" is gone afterwards and
  // does not stay with an empty text.
  KEYED_TEXT_LIST scripts{{"m1", ""}, {"none", ""}};
  EXPECT_TRUE(manager.GetResData("SCRIPT_MATRIX", scripts).Succeeded());
  EXPECT_EQ(scripts, (KEYED_TEXT_LIST{{"m1", "s1"}}));
  KEYED_TEXT_LIST data{{"ZEMB_SIGNAL.a", ""}};
  // For custom data the key only chooses the store: the text was set under "cam-pixels" and is
  // found under "whatever" by its row key.
  EXPECT_TRUE(manager.GetResData("whatever", data).Succeeded());
  EXPECT_EQ(data, (KEYED_TEXT_LIST{{"ZEMB_SIGNAL.a", "d'1"}}));
  KEYED_TEXT_LIST xml{{"box", ""}};
  EXPECT_TRUE(manager.GetResData("XML_UI.IPVIDEO", xml).Succeeded());
  EXPECT_EQ(xml, (KEYED_TEXT_LIST{{"box", "<ui/>"}}));

  std::vector<std::string> keys{"m1"};
  EXPECT_EQ(manager.DeleteResData("script_matrix", keys), (RESULT_PAIR{0, 0x10001}));
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(Fake().scripts.count("m1"), 0u);
}

TEST_F(ResourceMgr, FailedCommitOfKeyedTextsIsAFailure) {
  ScriptListener listener;
  manager.SetMatrixScriptListener(&listener);
  // The row itself can be written and only the commit fails. The listener must therefore be told
  // after the commit and not after the write.
  Fake().failCommit = true;
  EXPECT_EQ(manager.SetResData("SCRIPT_MATRIX", {{"m1", "s1"}}), (RESULT_PAIR{0xFFFFFFFF, 0x40001}));
  EXPECT_TRUE(Fake().scripts.empty());
  EXPECT_TRUE(listener.updates.empty());
}

TEST_F(ResourceMgr, XmlUiModelListing) {
  // For matrices only the part after the @ counts, so "A@x10" and "b@X10" fall together, and the
  // first spelling stays. "common" is left out in any case of letters, and x2 sorts before x10 by
  // number.
  Fake().xmlModels = {{restype::kMatrix, "A@x10"}, {restype::kMatrix, "b@X10"}, {restype::kMatrix, "common"},
                      {restype::kMatrix, "x2"},    {restype::kDvs, "COMMON"},   {restype::kDvs, "p@10"},
                      {restype::kDvs, "p@9"},      {restype::kDvs, "P@9"}};
  std::vector<std::string> names;
  EXPECT_EQ(manager.EnumXmlUiModels(restype::kMatrix, names), (RESULT_PAIR{0, 0x10001}));
  EXPECT_EQ(names, (std::vector<std::string>{"x2", "x10"}));

  // Other types keep the whole name; entries the list held before are sorted with the new ones.
  names = {"z1"};
  manager.EnumXmlUiModels(restype::kDvs, names);
  EXPECT_EQ(names, (std::vector<std::string>{"p@9", "p@10", "z1"}));
}

TEST_F(ResourceMgr, IncompatibleApplicationsComeFromTheOptionFile) {
  // The entries match a file name without regard to case. The empty entry must match nothing, or
  // the blank command line below would count as incompatible.
  LoadIncompatibleApps({"APP.EXE", "tool", ""});
  // The quoted path contains a blank, so the program name has to be taken up to the closing quote,
  // without the folder and the argument.
  EXPECT_TRUE(manager.IsIncompatibleApp("\"C:\\Program Files\\app.exe\" -full"));
  EXPECT_TRUE(manager.IsIncompatibleApp("/usr/bin/tool --x"));
  EXPECT_FALSE(manager.IsIncompatibleApp("viewer.exe"));
  EXPECT_FALSE(manager.IsIncompatibleApp(" "));
}

TEST_F(ResourceMgr, LocalAddressesEndWithLoopback) {
  // An entry put in beforehand shows that addresses are appended and the caller's list is not
  // cleared.
  std::vector<std::string> addresses{"kept"};
  CLORQResourceMgr::GetLocalIpAddresses(addresses);
  ASSERT_GE(addresses.size(), 2u);
  EXPECT_EQ(addresses.front(), "kept");
  EXPECT_EQ(addresses.back(), "127.0.0.1");
  // The loopback address is the closing entry and must not be listed a second time from the
  // machine's own interfaces.
  EXPECT_EQ(std::count(addresses.begin(), addresses.end(), "127.0.0.1"), 1);
  for (std::size_t i = 1; i < addresses.size(); ++i) {
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, addresses[i].c_str(), &parsed), 1) << addresses[i];
  }
}

// Built without the fixture, because the factory here returns a null provider.
TEST(ResourceMgrNoStore, WithoutAMainProviderNothingReachesThrough) {
  RecordingPoster poster;
  CLORQResourceMgr manager([] { return std::shared_ptr<CResDB>(); }, poster);
  CResourceManagerStep step(manager);
  EXPECT_EQ(step.Init(), (RESULT_PAIR{0x1000, 0x10001}));
  EXPECT_FALSE(manager.HasMainProvider());

  EXPECT_EQ(manager.GetResource(restype::kSignal, "ZEMB_SIGNAL.a"), nullptr);
  LORQ_RESOURCE_LIST list;
  EXPECT_EQ(manager.EnumAllResources(restype::kSignal, true, list), (RESULT_PAIR{0x1000, 0x10001}));
  KEYED_TEXT_LIST rows{{"m", "s"}};
  EXPECT_EQ(manager.GetResData("SCRIPT_MATRIX", rows), (RESULT_PAIR{0x1000, 0x10001}));
  EXPECT_EQ(manager.SetResData("SCRIPT_MATRIX", rows), (RESULT_PAIR{0x1000, 0x10001}));

  int notified = 0;
  struct Counter : IRESOURCEDELEGATE {
    explicit Counter(int& n) : count(n) {}
    void Invoke(const LORQ_RESOURCE_LIST&) override { ++count; }
    int& count;
  };
  // Observers can be registered without a provider, but the failed addition must neither call them
  // nor post a message.
  manager.AddAddObserver(restype::kSignal, std::make_unique<Counter>(notified));
  RESOURCE_OPRESULT_LIST results;
  VMSG_LIST messages;
  EXPECT_EQ(manager.AddResources(kLocalAdminOid, kSignalRoot, {MakeSignal("a", sigtype::kVideo)}, results, messages),
            (RESULT_PAIR{0x1000, 0x10001}));
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(poster.posts, 0);
  step.Uninit();
}

}  // namespace
