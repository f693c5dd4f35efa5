// The matrix models' scripts kept by a resource manager on a real Resource.db.
#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "gui/dialogs/matrix_script_store.h"
#include "resdb/lorq_db.h"
#include "resdb/schema.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "test_support.h"

namespace {

// Each test gets its own database in a temporary folder. The members are destroyed in reverse
// order, so the manager goes before the poster it was given and the path its provider factory
// reads.
class MatrixScriptStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    path = folder.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    CLORQDB::Instance().SetNoticeLink(nullptr);
    // The factory captures this and reads path, so the database must already be created there when
    // LoadProviders runs.
    manager = std::make_unique<CLORQResourceMgr>([this] { return CResDB::CreateBuiltIn(&path); }, poster);
    manager->LoadProviders();
    ASSERT_TRUE(manager->HasMainProvider());
  }

  test_support::TempFolder folder;
  std::string path;
  RecordingPoster poster;
  std::unique_ptr<CLORQResourceMgr> manager;
};

// An unknown key gives an empty row set, and so does a deleted one. Deleting MX-16 must leave
// MX-32, stored in the same call.
TEST_F(MatrixScriptStoreTest, StoresReadsAndDeletesMatrixScripts) {
  CResourceMgrScriptStore scripts(*manager);
  ASSERT_TRUE(scripts.SetScripts({{"MX-16", "script 16"}, {"MX-32", "script 32"}}).Succeeded());
  EXPECT_EQ(scripts.GetScripts({"MX-16"}), (MATRIX_SCRIPT_ROWS{{"MX-16", "script 16"}}));
  EXPECT_TRUE(scripts.GetScripts({"VGA-8"}).empty());
  ASSERT_TRUE(scripts.DeleteScripts({"MX-16"}).Succeeded());
  EXPECT_TRUE(scripts.GetScripts({"MX-16"}).empty());
  EXPECT_EQ(scripts.GetScripts({"MX-32"}).size(), 1u);
}

}  // namespace
