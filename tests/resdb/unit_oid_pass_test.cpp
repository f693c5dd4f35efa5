// Display units looked up by many OIDs at once (the units of every wall) are read in one pass over the
// table; the records found and the keys left over must be those the read through the OID index gives.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

// The OIDs of the records a pass gives and of the keys it leaves, by the rule the pass keeps: records in
// the order their OIDs (without case) were first asked for, rows of a key already found after them in
// stored order; the keys left are those whose OID found no row (none when every OID was found).
struct PassOutcome {
  std::vector<std::string> found, left;
};
PassOutcome ExpectedPass(const std::vector<std::string>& asked, const std::vector<std::string>& stored) {
  std::map<std::string, std::size_t> place;
  std::vector<std::optional<std::string>> slots;
  for (const std::string& oid : asked) {
    if (place.emplace(platform::ToLowerAscii(oid), slots.size()).second) slots.emplace_back();
  }
  PassOutcome outcome;
  std::vector<std::string> further;
  for (const std::string& oid : stored) {
    const auto key = place.find(platform::ToLowerAscii(oid));
    if (key == place.end()) continue;
    if (slots[key->second]) {
      further.push_back(oid);
    } else {
      slots[key->second] = oid;
    }
  }
  for (const auto& slot : slots) {
    if (slot) outcome.found.push_back(*slot);
  }
  outcome.found.insert(outcome.found.end(), further.begin(), further.end());
  if (outcome.found.size() - further.size() != slots.size()) {
    for (const std::string& oid : asked) {
      if (!slots[place.at(platform::ToLowerAscii(oid))]) outcome.left.push_back(oid);
    }
  }
  return outcome;
}

// Rows mostly come in the order their OIDs are asked for (the walls ask in stored order); however far
// that order holds, the pass gives what the rule gives, in a store with the unique OID and without it.
TEST_F(UnitOidPass, RowsInTheOrderAskedGiveWhatTheRuleGives) {
  std::vector<std::string> stored;
  for (int i = kUnits - 1; i >= 0; --i) stored.push_back("ZEMB_UNIT." + std::to_string(i));
  const auto storedExcept = [&](const std::set<std::string>& left) {
    std::vector<std::string> oids;
    for (const std::string& oid : stored) {
      if (!left.contains(oid)) oids.push_back(oid);
    }
    return oids;
  };
  const auto with = [](std::vector<std::string> oids, std::size_t at, std::vector<std::string> more) {
    oids.insert(oids.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
    return oids;
  };
  struct Case {
    const char* what;
    std::vector<std::string> asked;
    bool uniqueOid = true;
  };
  const std::vector<Case> cases{
      {"every unit in stored order", stored},
      {"a unit not asked for midway", storedExcept({"ZEMB_UNIT.150"})},
      {"the last units not asked for", std::vector<std::string>(stored.begin(), stored.end() - 40)},
      {"an OID in another case", with(storedExcept({"ZEMB_UNIT.200"}), 99, {"zemb_unit.200"})},
      {"a unit asked twice in a row", with(stored, 10, {stored[10]})},
      {"a unit asked again later", with(stored, 200, {stored[3]})},
      {"an OID of no unit at the end", with(stored, stored.size(), {"ZEMB_UNIT.gone"})},
      {"an OID of no unit midway", with(stored, 120, {"ZEMB_UNIT.gone"})},
      // The file without the unique OID stores after these the empty OID, "zemb_unit.5", "ZEMB_UNIT.extra".
      {"two units alike but for case, each asked as stored",
       with(stored, stored.size(), {"", "zemb_unit.5", "ZEMB_UNIT.extra"}), false},
      {"two units alike but for case, asked once", with(stored, stored.size(), {"", "ZEMB_UNIT.extra"}), false},
      {"two units alike but for case, asked once in order", with(stored, stored.size(), {""}), false},
  };
  bool uniqueOid = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (uniqueOid && !c.uniqueOid) {
      uniqueOid = false;
      // A file without the unique OID, where a unit may be stored twice in other cases.
      Exec("CREATE TABLE UNITS_COPY AS SELECT * FROM ZEMB_UNIT ORDER BY rowid");
      Exec("DROP TABLE ZEMB_UNIT");
      Exec("ALTER TABLE UNITS_COPY RENAME TO ZEMB_UNIT");
      Exec("CREATE INDEX idx_RT_CUBE ON ZEMB_UNIT (OID COLLATE NOCASE)");
      Exec("INSERT INTO ZEMB_UNIT (rowid, OID, NAME) VALUES (1000, 'zemb_unit.5', 'again'), "
           "(1001, 'ZEMB_UNIT.extra', 'x')");
    }
    std::vector<std::string> storedNow;
    for (auto q = raw.ExecQuery("SELECT OID FROM ZEMB_UNIT ORDER BY rowid"); !q.Eof(); q.NextRow()) {
      if (!q.FieldIsNull(0)) storedNow.push_back(q.GetStringField(0));
    }
    LORQ_RESOURCE_LIST keys = Keys(c.asked), found;
    ASSERT_EQ(units.ListByOids(raw, false, keys, found), DbResult(resdb::kOk));
    const PassOutcome expected = ExpectedPass(c.asked, storedNow);
    EXPECT_EQ(Oids(found), expected.found);
    EXPECT_EQ(Oids(keys), expected.left);
    LORQ_RESOURCE_LIST indexKeys = Keys(c.asked), indexFound;
    ASSERT_EQ(units.CLORQResourceTable::ListByOids(raw, false, indexKeys, indexFound), DbResult(resdb::kOk));
    std::map<std::string, LORQ_RESOURCE_PTR> byOid;
    for (const LORQ_RESOURCE_PTR& record : indexFound) byOid.emplace(record->oid, record);
    for (const LORQ_RESOURCE_PTR& record : found) {
      if (byOid.contains(record->oid)) ExpectSameUnit(record, byOid[record->oid]);
    }
  }
}

}  // namespace
