// Listings read the port rows of many devices at once; every record must come out as the device's own
// statements read it.
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/vocabularies.h"
#include "device_records.h"
#include "lorq_db_fixture.h"
#include "resdb/cube_table.h"
#include "resdb/db_result.h"
#include "resdb/decollator_table.h"
#include "resdb/matrix_tables.h"
#include "resdb/port_counts.h"
#include "resdb/port_table_scan.h"
#include "resdb/processor_table.h"

namespace {
using resdb::DbResult;

void ExpectSameDevice(const LORQ_RESOURCE& listed, const LORQ_RESOURCE& own) {
  SCOPED_TRACE(own.oid);
  ASSERT_EQ(typeid(listed), typeid(own));
  EXPECT_EQ(listed.oid, own.oid);
  EXPECT_EQ(listed.name, own.name);
  if (const auto* a = RecordCast<LORQ_DEVICE_RESOURCE>(&listed)) {
    const auto& b = static_cast<const LORQ_DEVICE_RESOURCE&>(own);
    EXPECT_EQ(a->extra, b.extra);
    EXPECT_EQ(a->output, b.output);
    EXPECT_EQ(a->inportcount, b.inportcount);
    EXPECT_EQ(a->outportcount, b.outportcount);
  }
  if (const auto* a = RecordCast<MDEVICE_RESOURCE>(&listed)) {
    ExpectSameInputs(a->inport, static_cast<const MDEVICE_RESOURCE&>(own).inport);
  }
  if (const auto* a = RecordCast<MATRIX_RESOURCE>(&listed)) {
    ExpectSameOutputs(a->outport, static_cast<const MATRIX_RESOURCE&>(own).outport);
  }
  if (const auto* a = RecordCast<NDECOLLATOR_RESOURCE>(&listed)) {
    EXPECT_EQ(a->decollator, static_cast<const NDECOLLATOR_RESOURCE&>(own).decollator);
  }
  if (const auto* a = RecordCast<CUBE_RESOURCE>(&listed)) {
    const auto& b = static_cast<const CUBE_RESOURCE&>(own);
    ExpectSameInputs(a->inport, b.inport);
    ExpectSameOutputs(a->outport, b.outport);
    ExpectSameOutputs(a->signalchannel, b.signalchannel);
    ExpectSameOutputs(a->wndchannel, b.wndchannel);
  }
  if (const auto* a = RecordCast<BASE_PROCESSOR_RESOURCE>(&listed)) {
    const auto& b = static_cast<const BASE_PROCESSOR_RESOURCE&>(own);
    EXPECT_EQ(a->display, b.display);
    EXPECT_EQ(a->displaybackup, b.displaybackup);
    EXPECT_EQ(a->collect, b.collect);
  }
  if (const auto* a = RecordCast<PROCESSOR_RESOURCE>(&listed)) {
    const auto& b = static_cast<const PROCESSOR_RESOURCE&>(own);
    ExpectSameInputs(a->inport, b.inport);
    ExpectSameOutputs(a->outport, b.outport);
  }
}

class PortBatch : public LorqDbFixture {
 protected:
  void SetUp() override {
    LorqDbFixture::SetUp();
    auto m1 = TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "m1");
    ASSERT_EQ(matrices.Insert(raw, kAdminOid, "", m1), DbResult(resdb::kOk));
    ASSERT_EQ(matrices.Insert(raw, kAdminOid, "", Portless<MATRIX_RESOURCE>(restype::kMatrix, "m2")),
              DbResult(resdb::kOk));
    ASSERT_EQ(matrices.Insert(raw, kAdminOid, "", Portless<MATRIX_RESOURCE>(restype::kMatrix, "m3")),
              DbResult(resdb::kOk));
    // Rows the tables never write themselves: sources whose key order is not their stored order, a channel
    // of another storage class, rows without a channel, the OID in another case, lists of no known kind.
    Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, HEADWATER_CHANNEL, OUTPUT, DESC) "
         "VALUES ('zemb_matrix.M3', 1.5, 'ZEMB_SIGNAL.q', 'ZEMB_SIGNAL', 1, 'DVI/', 'real'), "
         "('ZEMB_MATRIX.m3', 1, 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 2, 'VIDEO/', 'first'), "
         "('zemb_matrix.m3', 1, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 3, 'HDMI/', 'second'), "
         "('ZEMB_MATRIX.m3', 1, 'ZEMB_MATRIX.m', 'RT_UNKNOWN_TABLE', 4, 'HDMI/', 'third'), "
         "('ZEMB_MATRIX.m3', NULL, 'ZEMB_SIGNAL.n', 'ZEMB_SIGNAL', 5, 'VIDEO/', 'none'), "
         "('ZEMB_MATRIX.m3', -1, 'ZEMB_SIGNAL.n', 'ZEMB_SIGNAL', 6, 'VIDEO/', 'none'), "
         "('ZEMB_MATRIX.m3', 'x', NULL, NULL, NULL, 'DP/', 'text');");
    Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES "
         "('ZEMB_MATRIX.m3', 2, 'HDMI/', '1/', 'normal'), ('zemb_matrix.m3', NULL, 'VIDEO/', '2/', 'NORMAL'), "
         "('ZEMB_MATRIX.m3', NULL, 'DVI/', '3/', 'Normal'), ('ZEMB_MATRIX.m3', 1, 'DP/', '4/', 'Other'), "
         "('ZEMB_MATRIX.m3', 1, 'DP/', '5/', 'NORMAL');");

    // More devices than one statement takes.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
         "INSERT INTO ZEMB_MDEVICE (OID, NAME) SELECT 'ZEMB_MDEVICE.d' || i, 'd' || i FROM n;");
    Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC) SELECT OID, 1 + rowid % 3, 'VIDEO/HDMI/', NAME "
         "FROM ZEMB_MDEVICE WHERE rowid % 7 <> 0;");

    auto unit = TestDevice<CUBE_RESOURCE>(restype::kUnit, "u1");
    unit->inport = TestInputs();
    unit->outport = {TestOutput(1, {sigtype::kVideo}, {1})};
    unit->signalchannel = {TestOutput(2, {sigtype::kHdmi}, {2}), TestOutput(1, {sigtype::kHdmi}, {})};
    unit->wndchannel = {TestOutput(1, {sigtype::kDp}, {1, 2})};
    ASSERT_EQ(units.Insert(raw, kAdminOid, "", unit), DbResult(resdb::kOk));
    ASSERT_EQ(units.Insert(raw, kAdminOid, "", Portless<CUBE_RESOURCE>(restype::kUnit, "u2")), DbResult(resdb::kOk));

    auto processor = TestDevice<PROCESSOR_RESOURCE>(restype::kProcessor, "p1");
    processor->display = {{"10.0.0.5", {0, 0}, 1, 2}};
    processor->inport = TestInputs();
    processor->outport = {TestOutput(1, {sigtype::kDrgb}, {1})};
    ASSERT_EQ(processors.Insert(raw, kAdminOid, "", processor), DbResult(resdb::kOk));
    ASSERT_EQ(processors.Insert(raw, kAdminOid, "", Portless<PROCESSOR_RESOURCE>(restype::kProcessor, "p2")),
              DbResult(resdb::kOk));

    auto decollator = TestDevice<NDECOLLATOR_RESOURCE>(restype::kNDecollator, "n1");
    decollator->decollator = {{0, 1, 1, {{1, {0, 0, 5, 5}}}}};
    ASSERT_EQ(decollators.Insert(raw, kAdminOid, "", decollator), DbResult(resdb::kOk));
  }

  template <typename Record>
  static std::shared_ptr<Record> Portless(std::int32_t type, const std::string& name) {
    auto device = TestDevice<Record>(type, name);
    if constexpr (std::is_base_of_v<MDEVICE_RESOURCE, Record>) device->inport.clear();
    if constexpr (std::is_base_of_v<MATRIX_RESOURCE, Record>) device->outport.clear();
    return device;
  }

  // Every record of the table as its own statements read it, by OID.
  std::map<std::string, LORQ_RESOURCE_PTR> OneByOne(CLORQResourceTable& table, bool detail) {
    std::map<std::string, LORQ_RESOURCE_PTR> records;
    std::string sql = "SELECT * FROM " + table.TableName();
    if (!detail) table.BriefSelect(sql);
    for (auto q = raw.ExecQuery(sql); !q.Eof(); q.NextRow()) {
      LORQ_RESOURCE_PTR record;
      if (detail) {
        table.ReadRecord(raw, q, record);
      } else {
        table.ReadBrief(raw, q, record);
      }
      if (record) records[record->oid] = record;
    }
    return records;
  }

  void ExpectListingReadsAsOneByOne(CLORQResourceTable& table, std::size_t expectedCount) {
    for (const bool detail : {true, false}) {
      SCOPED_TRACE(table.TableName() + (detail ? " full" : " brief"));
      const auto own = OneByOne(table, detail);
      LORQ_RESOURCE_LIST listed;
      ASSERT_EQ(table.ListAll(raw, kAdminOid, detail, listed), DbResult(resdb::kOk));
      ASSERT_EQ(listed.size(), expectedCount);
      ASSERT_EQ(own.size(), expectedCount);
      for (const LORQ_RESOURCE_PTR& record : listed) {
        const auto found = own.find(record->oid);
        ASSERT_NE(found, own.end()) << record->oid;
        ExpectSameDevice(*record, *found->second);
      }
    }
  }

  // Reads the devices as one batch of a listing reads them, and as their own statements read them; the
  // number of devices with both inputs and outputs.
  int BatchReadsAsOwn(const std::vector<std::string>& oids) {
    std::vector<const std::string*> keys;
    for (const std::string& oid : oids) keys.push_back(&oid);
    resdb::PortRowBatch batch(raw, keys, resdb::PortRowBatch::kInputRows | resdb::PortRowBatch::kOutputRows);
    resdb::DevicePortRows own(raw);
    int fed = 0;
    for (const std::string& oid : oids) {
      SCOPED_TRACE(oid);
      SPATH_INPUT_LIST fromBatch, fromOwn;
      EXPECT_EQ(batch.InChannels(oid, fromBatch), own.InChannels(oid, fromOwn));
      ExpectSameInputs(fromBatch, fromOwn);
      SPATH_OUTPUT_LIST outBatch, outOwn;
      batch.OutChannels(oid, resdb::kNormalChannels, outBatch);
      own.OutChannels(oid, resdb::kNormalChannels, outOwn);
      ExpectSameOutputs(outBatch, outOwn);
      fed += fromBatch.empty() || outBatch.empty() ? 0 : 1;
    }
    return fed;
  }

  CMatrixResourceTable matrices;
  CMDeviceResourceTable devices;
  CCubeResourceTable units;
  CProcessorResourceTable processors;
  CNDecollatorResourceTable decollators;
};

TEST_F(PortBatch, ListingsReadEveryDeviceAsItsOwnStatementsDo) {
  ExpectListingReadsAsOneByOne(matrices, 3);
  ExpectListingReadsAsOneByOne(devices, 600);
  ExpectListingReadsAsOneByOne(units, 2);
  ExpectListingReadsAsOneByOne(processors, 2);
  ExpectListingReadsAsOneByOne(decollators, 1);
}

TEST_F(PortBatch, RowsOfOneChannelGoInStoredOrder) {
  LORQ_RESOURCE_LIST keys{std::make_shared<LORQ_RESOURCE>("ZEMB_MATRIX.M3", restype::kMatrix, "")};
  LORQ_RESOURCE_LIST found;
  ASSERT_EQ(matrices.ListByOids(raw, true, keys, found), DbResult(resdb::kOk));
  ASSERT_EQ(found.size(), 1u);
  const auto& m3 = static_cast<const MATRIX_RESOURCE&>(*found.front());
  // Channel 1 takes its kinds from its first stored row and its text from its last, the real 1.5 counting
  // as channel 1 after every row of channel 1 itself; the stored text 'x' reads as channel 0 after both.
  ASSERT_EQ(m3.inport.size(), 2u);
  EXPECT_EQ(m3.inport[0].logicno, 1);
  EXPECT_EQ(m3.inport[0].support, (NumberSet{sigtype::kVideo}));
  EXPECT_EQ(m3.inport[0].desc, "real");
  const std::vector<SPATH_HEADWATER> sources = {{"ZEMB_SIGNAL.z", restype::kSignal, 2},
                                                {"ZEMB_SIGNAL.a", restype::kSignal, 3},
                                                {"ZEMB_SIGNAL.q", restype::kSignal, 1}};
  EXPECT_EQ(m3.inport[0].headwater, sources);
  EXPECT_EQ(m3.inport[1].logicno, 0);
  EXPECT_EQ(m3.inport[1].desc, "text");
  // Outputs without a channel first, then by channel; the list of no known kind is left out.
  ASSERT_EQ(m3.outport.size(), 4u);
  EXPECT_EQ(m3.outport[0].logicno, -1);
  EXPECT_EQ(m3.outport[1].logicno, -1);
  EXPECT_EQ(m3.outport[2].availableinput, (NumberSet{5}));
  EXPECT_EQ(m3.outport[3].availableinput, (NumberSet{1}));
  EXPECT_EQ(m3.outportcount, 4);
}

// A listing of many devices for few port rows reads the port tables whole, in stored order: rows stored
// after a higher channel of their device, channels stored as reals or texts, rows without a channel, the
// OID in another case, rows of devices listed elsewhere between them: every record still comes out as
// its own statements read it.
TEST_F(PortBatch, ATableReadWholeGivesEveryDeviceWhatItsOwnStatementsRead) {
  Exec("DELETE FROM INCHANNELPORT; DELETE FROM OUTCHANNELPORT;");
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, OUTPUT, DESC) VALUES "
       "('ZEMB_MDEVICE.d1', 2, 'ZEMB_SIGNAL.b', 'ZEMB_SIGNAL', 'HDMI/', 'two'), "
       "('ZEMB_MATRIX.m1', 1, 'ZEMB_SIGNAL.x', 'ZEMB_SIGNAL', 'VIDEO/', 'of a matrix'), "
       "('ZEMB_MDEVICE.d1', 1, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'VIDEO/', 'one'), "
       "('ZEMB_MDEVICE.d2', 1.5, NULL, NULL, 'DVI/', 'real'), ('ZEMB_MDEVICE.d2', 1, NULL, NULL, 'VIDEO/', 'whole'), "
       "('ZEMB_MDEVICE.d3', 'x', NULL, NULL, 'DP/', 'text'), ('zemb_mdevice.D4', 3, NULL, NULL, 'HDMI/', 'case'), "
       "('ZEMB_MDEVICE.d5', 1, 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 'VIDEO/', 'z'), "
       "('ZEMB_MDEVICE.d6', 1, NULL, NULL, 'VIDEO/', 'six'), "
       "('ZEMB_MDEVICE.d5', 1, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'HDMI/', 'a'), "
       "('ZEMB_MDEVICE.d6', NULL, 'ZEMB_SIGNAL.n', 'ZEMB_SIGNAL', 'VIDEO/', 'none'), "
       "('ZEMB_MDEVICE.d6', 2, NULL, NULL, 'DP/', 'six two'), "
       "('ZEMB_MDEVICE.d8', '-1', NULL, NULL, 'DP/', 'text none'), ('ZEMB_MDEVICE.d9', -1.0, NULL, NULL, 'DP/', 'real none'), "
       "('ZEMB_MDEVICE.d10', 4294967299, NULL, NULL, 'DP/', 'wide'), ('ZEMB_MDEVICE.d11', 4294967295, NULL, NULL, 'DP/', 'wide none'), "
       "('ZEMB_MDEVICE.d5', 3, '', 'ZEMB_SIGNAL', 'DP/', 'empty source'), "
       "('ZEMB_MDEVICE.d5', 4, NULL, 'ZEMB_SIGNAL', 'DP/', 'no source');");
  Exec("WITH RECURSIVE n(i) AS (SELECT 7 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
       "INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC) SELECT 'ZEMB_MDEVICE.d' || i, 1, 'VIDEO/', i FROM n;");

  Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
       "INSERT INTO ZEMB_UNIT (OID, NAME) SELECT 'ZEMB_UNIT.w' || i, 'w' || i FROM n;");
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES "
       "('ZEMB_UNIT.w1', 2, 'HDMI/', '2/', 'NORMAL'), ('ZEMB_UNIT.w1', 1, 'HDMI/', '1/', 'Signal'), "
       "('ZEMB_UNIT.w1', 1, 'VIDEO/', '1/', 'NORMAL'), ('ZEMB_UNIT.w2', NULL, 'DVI/', '3/', 'Window'), "
       "('ZEMB_UNIT.w2', 2.5, 'DP/', '4/', 'Window'), ('ZEMB_UNIT.w3', 1, 'DP/', '', 'Other'), "
       "('zemb_unit.W3', NULL, 'DP/', '5/', 'normal'), ('ZEMB_UNIT.w3', 3, 'VIDEO/', '6/', 'NORMAL'), "
       "('ZEMB_UNIT.w4', 'y', 'DP/', '7/', 'Signal');");
  Exec("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
       "INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) "
       "SELECT 'ZEMB_UNIT.w' || i, 1, 'HDMI/', '1/', 'Window' FROM n;");

  ExpectListingReadsAsOneByOne(devices, 600);
  ExpectListingReadsAsOneByOne(units, 202);
  // The rows as the channel lists hold them, from a listing of all.
  LORQ_RESOURCE_LIST listed;
  ASSERT_EQ(devices.ListAll(raw, kAdminOid, true, listed), DbResult(resdb::kOk));
  std::map<std::string, const MDEVICE_RESOURCE*> byOid;
  for (const auto& record : listed) byOid[record->oid] = static_cast<const MDEVICE_RESOURCE*>(record.get());
  const auto& d1 = byOid.at("ZEMB_MDEVICE.d1")->inport;
  ASSERT_EQ(d1.size(), 2u);
  EXPECT_EQ(d1[0].desc, "one");
  EXPECT_EQ(d1[1].desc, "two");
  const auto& d5 = byOid.at("ZEMB_MDEVICE.d5")->inport;
  ASSERT_EQ(d5.size(), 3u);
  EXPECT_EQ(d5[0].headwater, (std::vector<SPATH_HEADWATER>{{"ZEMB_SIGNAL.z", restype::kSignal, -1},
                                                           {"ZEMB_SIGNAL.a", restype::kSignal, -1}}));
  EXPECT_EQ(d5[0].support, NumberSet{sigtype::kVideo});
  EXPECT_EQ(d5[0].desc, "a");
  // An empty source OID is a source; a NULL one is none.
  EXPECT_EQ(d5[1].headwater, (std::vector<SPATH_HEADWATER>{{"", restype::kSignal, -1}}));
  EXPECT_TRUE(d5[2].headwater.empty());
  EXPECT_EQ(byOid.at("ZEMB_MDEVICE.d4")->inport.size(), 1u);
  EXPECT_EQ(byOid.at("ZEMB_MDEVICE.d6")->inport.size(), 2u);
}

// A table read whole finds the device of a row first among the devices after the last row's, in the order
// they were asked for: rows stored in any other order, with rows of devices not asked for and OIDs in
// another case between them, and a device asked for twice, must find their devices all the same.
TEST_F(PortBatch, ATableReadWholeFindsDevicesInAnyStoredOrder) {
  Exec("DELETE FROM INCHANNELPORT; DELETE FROM OUTCHANNELPORT;");
  Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
       "INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, OUTPUT, DESC) "
       "SELECT CASE WHEN i % 5 = 0 THEN 'ZEMB_MATRIX.other' || i WHEN i % 5 = 1 THEN upper('ZEMB_MDEVICE.d' || i) "
       "ELSE 'ZEMB_MDEVICE.d' || i END, 1 + i % 2, 'ZEMB_SIGNAL.s' || i, 'ZEMB_SIGNAL', 'VIDEO/', 'in ' || i "
       "FROM n ORDER BY (i * 7919) % 601;");
  LORQ_RESOURCE_LIST listed;
  ASSERT_EQ(devices.ListAll(raw, kAdminOid, false, listed), DbResult(resdb::kOk));
  std::vector<const std::string*> oids;
  for (const auto& record : listed) oids.push_back(&record->oid);
  const std::string twice = "zemb_mdevice.D42";
  oids.push_back(&twice);
  resdb::PortRowBatch batch(raw, oids, resdb::PortRowBatch::kInputRows);
  resdb::DevicePortRows own(raw);
  int fed = 0;
  for (const std::string* oid : oids) {
    SCOPED_TRACE(*oid);
    SPATH_INPUT_LIST fromBatch, fromOwn;
    EXPECT_EQ(batch.InChannels(*oid, fromBatch), own.InChannels(*oid, fromOwn));
    ExpectSameInputs(fromBatch, fromOwn);
    fed += fromBatch.empty() ? 0 : 1;
  }
  EXPECT_EQ(fed, 481);  // every device of the rows, d42 twice
}

// Records mostly ask for their lists in the order their OIDs were given; asked in any other order, skipping
// devices, or by an OID in another case, each must still get its own device's lists.
TEST_F(PortBatch, DevicesAskedInAnyOrderGetTheirOwnLists) {
  LORQ_RESOURCE_LIST listed;
  ASSERT_EQ(devices.ListAll(raw, kAdminOid, false, listed), DbResult(resdb::kOk));
  std::vector<const std::string*> oids;
  for (const auto& record : listed) oids.push_back(&record->oid);
  resdb::PortRowBatch batch(raw, oids, resdb::PortRowBatch::kInputRows);
  resdb::DevicePortRows own(raw);
  std::vector<std::string> asked;  // backwards from the middle, then the rest forwards, every third in upper case
  for (std::size_t i = oids.size() / 2; i-- > 0;) asked.push_back(*oids[i]);
  for (std::size_t i = oids.size() / 2; i < oids.size(); ++i) asked.push_back(*oids[i]);
  for (std::size_t i = 0; i < asked.size(); i += 3) {
    for (char& c : asked[i]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  int fed = 0;
  for (const std::string& oid : asked) {
    SCOPED_TRACE(oid);
    SPATH_INPUT_LIST fromBatch, fromOwn;
    EXPECT_EQ(batch.InChannels(oid, fromBatch), own.InChannels(oid, fromOwn));
    ExpectSameInputs(fromBatch, fromOwn);
    fed += fromBatch.empty() ? 0 : 1;
  }
  EXPECT_EQ(fed, 515);  // the devices with rows (rowid % 7 <> 0)
}

// A device's output kind is that of all its inputs' kinds together: none, the one kind, or mixed.
TEST_F(PortBatch, TheOutputKindIsThatOfAllInputKindsTogether) {
  struct Case {
    std::vector<std::string> kinds;  // one input row per text
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {{}, sigtype::kUnknown},
      {{"", ""}, sigtype::kUnknown},
      {{"VIDEO/", "VIDEO/", "VIDEO/"}, sigtype::kVideo},
      {{"", "HDMI/", ""}, sigtype::kHdmi},
      {{"VIDEO/", "HDMI/"}, sigtype::kMix},
      {{"VIDEO/HDMI/"}, sigtype::kMix},
      {{"HDMI/", "HDMI/VIDEO/"}, sigtype::kMix},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string oid = "ZEMB_MDEVICE.kinds" + std::to_string(i);
    for (std::size_t channel = 0; channel < cases[i].kinds.size(); ++channel) {
      Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC) VALUES ('" + oid + "', " +
           std::to_string(channel + 1) + ", '" + cases[i].kinds[channel] + "', '');");
    }
  }
  std::vector<std::string> oids;
  for (std::size_t i = 0; i < cases.size(); ++i) oids.push_back("ZEMB_MDEVICE.kinds" + std::to_string(i));
  std::vector<const std::string*> keys;
  for (const std::string& oid : oids) keys.push_back(&oid);
  resdb::PortRowBatch batch(raw, keys, resdb::PortRowBatch::kInputRows);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(oids[i]);
    SPATH_INPUT_LIST own, batched;
    EXPECT_EQ(resdb::ReadInChannels(raw, oids[i], own), cases[i].expected);
    EXPECT_EQ(batch.InChannels(oids[i], batched), cases[i].expected);
  }
}

// The codes of texts that rows repeat are kept: texts in any turn, more of them than are kept, and texts
// read from a buffer that the next row overwrites must give what the look-up itself gives.
TEST(PortRowTexts, KeptCodesAreThoseOfTheLookUp) {
  const std::vector<std::string> texts = {"ZEMB_SIGNAL", "zemb_signal", "ZEMB_MATRIX", "", "RT_UNKNOWN",
                                          "ZEMB_UNIT", "Zemb_Unit", "ZEMB_SIGNAL ", "ZEMB_PROCESSOR",
                                          "ZEMB_MDEVICE", "zemb_matrix", "ZEMB_WALL"};
  resdb::TextCodes codes(ResTypeFromName);
  std::string row;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < texts.size() * 2; ++i) {
      const std::string& text = texts[(i * 5 + static_cast<std::size_t>(round)) % texts.size()];
      row.assign(text);
      EXPECT_EQ(codes.Of(row), ResTypeFromName(text)) << text;
      row.assign(row.size(), '?');
    }
  }
}

// A listing reads the boards of all its processors together, the table whole when they are many for its
// rows: boards of every list stored between those of other processors, rows without an IP or of no known
// list, OIDs in another case, and rows of processors not listed must give each processor the boards its
// own statement reads, in stored order.
TEST_F(PortBatch, ProcessorBoardsReadTogetherAreThoseEachProcessorReads) {
  Exec("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
       "INSERT INTO ZEMB_PROCESSOR (OID, NAME) SELECT 'ZEMB_PROCESSOR.q' || i, 'q' || i FROM n;");
  const std::vector<std::string> kinds = {"'NORMAL'", "'DISP_BAK'", "'NORMAL'", "'COLLECT'", "'normal'",
                                          "'NORMAL'", "NULL",       "'OTHER'",  "'DISP_BAK'", "'COLLECT'"};
  std::string rows;
  for (int row = 0; row < 3000; ++row) {
    const int processor = 1 + (row * 7919) % 719;  // beyond the stored ones too
    const std::string oid = "ZEMB_PROCESSOR." + std::string(row % 9 == 0 ? "Q" : "q") + std::to_string(processor);
    const std::string ip = row % 13 == 0 ? "NULL" : "'10.0." + std::to_string(row % 250) + "." + std::to_string(row) + "'";
    rows += std::string(rows.empty() ? "" : ", ") + "('" + oid + "', " + ip + ", " + std::to_string(row % 4) + ", " +
            std::to_string(row % 3) + ", " + std::to_string(row % 5) + ", " + std::to_string(row % 2) + ", " +
            kinds[static_cast<std::size_t>(row) % kinds.size()] + ")";
  }
  Exec("INSERT INTO BHPROCESSOR_SIGBORADS (OID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE) VALUES " + rows);
  ExpectListingReadsAsOneByOne(processors, 700);
  // A few of them, which their boards are many for, through the index.
  LORQ_RESOURCE_LIST keys, few;
  for (int processor = 3; processor < 43; ++processor) {
    keys.push_back(std::make_shared<LORQ_RESOURCE>("ZEMB_PROCESSOR.Q" + std::to_string(processor),
                                                   restype::kProcessor, ""));
  }
  keys.push_back(std::make_shared<LORQ_RESOURCE>("zemb_processor.q7", restype::kProcessor, ""));
  for (const bool detail : {true, false}) {
    LORQ_RESOURCE_LIST asked = keys;
    few.clear();
    ASSERT_EQ(processors.ListByOids(raw, detail, asked, few), DbResult(resdb::kOk));
    ASSERT_EQ(few.size(), 40u);
    const auto own = OneByOne(processors, detail);
    int withBoards = 0;
    for (const auto& record : few) {
      ExpectSameDevice(*record, *own.at(record->oid));
      const auto& processor = static_cast<const BASE_PROCESSOR_RESOURCE&>(*record);
      const int lists = (processor.display.empty() ? 0 : 1) + (processor.displaybackup.empty() ? 0 : 1) +
                        (processor.collect.empty() ? 0 : 1);
      withBoards += lists > 1 && processor.display.size() > 1 ? 1 : 0;
    }
    EXPECT_GT(withBoards, 10);  // the rows reached processors with several lists
  }
}

TEST_F(PortBatch, AFailingPortReadListsNothingHalfRead) {
  Exec("DROP TABLE OUTCHANNELPORT;");
  LORQ_RESOURCE_LIST listed;
  EXPECT_EQ(matrices.ListAll(raw, kAdminOid, true, listed), DbResult(resdb::kFailed));
  EXPECT_TRUE(listed.empty());
  // Devices that read no outputs still list.
  EXPECT_EQ(devices.ListAll(raw, kAdminOid, true, listed), DbResult(resdb::kOk));
  EXPECT_EQ(listed.size(), 600u);
}
// Brief records take their port counts and output kind from aggregate statements: on rows of every odd
// kind, spread over more devices than one statement names, they must be what the port rows gave (the
// device's own statements, and the batch of port rows a listing read before).
TEST_F(PortBatch, BriefCountsAreThoseThePortRowsGive) {
  Exec("DELETE FROM INCHANNELPORT; DELETE FROM OUTCHANNELPORT;");
  const std::vector<std::string> channels = {"1", "2", "3", "'3'", "3.5", "-1", "'-1'", "-1.0", "NULL", "0", "'x'",
                                             "4294967299", "-0.5", "7", "x'37'"};
  const std::vector<std::string> kinds = {"'VIDEO/'", "'HDMI/'", "'VIDEO/HDMI/'", "NULL", "''", "'DP/DVI/'"};
  const std::vector<std::string> types = {"'NORMAL'", "'normal'", "'Signal'", "'Window'", "'other'", "NULL"};
  std::uint32_t seed = 12345;
  const auto next = [&](std::size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>((seed >> 8) % n);
  };
  std::string inputs, outputs;
  for (int device = 1; device <= 600; device += 1 + static_cast<int>(next(2))) {
    const std::string oid = "ZEMB_MDEVICE.d" + std::to_string(device);
    const int rows = static_cast<int>(next(9));
    for (int row = 0; row < rows; ++row) {
      // OIDs in another case, several sources of one channel, channels of every storage class.
      const std::string stored = next(4) == 0 ? "upper('" + oid + "')" : "'" + oid + "'";
      inputs += std::string(inputs.empty() ? "" : ", ") + "(" + stored + ", " + channels[next(channels.size())] +
                ", 'ZEMB_SIGNAL.s" + std::to_string(row) + "', 'ZEMB_SIGNAL', " + kinds[next(kinds.size())] + ")";
      outputs += std::string(outputs.empty() ? "" : ", ") + "(" + stored + ", " + channels[next(channels.size())] +
                 ", " + types[next(types.size())] + ")";
    }
  }
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, OUTPUT) VALUES " + inputs);
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, CHANNEL_TYPE) VALUES " + outputs);

  for (CLORQResourceTable* table : std::vector<CLORQResourceTable*>{&devices, &matrices}) {
    SCOPED_TRACE(table->TableName());
    const auto own = OneByOne(*table, false);
    LORQ_RESOURCE_LIST listed;
    ASSERT_EQ(table->ListAll(raw, kAdminOid, false, listed), DbResult(resdb::kOk));
    ASSERT_EQ(listed.size(), own.size());
    std::vector<const std::string*> oids;
    for (const auto& record : listed) oids.push_back(&record->oid);
    resdb::PortRowBatch rows(raw, oids, resdb::PortRowBatch::kInputRows | resdb::PortRowBatch::kOutputRows);
    int withInputs = 0;
    for (const auto& record : listed) {
      SCOPED_TRACE(record->oid);
      const auto& device = static_cast<const LORQ_DEVICE_RESOURCE&>(*record);
      ExpectSameDevice(device, *own.at(record->oid));
      const resdb::PortCounts batch = resdb::CountPorts(rows, record->oid);
      EXPECT_EQ(device.inportcount, batch.inputs);
      EXPECT_EQ(device.output, batch.outputKind);
      EXPECT_EQ(device.outportcount, batch.normalOutputs);
      withInputs += device.inportcount > 1 ? 1 : 0;
    }
    if (table == &devices) {
      EXPECT_GT(withInputs, 100);  // the rows reached many devices
    }
  }
  // A few devices are counted through the index rather than by reading the tables whole: spread over it
  // (d1 .. d40 hold d100 .. d399 between them), and lying together in one span that also holds d11 .. d19,
  // which are not asked for.
  const auto own = OneByOne(devices, false);
  const auto expectCountedAsOwn = [&](int from, int to, std::size_t listed, bool spanPays) {
    LORQ_RESOURCE_LIST keys, few;
    for (int device = from; device <= to; ++device) {
      keys.push_back(std::make_shared<LORQ_RESOURCE>("ZEMB_MDEVICE.D" + std::to_string(device), restype::kMDevice, ""));
    }
    const resdb::OidSpan span{keys.front()->oid, keys.back()->oid};
    EXPECT_EQ(resdb::SpanPays(raw, "INCHANNELPORT", span, keys.size()), spanPays);
    EXPECT_EQ(resdb::SpanPays(raw, "OUTCHANNELPORT", span, keys.size()), spanPays);
    ASSERT_EQ(devices.ListByOids(raw, false, keys, few), DbResult(resdb::kOk));
    ASSERT_EQ(few.size(), listed);
    for (const auto& record : few) ExpectSameDevice(*record, *own.at(record->oid));
  };
  expectCountedAsOwn(1, 40, 40, false);
  expectCountedAsOwn(100, 199, 100, true);
}

// Counted over the span of their OIDs or device by device, a device's rows come in the index's order, not
// by rowid: the rows of one channel value make one input with the kinds of the first of them stored (a
// channel as an integer, a float or a text, the OID in another case); values of one channel number apart
// (3 and 3.5) are not one run. Each device's counts are what its own statements read.
TEST_F(PortBatch, CountsTakeTheKindsOfEachChannelsFirstStoredRow) {
  Exec("DELETE FROM INCHANNELPORT; DELETE FROM OUTCHANNELPORT;");
  // Many rows outside every span, so that no table is read whole.
  Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
       "INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT) SELECT 'ZEMB_UNIT.x' || i, 1, 'VIDEO/' FROM n;");
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, CHANNEL_TYPE) SELECT OID, CHANNEL, 'NORMAL' FROM INCHANNELPORT;");
  // Stored first, each run's row that comes last in the index.
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, OUTPUT) VALUES "
       "('ZEMB_MDEVICE.r1', 1, 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 'VIDEO/'), "
       "('ZEMB_MDEVICE.r1', 1, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'HDMI/'), "
       "('ZEMB_MDEVICE.r2', 2.5, 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 'DP/'), "
       "('ZEMB_MDEVICE.r2', 2.5, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'HDMI/'), "
       "('ZEMB_MDEVICE.r3', 'x', 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 'DP/'), "
       "('ZEMB_MDEVICE.r3', 'x', 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'HDMI/'), "
       "('ZEMB_MDEVICE.r4', 3.5, 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 'VIDEO/'), "
       "('ZEMB_MDEVICE.r4', 3, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'HDMI/'), "
       "('zemb_mdevice.R5', 1, 'ZEMB_SIGNAL.z', 'ZEMB_SIGNAL', 'VIDEO/'), "
       "('ZEMB_MDEVICE.r5', 1, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'HDMI/'), "
       "('ZEMB_MDEVICE.r5', 2, 'ZEMB_SIGNAL.a', 'ZEMB_SIGNAL', 'VIDEO/');");
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, CHANNEL_TYPE) VALUES ('ZEMB_MDEVICE.r1', 1, 'NORMAL'), "
       "('zemb_mdevice.R1', 2, 'normal'), ('ZEMB_MDEVICE.r1', 3, 'Other'), ('ZEMB_MDEVICE.r4', 1, 'NORMAL');");
  std::vector<std::string> together = {"ZEMB_MDEVICE.r1", "ZEMB_MDEVICE.r2", "ZEMB_MDEVICE.r3",
                                             "ZEMB_MDEVICE.r4", "ZEMB_MDEVICE.r5"};
  EXPECT_TRUE(resdb::SpanPays(raw, "INCHANNELPORT", {together.front(), together.back()}, together.size()));
  EXPECT_FALSE(resdb::ScansPortTableWhole(raw, "INCHANNELPORT", together.size()));
  std::vector<std::string> spread = together;
  spread.push_back("ZEMB_UNIT.x999");
  EXPECT_FALSE(resdb::SpanPays(raw, "INCHANNELPORT", {together.front(), spread.back()}, spread.size()));
  resdb::DevicePortRows own(raw);
  for (const std::vector<std::string>* oids : {&together, &spread}) {
    std::vector<const std::string*> keys;
    for (const std::string& oid : *oids) keys.push_back(&oid);
    const resdb::PortCountBatch batch(raw, keys);
    for (const std::string& oid : *oids) {
      SCOPED_TRACE(oid);
      const resdb::PortCounts expected = resdb::CountPorts(own, oid);
      const resdb::PortCounts counted = batch.Of(oid);
      EXPECT_EQ(counted.inputs, expected.inputs);
      EXPECT_EQ(counted.outputKind, expected.outputKind);
      EXPECT_EQ(counted.normalOutputs, expected.normalOutputs);
    }
  }
  // What the own statements read: the first stored row's kinds.
  EXPECT_EQ(resdb::CountPorts(own, "ZEMB_MDEVICE.r1").outputKind, sigtype::kVideo);
  EXPECT_EQ(resdb::CountPorts(own, "ZEMB_MDEVICE.r4").outputKind, sigtype::kHdmi);
  EXPECT_EQ(resdb::CountPorts(own, "ZEMB_MDEVICE.r5").inputs, 2);
}

// A batch of devices that lie together in the index reads their rows in one walk over the span of their
// OIDs, passing over rows of other devices within it (OIDs that only extend theirs, another device type's
// rows, devices not asked for); the span follows the index's order of letters without case. Devices
// spread over the index, and OIDs holding a NUL byte, are read device by device. Either way every device
// gets what its own statements read.
TEST_F(PortBatch, DevicesReadOverTheSpanOfTheirOidsGetWhatTheirOwnStatementsRead) {
  Exec("DELETE FROM INCHANNELPORT; DELETE FROM OUTCHANNELPORT;");
  // Many rows outside every span, so that no table is read whole.
  Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
       "INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC) SELECT 'ZEMB_UNIT.x' || i, 1, 'VIDEO/', i FROM n;");
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) "
       "SELECT OID, CHANNEL, 'HDMI/', '1/', 'NORMAL' FROM INCHANNELPORT;");
  // Devices whose OIDs in the index run from "ZEMB_MDEVICE.a..." (lower case) to "ZEMB_MDEVICE.B..." (upper
  // case) without case, the other way round with it.
  const std::vector<std::string> asked = {"ZEMB_MDEVICE.aa", "ZEMB_MDEVICE.Ab", "zemb_mdevice.AC", "ZEMB_MDEVICE.B"};
  for (const std::string& oid : asked) {
    Exec("INSERT INTO ZEMB_MDEVICE (OID, NAME) VALUES ('" + oid + "', '" + oid + "')");
  }
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, OUTPUT, DESC) "
       "SELECT o.column1, c.column1, 'ZEMB_SIGNAL.s' || c.column1, 'ZEMB_SIGNAL', 'VIDEO/', o.column1 || c.column1 "
       "FROM (VALUES ('ZEMB_MDEVICE.aa'), ('zemb_mdevice.AB'), ('ZEMB_MDEVICE.AC'), ('ZEMB_MDEVICE.b'), "
       "('ZEMB_MDEVICE.aa0'), ('ZEMB_MDEVICE.a'), ('ZEMB_MATRIX.ab')) AS o, (VALUES (2), (1), (2), (3)) AS c;");
  // ("ZEMB_MDEVICE.aa0" lies within the span, not asked for; "ZEMB_MDEVICE.a" and the matrix outside it.)
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) "
       "SELECT OID, CHANNEL, 'DP/', CHANNEL || '/', 'NORMAL' FROM INCHANNELPORT WHERE OID NOT LIKE 'ZEMB_UNIT.%';");
  const resdb::OidSpan tight{"ZEMB_MDEVICE.aa", "ZEMB_MDEVICE.B"};
  EXPECT_TRUE(resdb::SpanPays(raw, "INCHANNELPORT", tight, asked.size()));
  EXPECT_TRUE(resdb::SpanPays(raw, "OUTCHANNELPORT", tight, asked.size()));
  EXPECT_EQ(BatchReadsAsOwn(asked), 4);
  // Spread over the index: the span would hold the rows of the other devices.
  const std::vector<std::string> spread = {"ZEMB_MDEVICE.aa", "ZEMB_UNIT.x999", "ZEMB_MDEVICE.b"};
  EXPECT_FALSE(resdb::SpanPays(raw, "INCHANNELPORT", {"ZEMB_MDEVICE.aa", "ZEMB_UNIT.x999"}, spread.size()));
  EXPECT_EQ(BatchReadsAsOwn(spread), 3);
  EXPECT_EQ(BatchReadsAsOwn({"ZEMB_MDEVICE.ab", std::string("ZEMB_MDEVICE.a\0b", 16), "ZEMB_MDEVICE.AA0"}), 2);
  // The listings that read these devices.
  LORQ_RESOURCE_LIST keys, found;
  for (const std::string& oid : asked) keys.push_back(std::make_shared<LORQ_RESOURCE>(oid, restype::kMDevice, ""));
  ASSERT_EQ(devices.ListByOids(raw, true, keys, found), DbResult(resdb::kOk));
  ASSERT_EQ(found.size(), 4u);
  const auto own = OneByOne(devices, true);
  for (const auto& record : found) ExpectSameDevice(*record, *own.at(record->oid));
}

// Where the rows of a span lie together in stored order too, the rowids from the span's first to its last
// row are read in stored order instead of along the index: rows of other devices among them, of devices
// within the span not asked for, channels stored after higher ones, of another storage class, or none, the
// OID in another case must still give every device what its own statements read. Once the span's rows are
// spread in stored order, the span is read along the index again.
TEST_F(PortBatch, DevicesWhoseRowsLieTogetherAreReadInStoredOrderAsTheirOwnStatementsReadThem) {
  Exec("DELETE FROM INCHANNELPORT; DELETE FROM OUTCHANNELPORT;");
  const auto addFiller = [&](const std::string& prefix, int count) {  // rows outside the span
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
         ") INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC) SELECT '" + prefix + "' || i, 1, 'VIDEO/', i FROM n;");
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
         ") INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) "
         "SELECT '" + prefix + "' || i, 1, 'HDMI/', '1/', 'NORMAL' FROM n;");
  };
  addFiller("ZEMB_UNIT.x", 3000);  // so that no table is read whole
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, HEADWATER_CHANNEL, OUTPUT, DESC) VALUES "
       "('ZEMB_MDEVICE.a', 1, 'ZEMB_SIGNAL.s', 'ZEMB_SIGNAL', 1, 'VIDEO/', 'a1'), "
       "('ZEMB_MDEVICE.a', 2, NULL, NULL, NULL, 'HDMI/', 'a2'), "
       "('ZEMB_MDEVICE.ab', 1, NULL, NULL, NULL, 'HDMI/', 'not asked'), "
       "('ZEMB_MATRIX.q', 1, NULL, NULL, NULL, 'HDMI/', 'outside the span'), "
       "('zemb_mdevice.B', 2, NULL, NULL, NULL, 'DP/', 'b2'), ('ZEMB_MDEVICE.b', 1, NULL, NULL, NULL, 'DVI/', 'b1'), "
       "('ZEMB_MDEVICE.a', 1, 'ZEMB_MATRIX.m', 'ZEMB_MATRIX', 3, 'DP/', 'a1 again'), "
       "('ZEMB_MDEVICE.c', 1.5, NULL, NULL, NULL, 'DP/', 'real'), ('ZEMB_MDEVICE.c', NULL, NULL, NULL, NULL, 'DP/', 'none'), "
       "('ZEMB_MDEVICE.c', 'x', NULL, NULL, NULL, 'DP/', 'text'), ('ZEMB_MDEVICE.d', -1, NULL, NULL, NULL, 'DP/', 'd'), "
       "('ZEMB_MDEVICE.d', 3, 'ZEMB_SIGNAL.t', 'ZEMB_SIGNAL', 2, 'VIDEO/', 'd3');");
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES "
       "('ZEMB_MDEVICE.a', 2, 'HDMI/', '2/', 'NORMAL'), ('ZEMB_MDEVICE.a', 1, 'VIDEO/', '1/', 'normal'), "
       "('ZEMB_MDEVICE.ab', 1, 'DP/', '1/', 'NORMAL'), ('ZEMB_MATRIX.q', 1, 'DP/', '1/', 'NORMAL'), "
       "('ZEMB_MDEVICE.b', NULL, 'DVI/', '3/', 'NORMAL'), ('zemb_mdevice.B', 1, 'DP/', '4/', 'NORMAL'), "
       "('ZEMB_MDEVICE.c', 2.5, 'DP/', '5/', 'NORMAL'), ('ZEMB_MDEVICE.c', 1, 'DP/', '6/', 'Other'), "
       "('ZEMB_MDEVICE.d', 1, 'DP/', '7/', 'NORMAL'), ('ZEMB_MDEVICE.d', 2, 'DP/', '8/', 'NORMAL');");
  const std::vector<std::string> asked = {"ZEMB_MDEVICE.a", "ZEMB_MDEVICE.B", "zemb_mdevice.c", "ZEMB_MDEVICE.d"};
  const resdb::OidSpan span{"ZEMB_MDEVICE.a", "ZEMB_MDEVICE.d"};
  for (const char* table : {"INCHANNELPORT", "OUTCHANNELPORT"}) {
    EXPECT_TRUE(resdb::CountSpanRows(raw, table, span, asked.size()).StoredOrderPays()) << table;
  }
  EXPECT_EQ(BatchReadsAsOwn(asked), 4);
  // Rowids beyond 32 bits.
  const std::vector<std::string> far = {"ZEMB_MDEVICE.f1", "ZEMB_MDEVICE.f2"};
  Exec("INSERT INTO INCHANNELPORT (rowid, OID, CHANNEL, OUTPUT, DESC) VALUES "
       "(4294967396, 'ZEMB_MDEVICE.f1', 1, 'VIDEO/', 'f1'), (4294967397, 'ZEMB_MDEVICE.f2', 1, 'DP/', 'f2');");
  Exec("INSERT INTO OUTCHANNELPORT (rowid, OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES "
       "(4294967396, 'ZEMB_MDEVICE.f1', 1, 'DP/', '1/', 'NORMAL'), (4294967397, 'ZEMB_MDEVICE.f2', 1, 'DP/', '2/', 'NORMAL');");
  EXPECT_TRUE(resdb::CountSpanRows(raw, "INCHANNELPORT", {"ZEMB_MDEVICE.f1", "ZEMB_MDEVICE.f2"}, 2).StoredOrderPays());
  EXPECT_EQ(BatchReadsAsOwn(far), 2);
  // Rows written later, after many rows of other devices.
  addFiller("ZEMB_UNIT.y", 100);
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC) VALUES ('ZEMB_MDEVICE.b', 0, 'HDMI/', 'b0');");
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES "
       "('ZEMB_MDEVICE.d', 0, 'HDMI/', '9/', 'NORMAL');");
  for (const char* table : {"INCHANNELPORT", "OUTCHANNELPORT"}) {
    const resdb::SpanRows rows = resdb::CountSpanRows(raw, table, span, asked.size());
    EXPECT_TRUE(rows.counted) << table;
    EXPECT_FALSE(rows.StoredOrderPays()) << table;
  }
  EXPECT_EQ(BatchReadsAsOwn(asked), 4);
}
}  // namespace
