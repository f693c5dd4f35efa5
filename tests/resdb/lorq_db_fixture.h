#pragma once
// A fresh Resource.db made by the schema script in a temporary folder, and a database object on it with a
// recording link.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recording_link.h"
#include "resdb/lorq_db.h"
#include "resdb/schema.h"
#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

class LorqDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    ASSERT_EQ(store.Open(path), (RESULT_PAIR{0, result_module::kDatabase}));
    store.SetNoticeLink(link);
    ASSERT_TRUE(raw.Open(path));
  }

  // The first column of the first row of a statement run on a connection of the test's own.
  std::string Scalar(const std::string& sql) { return raw.ExecQuery(sql).GetStringField(0); }
  int Count(const std::string& table) { return raw.ExecQuery("SELECT count(*) FROM " + table).GetIntField(0); }
  void Exec(const std::string& sql) { ASSERT_EQ(raw.ExecDML(sql), 0) << raw.LastError(); }

  test_support::TempFolder folder;
  std::string path;
  CLORQDB store;
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
  CppSQLite3DB raw;
};
