// The dialogs' store services over a resource manager on a real Resource.db.
#include <gtest/gtest.h>

#include "core/scene_records.h"
#include "core/type_codes.h"
#include "gui/dialogs/resource_mgr_adapters.h"
#include "resdb/lorq_db.h"
#include "resdb/schema.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "test_support.h"

namespace {

// Each test gets its own database in a temporary folder. The manager is declared last and so
// destroyed first, while the path its factory reads, the poster and the folder still exist.
class ResourceMgrAdaptersTest : public testing::Test {
 protected:
  void SetUp() override {
    path = folder.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    // The instance is shared across the process, so a link set by an earlier test would otherwise
    // still be in place here.
    CLORQDB::Instance().SetNoticeLink(nullptr);
    manager = std::make_unique<CLORQResourceMgr>([this] { return CResDB::CreateBuiltIn(&path); }, poster);
    manager->LoadProviders();
    ASSERT_TRUE(manager->HasMainProvider());
  }

  test_support::TempFolder folder;
  std::string path;
  RecordingPoster poster;
  std::unique_ptr<CLORQResourceMgr> manager;
};

TEST_F(ResourceMgrAdaptersTest, StoresScenesAndFindsThemAgain) {
  CResourceMgrStore store(*manager);
  auto scene = std::make_shared<MODE_RESOURCE>();
  scene->oid = "ZEMB_SCENE.s1";
  scene->type = restype::kScene;
  scene->name = "Morning";
  scene->closedwndtype = {1, 2};
  ASSERT_TRUE(store.AddResources("ZEMB_SCENE.ROOT.ID", {scene}).Succeeded());
  EXPECT_TRUE(store.AddResources("ZEMB_SCENE.ROOT.ID", {scene}).Failed()) << "the same OID twice";

  // The same object is changed and written back; the reread below goes through the store, under
  // the type and OID it was added with.
  scene->name = "Evening";
  ASSERT_TRUE(store.ModifyResource(scene).Succeeded());
  const auto stored = RecordCast<MODE_RESOURCE>(store.GetResource(restype::kScene, "ZEMB_SCENE.s1"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Evening");
  EXPECT_EQ(stored->closedwndtype, (std::set<std::int32_t>{1, 2}));
  EXPECT_EQ(store.EnumAllResources(restype::kScene).size(), 1u);
  // An OID the store does not know is left out of the answer instead of giving a null entry: two
  // are asked for and one comes back.
  const LORQ_RESOURCE_LIST found = store.QueryResources(restype::kScene, {"ZEMB_SCENE.s1", "ZEMB_SCENE.none"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->oid, "ZEMB_SCENE.s1");
}

TEST_F(ResourceMgrAdaptersTest, StoresReadsAndDeletesMatrixScripts) {
  CResourceMgrScriptStore scripts(*manager);
  ASSERT_TRUE(scripts.SetScripts({{"MX-16", "script 16"}, {"MX-32", "script 32"}}).Succeeded());
  EXPECT_EQ(scripts.GetScripts({"MX-16"}), (MATRIX_SCRIPT_ROWS{{"MX-16", "script 16"}}));
  EXPECT_TRUE(scripts.GetScripts({"VGA-8"}).empty());
  // Deleting one name must leave the other row of the same SetScripts call alone: MX-16 then reads
  // back empty, while MX-32 still gives its row.
  ASSERT_TRUE(scripts.DeleteScripts({"MX-16"}).Succeeded());
  EXPECT_TRUE(scripts.GetScripts({"MX-16"}).empty());
  EXPECT_EQ(scripts.GetScripts({"MX-32"}).size(), 1u);
}

}  // namespace
