// The start reads every type it hands out at once; each type must come out as its own listing gives it,
// and each stored row must be read once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/record_xml.h"
#include "core/wall_records.h"
#include "device_records.h"
#include "lorq_db_fixture.h"
#include "resdb/db_result.h"
#include "resdb/stored_listing.h"
#include "statement_rows.h"

namespace {
using resdb::DbResult;

// The types the start hands out, and signals, which it does not.
const std::vector<std::int32_t> kListedTypes = {
    restype::kSignal,    restype::kWall,    restype::kMatrix,  restype::kMDevice,  restype::kDvs,
    restype::kNDecollator, restype::kDistributor, restype::kProcessor, restype::kUnit, restype::kPreview,
    restype::kDvr,       restype::kLabelBox, restype::kResourceServer};

// SetUp stores records for the listed types except kDvr, for which it adds none. The records refer
// to each other: walls name units and a processor, and units name a unit as the source of an
// input.
class StoredListing : public LorqDbFixture {
 protected:
  void SetUp() override {
    LorqDbFixture::SetUp();
    Add(TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "m1"));
    Add(TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "m2"));
    Add(TestDevice<MDEVICE_RESOURCE>(restype::kMDevice, "d1"));
    Add(TestDevice<DVS_RESOURCE>(restype::kDvs, "v1"));
    auto decollator = TestDevice<NDECOLLATOR_RESOURCE>(restype::kNDecollator, "n1");
    decollator->decollator = {{0, 1, 1, {{1, {0, 0, 5, 5}}}}};
    Add(decollator);
    Add(TestDevice<DISTRIBUTOR_RESOURCE>(restype::kDistributor, "t1"));
    Add(TestDevice<MDEVICE_RESOURCE>(restype::kPreview, "r1"));
    Add(TestDevice<MARK_BOX_RESOURCE>(restype::kLabelBox, "b1"));
    auto processor = TestDevice<PROCESSOR_RESOURCE>(restype::kProcessor, "p1");
    // Two displays share one address and differ in position and in the last number. Wall w1 below
    // takes only the first of them, so a listing that gave the wall all displays at that address
    // would show two.
    processor->display = {{"10.0.0.5", {0, 0}, 1, 2}, {"10.0.0.5", {1, 0}, 1, 3}};
    processor->displaybackup = {{"10.0.0.6", {0, 0}, 2, 1}};
    processor->collect = {"10.0.0.7"};
    processor->inport = TestInputs();
    processor->outport = {TestOutput(1, {sigtype::kDrgb}, {1})};
    Add(processor);
    for (const char* name : {"u1", "u2", "u3"}) {
      auto unit = TestDevice<CUBE_RESOURCE>(restype::kUnit, name);
      unit->inport = TestInputs();
      // Each unit, u1 itself included, names u1 as a source of its first input. TestInputs must
      // give at least one input, since front() is taken without a check.
      unit->inport.front().headwater.push_back({"ZEMB_UNIT.u1", restype::kUnit, 2});
      unit->outport = {TestOutput(1, {sigtype::kVideo}, {1})};
      // Channel 1 occurs in outport, signalchannel and wndchannel alike, so the number alone
      // cannot tell which of the three lists a channel belongs to.
      unit->signalchannel = {TestOutput(1, {sigtype::kHdmi}, {1}), TestOutput(2, {sigtype::kHdmi}, {2})};
      unit->wndchannel = {TestOutput(1, {sigtype::kDp}, {1, 2})};
      Add(unit);
    }
    auto server = std::make_shared<Z3RD_RESOURCE_SERVER>();
    server->type = restype::kResourceServer;
    server->oid = "ZEMB_THIRDRESOURCESERVER.s1";
    server->name = "s1";
    server->model = "platform";
    server->extra = {{"HostIp", "10.0.0.9"}};
    Add(server);
    // Signals go in by SQL, which sets the OUTPUT text directly. Three different texts give the
    // output filter something to choose between.
    for (const auto& [name, output] : {std::pair{"a", "QUNDA"}, std::pair{"b", "APP"}, std::pair{"c", "HDMI"}}) {
      Exec(std::string("INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT) VALUES ('ZEMB_SIGNAL.") + name + "', '" + name +
           "', '" + output + "');");
    }
    // A wall of the units, one named in another case and one that has no row, and of the processor.
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->type = restype::kWall;
    wall->oid = "ZEMB_VWALL.w1";
    wall->name = "w1";
    wall->row = 2;
    wall->column = 2;
    wall->lsp = {{"ZEMB_UNIT.u1", {0, 0}}, {"zemb_unit.U2", {1, 0}}, {"ZEMB_UNIT.gone", {0, 1}}};
    wall->pro = {{"ZEMB_PROCESSOR.p1", {0, 0}, {1, 1}, {{"10.0.0.5", {0, 0}, 1, 2}}}};
    Add(wall);
    // The copy keeps type, row and column of w1. OID and name are replaced before Add, and it
    // shares no unit with w1, so units given to the wrong wall would show.
    auto other = std::make_shared<WALL_RESOURCE>(*wall);
    other->oid = "ZEMB_VWALL.w2";
    other->name = "w2";
    other->lsp = {{"ZEMB_UNIT.u3", {0, 0}}};
    other->pro.clear();
    Add(other);
  }

  // The table is chosen by record->type, not by the C++ class: an MDEVICE_RESOURCE goes to the
  // kPreview table when its type says so. The type must therefore be set before the call. A failed
  // ASSERT_EQ leaves only this function, so SetUp goes on with the next record.
  void Add(const LORQ_RESOURCE_PTR& record) {
    ASSERT_EQ(store.GetTable(record->type).Insert(raw, kAdminOid, "", record), DbResult(resdb::kOk)) << record->oid;
  }

  // The lambda states its return type because a deduced one would drop the reference and return a
  // table by value instead of the store's own.
  RESULT_PAIR ListAtOnce(int outputFlags, std::map<std::int32_t, LORQ_RESOURCE_LIST>& out) {
    const auto tableOf = [this](std::int32_t type) -> CLORQResourceTable& { return store.GetTable(type); };
    return resdb::ListStoredResources(raw, kListedTypes, tableOf, outputFlags, out);
  }

  // The lists hold pointers, so comparing them directly would compare addresses. The printed text
  // compares contents and the order of the records.
  static std::string Xml(std::int32_t type, const LORQ_RESOURCE_LIST& records) {
    std::string text;
    XmlPrintResourcesByType(type, true, "list", records, text);
    return text;
  }

  // Every type listed at once reads as its own listing.
  void ExpectEveryTypeAsItsOwnListing(int outputFlags) {
    std::map<std::int32_t, LORQ_RESOURCE_LIST> atOnce;
    ASSERT_EQ(ListAtOnce(outputFlags, atOnce), DbResult(resdb::kOk));
    for (const std::int32_t type : kListedTypes) {
      SCOPED_TRACE(ResTypeToName(type));
      LORQ_RESOURCE_LIST own;
      ASSERT_TRUE(store.GetTable(type).ListByOutput(raw, outputFlags, own).Succeeded());
      // operator[] makes an empty list for a type that the joint listing left out, so a missing
      // type passes only if its own listing is empty too.
      ASSERT_EQ(atOnce[type].size(), own.size());
      EXPECT_EQ(Xml(type, atOnce[type]), Xml(type, own));
    }
  }
};

TEST_F(StoredListing, EveryTypeReadsAsItsOwnListing) {
  ExpectEveryTypeAsItsOwnListing(0);
  ExpectEveryTypeAsItsOwnListing(0x2);  // signals of one output kind
  std::map<std::int32_t, LORQ_RESOURCE_LIST> atOnce;
  ASSERT_EQ(ListAtOnce(0, atOnce), DbResult(resdb::kOk));
  // Two listings that were wrong in the same way would still agree, so a few results are also
  // checked against values written out here.
  const auto& wall = static_cast<const WALL_RESOURCE&>(*atOnce[restype::kWall].front());
  // The item naming ZEMB_UNIT.gone is dropped because no unit has that OID. The second item is
  // matched without regard to case and keeps the wall's spelling, zemb_unit.U2.
  EXPECT_EQ(wall.lsp, (std::vector<WALL_LSP_ITEM>{{"ZEMB_UNIT.u1", {0, 0}}, {"zemb_unit.U2", {1, 0}}}));
  ASSERT_EQ(wall.pro.size(), 1u);
  EXPECT_EQ(wall.pro.front().display.size(), 1u);
  const auto& unit = static_cast<const CUBE_RESOURCE&>(*atOnce[restype::kUnit].front());
  EXPECT_EQ(unit.signalchannel.size(), 2u);
  EXPECT_EQ(atOnce[restype::kSignal].size(), 3u);
}

// Port rows the tables never write themselves, and rows of a device in no listed table, between them.
TEST_F(StoredListing, PortRowsOutOfOrderAndOfOtherDevicesReadAsOwnListings) {
  // The two rows of m2 are spelled differently and come with channel 1.5 before channel 0. Other
  // rows have NULL or text as their channel. Neither reading has to give a particular result here;
  // both have to give the same one.
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, HEADWATER_CHANNEL, OUTPUT, DESC) "
       "VALUES ('zemb_matrix.M2', 1.5, 'ZEMB_SIGNAL.q', 'ZEMB_SIGNAL', 1, 'DVI/', 'real'), "
       "('ZEMB_MATRIX.m2', 0, 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 2, 'VIDEO/', 'lower'), "
       "('ZEMB_GONE.x', 1, NULL, NULL, NULL, 'VIDEO/', 'of no device'), "
       "('ZEMB_UNIT.u2', NULL, 'ZEMB_SIGNAL.n', 'ZEMB_SIGNAL', 5, 'VIDEO/', 'none'), "
       "('ZEMB_UNIT.u3', 'x', NULL, NULL, NULL, 'DP/', 'text');");
  // Channel 0 of u1 is stored after the channels SetUp gave it, and one row has a CHANNEL_TYPE
  // other than Signal, Window and NORMAL.
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES "
       "('ZEMB_UNIT.u1', 0, 'HDMI/', '1/', 'Signal'), ('zemb_unit.U2', NULL, 'VIDEO/', '2/', 'Window'), "
       "('ZEMB_GONE.x', 1, 'DP/', '4/', 'NORMAL'), ('ZEMB_MATRIX.m1', 1, 'DP/', '5/', 'Other');");
  ExpectEveryTypeAsItsOwnListing(0);
}

// A unit whose OID is NULL reads as one with an empty OID: the walls' unit rows are then matched against
// the store, as without the units listed.
TEST_F(StoredListing, AUnitWithoutAnOidLeavesTheWallsToTheStore) {
  // In SQL a comparison with NULL is never true, so matching in memory, where this OID reads as
  // empty text, could pair a wall row with a unit that the store would not.
  Exec("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES (NULL, 'nameless');");
  Exec("INSERT INTO VWALL_UNIT_INFO (OID, CUBE_ID, X, Y) VALUES ('ZEMB_VWALL.w2', '', 1, 1);");
  ExpectEveryTypeAsItsOwnListing(0);
  Exec("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES ('', 'empty');");
  ExpectEveryTypeAsItsOwnListing(0);
}

// Each table's rows are read once, the port tables with one statement each, and no table is counted or
// measured before it is read.
TEST_F(StoredListing, EachStoredRowIsReadOnce) {
  std::vector<std::string> tables;
  // The names are collected before counting starts, so this query is not part of the figures.
  for (auto q = raw.ExecQuery("SELECT name FROM sqlite_master WHERE type = 'table';"); !q.Eof(); q.NextRow()) {
    tables.push_back(q.GetStringField(0));
  }
  struct Read {
    std::int64_t rows = 0;
    std::int64_t statements = 0;
  };
  std::map<std::string, Read> read;
  std::string report;
  {
    // The counter lives only in this block, and its figures are copied out before it ends, so the
    // Count queries below run after it is gone.
    const test_support::StatementRows counted(raw.Handle());
    std::map<std::int32_t, LORQ_RESOURCE_LIST> atOnce;
    ASSERT_EQ(ListAtOnce(0, atOnce), DbResult(resdb::kOk));
    for (const std::string& table : tables) read[table] = {counted.RowsOf(table), counted.StatementsOf(table)};
    report = counted.Report();
  }
  // The bound is an upper one because a table that no listed type uses may show 0 rows read. A
  // table of 3 rows read twice would show 6 and fail.
  for (const std::string& table : tables) EXPECT_LE(read[table].rows, Count(table)) << table << "\n" << report;
  // Row counts alone would not notice a statement per device: three units read one by one also
  // give 3 rows, but with 3 statements instead of 1.
  for (const char* table : {"INCHANNELPORT", "OUTCHANNELPORT", "ZEMB_UNIT", "VWALL_UNIT_INFO",
                            "BHPROCESSOR_SIGBORADS", "ZEMB_VWALL"}) {
    EXPECT_EQ(read[table].statements, 1) << table << "\n" << report;
  }
  // Equality is asked here because the bound above would also hold if nothing had been read or
  // counted.
  EXPECT_EQ(read["INCHANNELPORT"].rows, Count("INCHANNELPORT"));
  EXPECT_EQ(read["OUTCHANNELPORT"].rows, Count("OUTCHANNELPORT"));
}

}  // namespace
