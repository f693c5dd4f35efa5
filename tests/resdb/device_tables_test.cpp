// Device tables: the matrix family, decollators, processors and display units with their ports.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/vocabularies.h"
#include "device_records.h"
#include "lorq_db_fixture.h"
#include "resdb/cube_table.h"
#include "resdb/db_result.h"
#include "resdb/decollator_table.h"
#include "resdb/group_table.h"
#include "resdb/matrix_tables.h"
#include "resdb/processor_table.h"

namespace {
using resdb::DbResult;

// Fixture for the device tables: tests write through a table object and check the result twice, by
// reading the record back with Read and by counting raw rows with Rows and PortRows.
class DeviceTables : public LorqDbFixture {
 protected:
  // The stored record of the OID, full or brief; null when there is none.
  LORQ_RESOURCE_PTR Read(CLORQResourceTable& table, const std::string& oid, bool detail = true) {
    // The key carries only the OID and the table's type. A missing OID still gives kOk with an
    // empty list, which is why the result check and the null return are separate.
    LORQ_RESOURCE_LIST keys{std::make_shared<LORQ_RESOURCE>(oid, table.Type(), "")};
    LORQ_RESOURCE_LIST out;
    EXPECT_EQ(table.ListByOids(raw, detail, keys, out), DbResult(resdb::kOk));
    return out.empty() ? nullptr : out.front();
  }
  int Rows(const std::string& table, const std::string& oid) {
    return Count(table + " WHERE OID = '" + oid + "'");
  }
  int PortRows(const std::string& oid) { return Rows("INCHANNELPORT", oid) + Rows("OUTCHANNELPORT", oid); }
};

TEST_F(DeviceTables, PortsRoundTripWithSeveralSourcesAndKindTexts) {
  CMatrixResourceTable matrices;
  auto matrix = TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "m1");
  ASSERT_EQ(matrices.Insert(raw, kAdminOid, matrices.RootGroupOid(), matrix), DbResult(resdb::kOk));
  // Channel 1 gives two rows for its two sources, and channel 2 still gets one row without any
  // source: 2 + 1 = 3.
  EXPECT_EQ(Rows("INCHANNELPORT", matrix->oid), 3);  // one row per source
  EXPECT_EQ(Scalar("SELECT OUTPUT FROM INCHANNELPORT WHERE CHANNEL = 1"), "VIDEO/HDMI/");
  EXPECT_EQ(Scalar("SELECT HEADWATER_TYPE FROM INCHANNELPORT WHERE HEADWATER_OID = 'ZEMB_MATRIX.m0'"), "ZEMB_MATRIX");
  EXPECT_EQ(Scalar("SELECT AVAILABLEINPUT FROM OUTCHANNELPORT WHERE CHANNEL = 1"), "1/2/");

  auto full = RecordCast<MATRIX_RESOURCE>(Read(matrices, matrix->oid));
  ASSERT_TRUE(full);
  ExpectSameInputs(full->inport, matrix->inport);
  ExpectSameOutputs(full->outport, matrix->outport);
  // The test record leaves output unset, so the value comes from the table. The inputs here name
  // both VIDEO and HDMI and give kMix, while the device whose one input supports only VIDEO, in a
  // later test, reads as kVideo.
  EXPECT_EQ(full->output, sigtype::kMix);
  EXPECT_EQ(full->inportcount, 2);
  EXPECT_EQ(full->outportcount, 2);

  // The brief form counts what the full form holds.
  auto brief = Read(matrices, matrix->oid, false);
  ASSERT_TRUE(brief);
  // typeid compares the exact class, where a cast would also accept a derived one. It shows that
  // the brief record is no MATRIX_RESOURCE, and it backs the static_cast that follows.
  EXPECT_EQ(typeid(*brief), typeid(LORQ_DEVICE_RESOURCE));
  const auto& device = static_cast<const LORQ_DEVICE_RESOURCE&>(*brief);
  EXPECT_EQ(device.inportcount, 2);
  EXPECT_EQ(device.outportcount, 2);
  EXPECT_EQ(device.output, sigtype::kMix);
  EXPECT_EQ(device.extra, matrix->extra);
}

// Puts port rows in by SQL, with texts that differ from the written form, and checks which of them
// reading accepts, repairs or drops.
TEST_F(DeviceTables, StoredPortTextsAreReadLeniently) {
  const std::string oid = "ZEMB_MATRIX.x";
  Exec("INSERT INTO ZEMB_MATRIX (OID, NAME) VALUES ('" + oid + "', 'x');");
  // Case, a missing last slash and a doubled slash make no difference, and the unknown name BOGUS
  // becomes kUnknown. The rows with a NULL or -1 channel do not come back at all: with the row of
  // channel 4, six input rows give four inputs.
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT) VALUES "
       "('" + oid + "', 1, 'hdmi/video'), ('" + oid + "', 2, 'VIDEO//HDMI/'), ('" + oid + "', 3, 'BOGUS/'), "
       "('" + oid + "', NULL, 'VIDEO/'), ('" + oid + "', -1, 'VIDEO/');");
  // The unknown source type costs only the source: channel 4 is expected with its VIDEO kind and
  // an empty source list.
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, OUTPUT) VALUES "
       "('" + oid + "', 4, 'ZEMB_SIGNAL.s', 'NO_SUCH_TYPE', 'VIDEO/');");
  // Outputs treat a NULL channel differently from inputs: the row comes back as channel -1, with
  // neither its kind nor its available input. The channel type is matched without regard to case,
  // and 3/1/ is read as the set {1, 3}.
  Exec("INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES "
       "('" + oid + "', 1, 'VIDEO/', '3/1/', 'normal'), ('" + oid + "', NULL, 'VIDEO/', '1/', 'NORMAL');");
  CMatrixResourceTable matrices;
  auto full = RecordCast<MATRIX_RESOURCE>(Read(matrices, oid));
  ASSERT_TRUE(full);
  ExpectSameInputs(full->inport, {TestInput(1, {sigtype::kVideo, sigtype::kHdmi}),
                                  TestInput(2, {sigtype::kVideo, sigtype::kHdmi}), TestInput(3, {sigtype::kUnknown}),
                                  TestInput(4, {sigtype::kVideo})});
  ExpectSameOutputs(full->outport, {TestOutput(-1, {}), TestOutput(1, {sigtype::kVideo}, {1, 3})});

  std::string group;
  // Writing the lenient reading back brings the texts into the standard form: 3/1/ becomes 1/3/
  // and hdmi/video becomes VIDEO/HDMI/.
  ASSERT_EQ(matrices.Update(raw, full, group), DbResult(resdb::kOk));
  EXPECT_EQ(Scalar("SELECT AVAILABLEINPUT FROM OUTCHANNELPORT WHERE CHANNEL = 1"), "1/3/");
  EXPECT_EQ(Scalar("SELECT OUTPUT FROM INCHANNELPORT WHERE CHANNEL = 1"), "VIDEO/HDMI/");
}

// Replaces the input table by one that has no column for the output count. Reading must not depend
// on that column and gives the input a count of 1.
TEST_F(DeviceTables, InputsOfAFileWithoutOutputCountReadAsOne) {
  Exec("DROP TABLE INCHANNELPORT;");
  Exec("CREATE TABLE INCHANNELPORT (OID VARCHAR COLLATE NOCASE, CHANNEL INTEGER, HEADWATER_OID VARCHAR, "
       "HEADWATER_TYPE VARCHAR, HEADWATER_CHANNEL INTEGER DEFAULT -1, OUTPUT VARCHAR, DESC VARCHAR);");
  Exec("INSERT INTO ZEMB_MDEVICE (OID, NAME) VALUES ('ZEMB_MDEVICE.d', 'd');");
  Exec("INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC) VALUES ('ZEMB_MDEVICE.d', 1, 'VIDEO/', 'x');");
  CMDeviceResourceTable devices;
  auto full = RecordCast<MDEVICE_RESOURCE>(Read(devices, "ZEMB_MDEVICE.d"));
  ASSERT_TRUE(full);
  ExpectSameInputs(full->inport, {TestInput(1, {sigtype::kVideo}, {}, "x", 1)});
  EXPECT_EQ(full->output, sigtype::kVideo);
}

// One table of the matrix family with a maker for its records. Both are factories, so each use
// starts from a new object and a record changed in one step does not alter another.
struct FamilyCase {
  std::function<std::unique_ptr<CLORQResourceTable>()> table;
  std::function<LORQ_RESOURCE_PTR(const std::string& name)> record;
  // A type_info cannot be copied; a reference works because typeid results live until the program
  // ends.
  const std::type_info& fullClass;
  bool hasOutputs;
};

// Built at the first call and kept, so the returned reference stays valid. The preview table
// shares MDEVICE_RESOURCE with the plain device table; the five others have a class of their own.
const std::vector<FamilyCase>& FamilyCases() {
  static const std::vector<FamilyCase> cases = {
      {[] { return std::make_unique<CMDeviceResourceTable>(); },
       [](const std::string& n) { return TestDevice<MDEVICE_RESOURCE>(restype::kMDevice, n); }, typeid(MDEVICE_RESOURCE),
       false},
      {[] { return std::make_unique<CPreviewResourceTable>(); },
       [](const std::string& n) { return TestDevice<MDEVICE_RESOURCE>(restype::kPreview, n); }, typeid(MDEVICE_RESOURCE),
       false},
      {[] { return std::make_unique<CMatrixResourceTable>(); },
       [](const std::string& n) { return TestDevice<MATRIX_RESOURCE>(restype::kMatrix, n); }, typeid(MATRIX_RESOURCE),
       true},
      {[] { return std::make_unique<CDvsResourceTable>(); },
       [](const std::string& n) { return TestDevice<DVS_RESOURCE>(restype::kDvs, n); }, typeid(DVS_RESOURCE), true},
      {[] { return std::make_unique<CDistributorResourceTable>(); },
       [](const std::string& n) { return TestDevice<DISTRIBUTOR_RESOURCE>(restype::kDistributor, n); },
       typeid(DISTRIBUTOR_RESOURCE), true},
      {[] { return std::make_unique<CMarkBoxResourceTable>(); },
       [](const std::string& n) { return TestDevice<MARK_BOX_RESOURCE>(restype::kLabelBox, n); },
       typeid(MARK_BOX_RESOURCE), true},
      {[] { return std::make_unique<CNDecollatorResourceTable>(); },
       [](const std::string& n) { return TestDevice<NDECOLLATOR_RESOURCE>(restype::kNDecollator, n); },
       typeid(NDECOLLATOR_RESOURCE), true},
  };
  return cases;
}

// Takes every table through the same life: insert, read in both forms, two refused inserts,
// update, update of a missing device, and delete. The steps build on each other, as the update and
// the delete need the device stored at the start.
TEST_F(DeviceTables, EveryMatrixFamilyTableWritesReadsAndDeletes) {
  for (const FamilyCase& c : FamilyCases()) {
    auto table = c.table();
    SCOPED_TRACE(table->TableName());
    auto record = c.record("d1");
    ASSERT_EQ(table->Insert(raw, kAdminOid, table->RootGroupOid(), record), DbResult(resdb::kOk));
    auto full = Read(*table, record->oid);
    ASSERT_TRUE(full);
    EXPECT_EQ(typeid(*full), c.fullClass);
    auto device = RecordCast<MDEVICE_RESOURCE>(full);
    EXPECT_EQ(device->name, "d1");
    EXPECT_EQ(device->model, "model'1");
    EXPECT_EQ(device->ctrlstring, "COM3");
    EXPECT_EQ(device->extra, RecordCast<MDEVICE_RESOURCE>(record)->extra);
    ExpectSameInputs(device->inport, TestInputs());
    EXPECT_EQ(Rows("OUTCHANNELPORT", record->oid), c.hasOutputs ? 2 : 0);
    EXPECT_EQ(typeid(*Read(*table, record->oid, false)), typeid(LORQ_DEVICE_RESOURCE));

    // Constraint failures keep the stored device and write no ports.
    auto sameName = c.record("d1");
    // An equal name also gives an equal OID, so the suffix is needed to leave the name as the only
    // clash.
    sameName->oid += "-other";
    EXPECT_EQ(table->Insert(raw, kAdminOid, "", sameName), DbResult(resdb::kNameInUse));
    auto sameOid = c.record("d2");
    sameOid->oid = record->oid;
    EXPECT_EQ(table->Insert(raw, kAdminOid, "", sameOid), DbResult(resdb::kOidInUse));
    // Only the first refused record can be checked for stray ports; the second shares its OID with
    // the stored device, which has ports of its own.
    EXPECT_EQ(PortRows(sameName->oid), 0);

    // An update changes the row and rewrites the ports; the device stays in its group.
    auto changed = RecordCast<MDEVICE_RESOURCE>(c.record("d1-renamed"));
    // The new name gave this record another OID; the old one must be put back for the update to
    // find its row.
    changed->oid = record->oid;
    // One input in place of the two stored ones: an update that only added ports would leave
    // channels 1 and 2 behind and fail the comparison.
    changed->inport = {TestInput(7, {sigtype::kDp})};
    std::string group;
    EXPECT_EQ(table->Update(raw, changed, group), DbResult(resdb::kOk));
    EXPECT_EQ(group, table->RootGroupOid());
    device = RecordCast<MDEVICE_RESOURCE>(Read(*table, record->oid));
    EXPECT_EQ(device->name, "d1-renamed");
    ExpectSameInputs(device->inport, changed->inport);

    // A device that is not there is not created by an update, and gets no ports.
    auto missing = c.record("ghost");
    EXPECT_EQ(table->Update(raw, missing, group), DbResult(resdb::kNotFound));
    EXPECT_EQ(PortRows(missing->oid), 0);
    EXPECT_FALSE(Read(*table, missing->oid));

    std::string left;
    // The record still says d1 while the stored row is now d1-renamed, so the delete cannot depend
    // on the name.
    EXPECT_EQ(table->Delete(raw, kAdminOid, record, left, nullptr), DbResult(resdb::kOk));
    EXPECT_EQ(left, table->RootGroupOid());
    EXPECT_EQ(PortRows(record->oid), 0);
    EXPECT_EQ(table->Delete(raw, kAdminOid, record, left, nullptr), DbResult(resdb::kNotFound));
  }
}

// A table must refuse a record of a more general class than the one it stores, on insert and on
// update, even when the type number fits the table.
TEST_F(DeviceTables, WritesOfTheWrongRecordClassWriteNothing) {
  // The unique_ptr makes this type move-only, so the cases are pushed one by one; a braced list
  // for the vector would have to copy them.
  struct Case {
    std::unique_ptr<CLORQResourceTable> table;
    LORQ_RESOURCE_PTR record;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CMDeviceResourceTable>(), std::make_shared<LORQ_DEVICE_RESOURCE>()});
  cases.push_back({std::make_unique<CMatrixResourceTable>(), TestDevice<MDEVICE_RESOURCE>(restype::kMatrix, "w")});
  cases.push_back({std::make_unique<CNDecollatorResourceTable>(), TestDevice<MATRIX_RESOURCE>(restype::kNDecollator, "w")});
  cases.push_back({std::make_unique<CProcessorResourceTable>(), std::make_shared<BASE_PROCESSOR_RESOURCE>()});
  cases.push_back({std::make_unique<CCubeResourceTable>(), std::make_shared<BASE_CUBE_RESOURCE>()});
  for (Case& c : cases) {
    SCOPED_TRACE(c.table->TableName());
    c.record->oid = c.table->TableName() + ".w";
    c.record->name = "w";
    std::string group;
    EXPECT_EQ(c.table->Insert(raw, kAdminOid, "", c.record), DbResult(resdb::kNotFound));
    EXPECT_EQ(c.table->Update(raw, c.record, group), DbResult(resdb::kNotFound));
    EXPECT_EQ(Rows(c.table->TableName(), c.record->oid) + PortRows(c.record->oid), 0);
  }
}

// The layout is given out of order, output 1 before output 0 and input 4 before input 3, and must
// come back sorted first by output and then by input.
TEST_F(DeviceTables, DecollatorLayoutRoundTripsInOutputAndInputOrder) {
  CNDecollatorResourceTable decollators;
  auto record = TestDevice<NDECOLLATOR_RESOURCE>(restype::kNDecollator, "n1");
  record->decollator = {{1, 2, 2, {{4, {0, 0, 10, 10}}, {3, {10, 0, 10, 10}}}},
                        {0, 1, 1, {{1, {0, 0, 5, 5}}, {2, {5, 5, 5, 5}}}}};
  ASSERT_EQ(decollators.Insert(raw, kAdminOid, "", record), DbResult(resdb::kOk));
  // Incomplete rows are added beside the good ones: output 9 has a NULL row count, and the window
  // for input 5 has a NULL width. Neither is expected back, nor is the window that belongs to
  // output 9.
  Exec("INSERT INTO NDECOLLATOR (OID, [ROW], [COLUMN], OUTPORT) VALUES ('ZEMB_NDECOLLATOR.n1', NULL, 0, 9);");
  Exec("INSERT INTO NDECOLLATOR_WINDOW (OID, OUTPORT, INPORT, [LEFT], TOP, WIDTH, HEIGHT) "
       "VALUES ('ZEMB_NDECOLLATOR.n1', 1, 5, 0, 0, NULL, 1), ('ZEMB_NDECOLLATOR.n1', 9, 1, 0, 0, 1, 1);");
  auto full = RecordCast<NDECOLLATOR_RESOURCE>(Read(decollators, record->oid));
  ASSERT_TRUE(full);
  const std::vector<DECOLLATOR_ITEM> expected = {{0, 1, 1, {{1, {0, 0, 5, 5}}, {2, {5, 5, 5, 5}}}},
                                                 {1, 2, 2, {{3, {10, 0, 10, 10}}, {4, {0, 0, 10, 10}}}}};
  EXPECT_EQ(full->decollator, expected);
  std::string group;
  EXPECT_EQ(decollators.Delete(raw, kAdminOid, record, group, nullptr), DbResult(resdb::kOk));
  EXPECT_EQ(Rows("NDECOLLATOR", record->oid) + Rows("NDECOLLATOR_WINDOW", record->oid), 0);
}

std::shared_ptr<PROCESSOR_RESOURCE> TestProcessor(const std::string& name) {
  auto p = TestDevice<PROCESSOR_RESOURCE>(restype::kProcessor, name);
  p->commversion = "2.1";
  p->softversion = "not stored";
  p->row = 2;
  p->column = 3;
  p->unitwidth = 1920;
  p->unitheight = 1080;
  p->beginindex = {0, 0};
  p->endindex = {2, 1};
  p->display = {{"10.0.0.5", {0, 0}, 1, 2}, {"10.0.0.5", {1, 0}, 1, 3}, {"10.0.0.5", {0, 0}, 1, 2}};
  p->displaybackup = {{"10.0.0.6", {0, 0}, 2, 1}};
  p->collect = {"192.168.1.9", "192.168.1.10"};
  p->inport = TestInputs();
  p->outport = {TestOutput(1, {sigtype::kDrgb}, {1})};
  return p;
}

TEST_F(DeviceTables, ProcessorRoundTripsWithBoardsAndPorts) {
  CProcessorResourceTable processors;
  auto p = TestProcessor("p1");
  ASSERT_EQ(processors.Insert(raw, kAdminOid, "", p), DbResult(resdb::kOk));
  // The two collect boards have an address and nothing more, so they are stored with a NULL slot
  // and -1 for channel and x.
  EXPECT_EQ(Count("BHPROCESSOR_SIGBORADS WHERE BORAD_TYPE = 'COLLECT' AND SLOT IS NULL AND CHANNEL = -1 AND X = -1"), 2);

  auto full = RecordCast<PROCESSOR_RESOURCE>(Read(processors, p->oid));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->commversion, "2.1");
  // The text that TestProcessor sets here is not kept by the table, so the field comes back empty.
  EXPECT_EQ(full->softversion, "");
  EXPECT_EQ(full->row, 2);
  EXPECT_EQ(full->unitheight, 1080);
  EXPECT_EQ(full->endindex, (GRID_POINT{2, 1}));
  const std::vector<PRO_DISPLAY_ITEM> display(p->display.begin(), p->display.begin() + 2);  // the twin goes
  EXPECT_EQ(full->display, display);
  EXPECT_EQ(full->displaybackup, p->displaybackup);
  EXPECT_EQ(full->collect, p->collect);
  ExpectSameInputs(full->inport, p->inport);
  ExpectSameOutputs(full->outport, p->outport);

  auto brief = Read(processors, p->oid, false);
  ASSERT_TRUE(brief);
  EXPECT_EQ(typeid(*brief), typeid(BASE_PROCESSOR_RESOURCE));
  EXPECT_EQ(static_cast<BASE_PROCESSOR_RESOURCE&>(*brief).collect, p->collect);

  LORQ_RESOURCE_LIST removed;
  std::string group;
  EXPECT_EQ(processors.Delete(raw, kAdminOid, p, group, &removed), DbResult(resdb::kOk));
  ASSERT_EQ(removed.size(), 1u);
  // The list receives the full record as it was stored, boards included, so it must have been read
  // before the rows were removed.
  EXPECT_EQ(RecordCast<PROCESSOR_RESOURCE>(removed[0])->display, display);
  EXPECT_EQ(Rows("BHPROCESSOR_SIGBORADS", p->oid) + PortRows(p->oid), 0);
  // Without the clear, the record from the first delete would still be in the list and the last
  // check would fail.
  removed.clear();
  EXPECT_EQ(processors.Delete(raw, kAdminOid, p, group, &removed), DbResult(resdb::kNotFound));
  EXPECT_TRUE(removed.empty());
}

TEST_F(DeviceTables, ProcessorAndUnitInsertsNeverReplaceAnExistingRow) {
  CProcessorResourceTable processors;
  auto first = TestProcessor("p1");
  ASSERT_EQ(processors.Insert(raw, kAdminOid, "", first), DbResult(resdb::kOk));
  auto sameName = TestProcessor("p1");
  sameName->oid = "ZEMB_PROCESSOR.other";
  EXPECT_EQ(processors.Insert(raw, kAdminOid, "", sameName), DbResult(resdb::kNameInUse));
  auto sameOid = TestProcessor("p2");
  sameOid->oid = "zemb_processor.P1";  // OIDs compare without case
  EXPECT_EQ(processors.Insert(raw, kAdminOid, "", sameOid), DbResult(resdb::kOidInUse));
  EXPECT_EQ(Scalar("SELECT NAME FROM ZEMB_PROCESSOR WHERE OID = 'ZEMB_PROCESSOR.p1'"), "p1");
  // Five rows are two display boards (the twin is dropped on writing), one backup and two collect
  // boards; the two refused inserts added none.
  EXPECT_EQ(Rows("BHPROCESSOR_SIGBORADS", first->oid), 5);
  EXPECT_EQ(Rows("BHPROCESSOR_SIGBORADS", sameName->oid) + PortRows(sameName->oid), 0);

  std::string group = "preset";
  auto ghost = TestProcessor("ghost");
  EXPECT_EQ(processors.Update(raw, ghost, group), DbResult(resdb::kNotFound));
  EXPECT_EQ(Rows("ZEMB_PROCESSOR", ghost->oid) + Rows("BHPROCESSOR_SIGBORADS", ghost->oid) + PortRows(ghost->oid), 0);

  CCubeResourceTable units;
  auto unit = TestDevice<CUBE_RESOURCE>(restype::kUnit, "u1");
  ASSERT_EQ(units.Insert(raw, kAdminOid, "", unit), DbResult(resdb::kOk));
  auto unitSameOid = TestDevice<CUBE_RESOURCE>(restype::kUnit, "u2");
  unitSameOid->oid = unit->oid;
  EXPECT_EQ(units.Insert(raw, kAdminOid, "", unitSameOid), DbResult(resdb::kOidInUse));
  EXPECT_EQ(Scalar("SELECT NAME FROM ZEMB_UNIT"), "u1");
  auto unitGhost = TestDevice<CUBE_RESOURCE>(restype::kUnit, "ghost");
  // Ports are given to the record so that a count of 0 shows they were refused together with the
  // missing unit.
  unitGhost->inport = TestInputs();
  EXPECT_EQ(units.Update(raw, unitGhost, group), DbResult(resdb::kNotFound));
  EXPECT_EQ(Rows("ZEMB_UNIT", unitGhost->oid) + PortRows(unitGhost->oid), 0);
}

// A unit's three output lists share one table and are told apart by CHANNEL_TYPE; the test puts
// all three on channel 1, so the channel number cannot separate them. Unlike matrices and
// processors, units may share a name, so a delete must look at the OID alone.
TEST_F(DeviceTables, UnitKeepsItsThreeOutputListsApartAndDeletesByOidOnly) {
  CCubeResourceTable units;
  auto unit = TestDevice<CUBE_RESOURCE>(restype::kUnit, "cube");
  unit->row = 1;
  unit->column = 2;
  unit->unitwidth = 800;
  unit->unitheight = 600;
  unit->index = {3, 2};
  unit->extra = {{"a", "b"}};
  unit->engine = "E1";
  unit->mcu = "m";
  unit->fpga = "f";
  unit->flash = "fl";
  unit->inport = TestInputs();
  unit->outport = {TestOutput(1, {sigtype::kVideo}, {1})};
  unit->signalchannel = {TestOutput(1, {sigtype::kHdmi}, {2})};
  unit->wndchannel = {TestOutput(1, {sigtype::kDp}, {1, 2})};
  ASSERT_EQ(units.Insert(raw, kAdminOid, "", unit), DbResult(resdb::kOk));
  EXPECT_EQ(Count("OUTCHANNELPORT WHERE CHANNEL = 1"), 3);

  auto full = RecordCast<CUBE_RESOURCE>(Read(units, unit->oid));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->index, (GRID_POINT{3, 2}));
  EXPECT_EQ(full->unitheight, 600);
  EXPECT_EQ(full->extra, unit->extra);
  EXPECT_EQ(full->flash, "fl");
  ExpectSameInputs(full->inport, unit->inport);
  ExpectSameOutputs(full->outport, unit->outport);
  ExpectSameOutputs(full->signalchannel, unit->signalchannel);
  ExpectSameOutputs(full->wndchannel, unit->wndchannel);
  auto brief = Read(units, unit->oid, false);
  EXPECT_EQ(typeid(*brief), typeid(BASE_CUBE_RESOURCE));
  EXPECT_EQ(static_cast<BASE_CUBE_RESOURCE&>(*brief).engine, "E1");

  full->signalchannel.clear();
  std::string group;
  ASSERT_EQ(units.Update(raw, full, group), DbResult(resdb::kOk));
  EXPECT_EQ(Count("OUTCHANNELPORT WHERE CHANNEL_TYPE = 'Signal'"), 0);

  // Units on different walls may share a name; deleting one leaves the others.
  auto twin = TestDevice<CUBE_RESOURCE>(restype::kUnit, "cube");
  // Equal type and name gave both units the same OID, so the twin needs another to be a second
  // row.
  twin->oid = "ZEMB_UNIT.twin";
  twin->inport = TestInputs();
  ASSERT_EQ(units.Insert(raw, kAdminOid, "", twin), DbResult(resdb::kOk));
  EXPECT_EQ(units.Delete(raw, kAdminOid, unit, group, nullptr), DbResult(resdb::kOk));
  EXPECT_TRUE(Read(units, twin->oid));
  EXPECT_EQ(Rows("INCHANNELPORT", twin->oid), 3);
  EXPECT_EQ(PortRows(unit->oid), 0);
}

TEST_F(DeviceTables, UnitOfAFileWithoutEngineColumnsReadsEmptyVersions) {
  Exec("DROP TABLE ZEMB_UNIT;");
  Exec("CREATE TABLE ZEMB_UNIT (OID VARCHAR PRIMARY KEY UNIQUE COLLATE NOCASE, NAME VARCHAR, MODEL VARCHAR, "
       "CTRLSTRING VARCHAR, ROW INTEGER DEFAULT 0, COLUMN INTEGER DEFAULT 0, WIDTH INTEGER DEFAULT 0, "
       "HEIGHT INTEGER DEFAULT 0, X INTEGER DEFAULT -1, Y INTEGER DEFAULT -1, EXTRA VARCHAR, GROUPID VARCHAR);");
  Exec("INSERT INTO ZEMB_UNIT (OID, NAME, X) VALUES ('ZEMB_UNIT.old', 'old', NULL);");
  CCubeResourceTable units;
  auto full = RecordCast<CUBE_RESOURCE>(Read(units, "ZEMB_UNIT.old"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->engine, "");
  EXPECT_EQ(full->flash, "");
  // X was stored as NULL and reads as 0; Y was left out of the insert, took the column's default
  // and reads as -1.
  EXPECT_EQ(full->index, (GRID_POINT{0, -1}));
}

// Makes a write fail among its child rows and expects all of it to be undone, once for an update
// and once for an insert.
TEST_F(DeviceTables, AChildRowThatFailsLeavesTheStoreAsItWas) {
  CMatrixResourceTable matrices;
  auto matrix = TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "m1");
  ASSERT_EQ(matrices.Insert(raw, kAdminOid, "", matrix), DbResult(resdb::kOk));
  // The trigger refuses only channel 99, so the failure comes from a child row and not from the
  // device row.
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON OUTCHANNELPORT WHEN NEW.CHANNEL = 99 "
       "BEGIN SELECT RAISE(ABORT, 'forced'); END;");

  auto changed = TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "renamed");
  changed->oid = matrix->oid;
  changed->inport = {TestInput(5, {sigtype::kDp})};
  // Channel 98 is accepted and 99 is refused, so the update can fail when new rows are already
  // written. The old name, inputs and outputs must then all be back.
  changed->outport = {TestOutput(98, {}), TestOutput(99, {})};
  std::string group;
  EXPECT_EQ(matrices.Update(raw, changed, group), DbResult(resdb::kFailed));
  auto stored = RecordCast<MATRIX_RESOURCE>(Read(matrices, matrix->oid));
  EXPECT_EQ(stored->name, "m1");
  ExpectSameInputs(stored->inport, matrix->inport);
  ExpectSameOutputs(stored->outport, matrix->outport);

  auto fresh = TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "m2");
  // The same outputs make the insert fail too; here there is no earlier state, so not even the
  // device row may stay.
  fresh->outport = changed->outport;
  EXPECT_EQ(matrices.Insert(raw, kAdminOid, "", fresh), DbResult(resdb::kFailed));
  EXPECT_EQ(Rows("ZEMB_MATRIX", fresh->oid) + PortRows(fresh->oid), 0);
}
}  // namespace

namespace {
// The delete goes through the group table alone and must still reach the device's row and its rows
// in both port tables.
TEST_F(DeviceTables, DeletingAGroupRemovesItsDevicesWithTheirPorts) {
  CGroupResourceTable groups;
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = "ZEMB_GROUP.matrices";
  group->type = restype::kGroup;
  group->name = "matrices";
  group->leaf = restype::kMatrix;
  ASSERT_EQ(groups.Insert(raw, kAdminOid, "ZEMB_MATRIX.ROOT.ID", group), DbResult(resdb::kOk));
  CMatrixResourceTable matrices;
  auto matrix = TestDevice<MATRIX_RESOURCE>(restype::kMatrix, "m1");
  ASSERT_EQ(matrices.Insert(raw, kAdminOid, group->oid, matrix), DbResult(resdb::kOk));
  std::string parent;
  LORQ_RESOURCE_LIST removed;
  EXPECT_EQ(groups.Delete(raw, kAdminOid, group, parent, &removed), DbResult(resdb::kOk));
  EXPECT_EQ(Rows("ZEMB_MATRIX", matrix->oid) + PortRows(matrix->oid), 0);
}
}  // namespace
