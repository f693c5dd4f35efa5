/*
 * Gives each test a database of its own, with helpers to prepare and inspect it in plain SQL
 * beside the table classes. SetUp creates the file, then opens it, and the helpers that run SQL
 * all use that one connection. They join their arguments into the SQL as they are, so a value must
 * not contain a single quote.
 */
#pragma once
// A fresh Resource.db made by the schema script, with one connection to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/resource_records.h"
#include "resdb/schema.h"
#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto file = folder.Path() / "Resource.db";
    auto created = resdb::CreateResourceDatabase(file, "583920");
    ASSERT_EQ(created.outcome, resdb::SchemaCreation::kCreated) << created.error;
    ASSERT_TRUE(db.Open(file.string()));
  }

  // A failed ASSERT leaves only this method; the calling test goes on.
  void Exec(const std::string& sql) { ASSERT_EQ(db.ExecDML(sql), 0) << sql << ": " << db.LastError(); }
  int Count(const std::string& sql) { return db.ExecQuery(sql).GetIntField(0); }
  // SQL that does not compile gives an empty list, just like a query without rows.
  std::vector<std::string> Strings(const std::string& sql) {
    std::vector<std::string> values;
    for (auto q = db.ExecQuery(sql); q.HasStatement() && !q.Eof(); q.NextRow()) values.push_back(q.GetStringField(0));
    return values;
  }
  // Makes every insert of value into table.column fail, to see a write fail half-way.
  void Poison(const std::string& table, const std::string& column, const std::string& value) {
    // The trigger is named after the table alone, so a table can be poisoned once per test. ABORT
    // undoes the failing statement but keeps earlier ones of the same transaction.
    Exec("CREATE TRIGGER poison_" + table + " BEFORE INSERT ON " + table + " WHEN NEW." + column + " = '" + value +
         "' BEGIN SELECT RAISE(ABORT, 'poisoned'); END;");
  }
  void AddUser(const std::string& oid, int signalOption, int modeOption = 0, int planOption = 0,
               int mdeviceOption = 0, int wallOption = 0) {
    // The columns are not in the order of the parameters: wallOption comes last in the call but
    // first among the options here.
    Exec("INSERT INTO ZEMB_CLIENT (OID, NAME, WALLOPTION, SIGNALOPTION, MODEOPTION, PLANOPTION, MDEVICEOPTION) "
         "VALUES ('" + oid + "', '" + oid + "', " + std::to_string(wallOption) + ", " + std::to_string(signalOption) +
         ", " + std::to_string(modeOption) + ", " + std::to_string(planOption) + ", " + std::to_string(mdeviceOption) + ")");
  }

  static std::vector<std::string> Names(const LORQ_RESOURCE_LIST& list) {
    std::vector<std::string> names;
    for (const auto& r : list) names.push_back(r->name);
    return names;
  }
  static std::vector<std::string> Oids(const LORQ_RESOURCE_LIST& list) {
    std::vector<std::string> oids;
    for (const auto& r : list) oids.push_back(r->oid);
    return oids;
  }
  static std::shared_ptr<SIGNAL_RESOURCE> Signal(const std::string& oid, const std::string& name) {
    auto s = std::make_shared<SIGNAL_RESOURCE>();
    s->oid = oid;
    s->type = 3;
    s->name = name;
    return s;
  }

  test_support::TempFolder folder;
  CppSQLite3DB db;
};
