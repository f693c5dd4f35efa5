// Display units looked up by many OIDs at once (the units of every wall) are read in one pass over the
// table; the records found and the keys left over must be those the read through the OID index gives.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "lorq_db_fixture.h"
#include "platform/text.h"
#include "resdb/cube_table.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;

LORQ_RESOURCE_LIST Keys(const std::vector<std::string>& oids) {
  LORQ_RESOURCE_LIST keys;
  for (const std::string& oid : oids) keys.push_back(std::make_shared<LORQ_RESOURCE>(oid, restype::kUnit, ""));
  return keys;
}

std::vector<std::string> Oids(const LORQ_RESOURCE_LIST& records) {
  std::vector<std::string> oids;
  for (const LORQ_RESOURCE_PTR& record : records) oids.push_back(record->oid);
  return oids;
}

void ExpectSameUnit(const LORQ_RESOURCE_PTR& actual, const LORQ_RESOURCE_PTR& expected) {
  ASSERT_TRUE(actual && expected);
  SCOPED_TRACE(expected->oid);
  ASSERT_EQ(typeid(*actual), typeid(*expected));
  const auto& a = static_cast<const BASE_CUBE_RESOURCE&>(*actual);
  const auto& e = static_cast<const BASE_CUBE_RESOURCE&>(*expected);
  EXPECT_EQ(a.oid, e.oid);
  EXPECT_EQ(a.type, e.type);
  EXPECT_EQ(a.name, e.name);
  EXPECT_EQ(a.model, e.model);
  EXPECT_EQ(a.ctrlstring, e.ctrlstring);
  EXPECT_EQ(a.row, e.row);
  EXPECT_EQ(a.column, e.column);
  EXPECT_EQ(a.unitwidth, e.unitwidth);
  EXPECT_EQ(a.unitheight, e.unitheight);
  EXPECT_EQ(a.index, e.index);
  EXPECT_EQ(a.engine, e.engine);
  EXPECT_EQ(a.mcu, e.mcu);
  EXPECT_EQ(a.fpga, e.fpga);
  EXPECT_EQ(a.flash, e.flash);
  EXPECT_EQ(a.extra, e.extra);
}

// A unit's row, some without extra values or engine versions.
std::string UnitRow(int i) {
  const std::string n = std::to_string(i);
  const std::string extra = i % 4 ? "'<VResource version=\"1\"><VData><item><first>ip</first><second>10.1.0." + n +
                                        "</second></item></VData></VResource>'"
                                  : "NULL";
  const std::string versions = i % 5 ? "'E" + n + "', 'm', 'f', 'fl'" : "NULL, NULL, NULL, NULL";
  return "('ZEMB_UNIT." + n + "', 'u" + n + "', 'M" + std::to_string(i % 3) + "', 'tcp://10.0.0." + n +
         "', 2, 3, 1920, 1080, " + n + ", " + std::to_string(i / 10) + ", " + extra + ", " + versions + ")";
}

class UnitOidPass : public LorqDbFixture {
 protected:
  void SetUp() override {
    LorqDbFixture::SetUp();
    // Stored in the reverse order of their OIDs, so that a pass and the index give different orders.
    std::string rows;
    for (int i = kUnits - 1; i >= 0; --i) rows += (rows.empty() ? "" : ", ") + UnitRow(i);
    Exec("INSERT INTO ZEMB_UNIT (OID, NAME, MODEL, CTRLSTRING, [ROW], [COLUMN], WIDTH, HEIGHT, X, Y, EXTRA, "
         "ENGINEMODEL, ENGINEMCUVER, ENGINEFPGAVER, ENGINEFLASHVER) VALUES " + rows);
    Exec("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES (NULL, 'no oid'), ('', 'empty oid')");
  }
  static constexpr int kUnits = 300;
  CCubeResourceTable units;
};

TEST_F(UnitOidPass, FindsWhatTheIndexFindsAndLeavesTheSameKeys) {
  // Most units, OIDs in another case, a key twice, keys of no unit and the empty OID.
  std::vector<std::string> asked;
  for (int i = 0; i < kUnits; i += 2) asked.push_back((i % 3 ? "ZEMB_UNIT." : "zemb_unit.") + std::to_string(i));
  for (int i = 1; i < kUnits; i += 6) asked.push_back("ZEMB_UNIT." + std::to_string(i));
  asked.insert(asked.end(), {"ZEMB_UNIT.4", "ZEMB_UNIT.gone", "", "ZEMB_UNIT.1x", "Zemb_Unit.gone"});

  LORQ_RESOURCE_LIST passKeys = Keys(asked), indexKeys = Keys(asked);
  LORQ_RESOURCE_LIST passFound{std::make_shared<LORQ_RESOURCE>("kept", restype::kUnit, "")}, indexFound;
  ASSERT_EQ(units.ListByOids(raw, false, passKeys, passFound), DbResult(resdb::kOk));
  ASSERT_EQ(units.CLORQResourceTable::ListByOids(raw, false, indexKeys, indexFound), DbResult(resdb::kOk));

  EXPECT_EQ(Oids(passKeys), Oids(indexKeys));
  EXPECT_EQ(Oids(passKeys), (std::vector<std::string>{"ZEMB_UNIT.gone", "ZEMB_UNIT.1x", "Zemb_Unit.gone"}));
  ASSERT_EQ(passFound.front()->oid, "kept") << "records found are appended";
  passFound.erase(passFound.begin());
  // The pass is what ran: it gives the records in the order their OIDs were first asked for, which here is
  // neither the stored order nor the index's.
  std::map<std::string, std::string> storedOid;  // by the OID without case
  for (const LORQ_RESOURCE_PTR& record : indexFound) storedOid.emplace(platform::ToLowerAscii(record->oid), record->oid);
  std::vector<std::string> inAskedOrder;
  for (const std::string& oid : asked) {
    const auto found = storedOid.find(platform::ToLowerAscii(oid));
    if (found == storedOid.end()) continue;
    inAskedOrder.push_back(found->second);
    storedOid.erase(found);
  }
  ASSERT_EQ(Oids(passFound), inAskedOrder);
  ASSERT_NE(Oids(passFound), Oids(indexFound));
  const auto byOid = [](const LORQ_RESOURCE_PTR& a, const LORQ_RESOURCE_PTR& b) { return a->oid < b->oid; };
  std::sort(passFound.begin(), passFound.end(), byOid);
  std::sort(indexFound.begin(), indexFound.end(), byOid);
  ASSERT_EQ(Oids(passFound), Oids(indexFound));
  for (std::size_t i = 0; i < passFound.size(); ++i) ExpectSameUnit(passFound[i], indexFound[i]);
}

// When every OID asked is found, what is left is what the index leaves: the empty slots of the list.
TEST_F(UnitOidPass, LeavesOnlyTheEmptySlotsWhenEveryKeyIsFound) {
  std::vector<std::string> asked;
  for (int i = 0; i < kUnits; ++i) asked.push_back("ZEMB_UNIT." + std::to_string(i));
  asked.insert(asked.end(), {"zemb_unit.7", "ZEMB_UNIT.7"});
  LORQ_RESOURCE_LIST passKeys = Keys(asked), indexKeys = Keys(asked);
  for (LORQ_RESOURCE_LIST* keys : {&passKeys, &indexKeys}) keys->insert(keys->begin() + 5, nullptr);
  LORQ_RESOURCE_LIST passFound, indexFound;
  ASSERT_EQ(units.ListByOids(raw, false, passKeys, passFound), DbResult(resdb::kOk));
  ASSERT_EQ(units.CLORQResourceTable::ListByOids(raw, false, indexKeys, indexFound), DbResult(resdb::kOk));
  EXPECT_EQ(passKeys, indexKeys);
  EXPECT_EQ(passKeys, LORQ_RESOURCE_LIST{nullptr});
  EXPECT_EQ(passFound.size(), static_cast<std::size_t>(kUnits));
}

}  // namespace
