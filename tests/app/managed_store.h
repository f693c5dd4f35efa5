#pragma once
// A store made anew in a folder of its own and a resource manager on it: the set-up of the tests that drive
// the operator services over the real resource manager and Resource.db.
#include <gtest/gtest.h>

#include <string>

#include "resdb/lorq_db.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "test_support.h"

class ManagedStore {
 public:
  // Makes the store and loads its provider; fails the calling test when either does not work.
  void Open() {
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    CLORQDB::Instance().SetNoticeLink(nullptr);
    manager.LoadProviders();
    ASSERT_TRUE(manager.HasMainProvider());
  }

  test_support::TempFolder folder;
  std::string path = folder.File("Resource.db");
  RecordingPoster poster;
  CLORQResourceMgr manager{[this] { return CResDB::CreateBuiltIn(&path); }, poster};
};
