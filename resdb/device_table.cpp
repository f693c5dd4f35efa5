/*
 * Turns device rows into records and writes them back, for the tables that derive from it. A
 * record is built in two steps: FullRow or BriefRow reads the columns, then AddPorts fills in the
 * ports. A single read does both at once with its own port statements, while listings take the row
 * part first and the ports later, for many records together. PortTables has to name what AddPorts
 * will read, because a batch is told only those tables.
 */
#include "resdb/device_table.h"

#include <limits>

#include "resdb/channel_ports.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"
#include "resdb/listed_child_rows.h"
#include "resdb/port_counts.h"

namespace {
using resdb::DbResult;

// Zero-based: OID, NAME, MODEL and CTRLSTRING fill columns 0 to 3. This holds only while the
// select gives the columns in stored order, as the SELECT * of BriefSelect does.
constexpr int kExtraColumn = 4;
}  // namespace

void CLORQDeviceResourceTable::BriefSelect(std::string& out) const { out = "SELECT * FROM " + TableName(); }

void CLORQDeviceResourceTable::ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  FullRow(db, query, out);
  resdb::DevicePortRows ports(db);
  if (out) AddPorts(ports, true, *out);
}

void CLORQDeviceResourceTable::ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  BriefRow(db, query, out);
  resdb::DevicePortRows ports(db);
  if (out) AddPorts(ports, false, *out);
}

void CLORQDeviceResourceTable::ReadRowPart(CppSQLite3DB& db, CppSQLite3Query& query, bool detail,
                                           LORQ_RESOURCE_PTR& out) {
  if (detail) {
    FullRow(db, query, out);
  } else {
    BriefRow(db, query, out);
  }
}

void CLORQDeviceResourceTable::ReadChildRowsOf(CppSQLite3DB& db, bool detail,
                                               std::span<const LORQ_RESOURCE_PTR> records) {
  const unsigned tables = PortTables(detail);
  // With no port tables named, neither SetPortCounts nor AddPorts runs below, so a class whose
  // AddPorts reads ports for full records must override PortTables too.
  if (records.empty() || tables == 0) return;
  // These point into the records, which must be non-null and keep their OIDs unchanged while a
  // batch uses the list.
  std::vector<const std::string*> oids;
  oids.reserve(records.size());
  for (const LORQ_RESOURCE_PTR& record : records) oids.push_back(&record->oid);
  if (!detail) {  // brief records take only the counts of their ports
    const resdb::PortCountBatch counts(db, oids);
    for (const LORQ_RESOURCE_PTR& record : records) SetPortCounts(counts.Of(record->oid), *record);
    return;
  }
  resdb::PortRowBatch ports(db, oids, tables);
  for (const LORQ_RESOURCE_PTR& record : records) AddPorts(ports, detail, *record);
}

// The port rows of a whole listing are read together: the batch divides its statements itself, and reads a
// table whole when the devices are many.
std::size_t CLORQDeviceResourceTable::ChildRowBatch() const { return std::numeric_limits<std::size_t>::max(); }

void CLORQDeviceResourceTable::AskListedChildRows(std::span<const LORQ_RESOURCE_PTR> records,
                                                  resdb::ListedChildRows& listed) {
  listed.AskPorts(records, PortTables(true));
}

void CLORQDeviceResourceTable::ReadListedChildRows(CppSQLite3DB&, std::span<const LORQ_RESOURCE_PTR> records,
                                                   resdb::ListedChildRows& listed) {
  resdb::PortRows* ports = listed.Ports();
  if (!ports || PortTables(true) == 0) return;
  for (const LORQ_RESOURCE_PTR& record : records) {
    // Empty entries are passed over here, whereas ReadChildRowsOf needs every record present.
    if (record) AddPorts(*ports, true, *record);
  }
}

void CLORQDeviceResourceTable::FullRow(CppSQLite3DB&, const CppSQLite3Query&, LORQ_RESOURCE_PTR& out) { out.reset(); }

// The type code comes from the table but the class is the plain device record, so a cast of this
// brief record to a derived class fails.
void CLORQDeviceResourceTable::BriefRow(CppSQLite3DB&, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto device = std::make_shared<LORQ_DEVICE_RESOURCE>();
  device->type = Type();
  ReadDeviceRow(query, *device);
  out = std::move(device);
}

void CLORQDeviceResourceTable::AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) {
  if (detail || !RecordCast<LORQ_DEVICE_RESOURCE>(&record)) return;
  SetPortCounts(resdb::CountPorts(ports, record.oid), record);
}

void CLORQDeviceResourceTable::SetPortCounts(const resdb::PortCounts& counts, LORQ_RESOURCE& record) {
  auto* device = RecordCast<LORQ_DEVICE_RESOURCE>(&record);
  if (!device) return;
  device->output = counts.outputKind;
  device->inportcount = counts.inputs;
  device->outportcount = counts.normalOutputs;
}

unsigned CLORQDeviceResourceTable::PortTables(bool detail) const {
  return detail ? 0 : resdb::PortRowBatch::kInputRows | resdb::PortRowBatch::kOutputRows;
}

void CLORQDeviceResourceTable::ReadDeviceRow(const CppSQLite3Query& query, LORQ_DEVICE_RESOURCE& record) {
  resdb::ReadDeviceColumns(query, record);
  resdb::ExtraFromText(query.GetTextView(kExtraColumn), record.extra);
}

void CLORQDeviceResourceTable::AddMatrixPorts(resdb::PortRows& ports, MATRIX_RESOURCE& record) {
  record.output = ports.InChannels(record.oid, record.inport);
  // The counts are the sizes of the lists, so 16 entries in inport give an inportcount of 16. On
  // the output side only the "NORMAL" channels count.
  record.inportcount = static_cast<std::int32_t>(record.inport.size());
  ports.OutChannels(record.oid, resdb::kNormalChannels, record.outport);
  record.outportcount = static_cast<std::int32_t>(record.outport.size());
}

void CLORQDeviceResourceTable::DeletePorts(CppSQLite3DB& db, const std::string& oid) {
  resdb::DeleteOutChannels(db, oid);
  resdb::DeleteInChannels(db, oid);
}

RESULT_PAIR CLORQDeviceResourceTable::UpdateDevice(CppSQLite3DB& db, const std::string& oid,
                                                   const std::string& updateSql, const BindRow& bindRow,
                                                   const ChildRows& writeChildren, std::string& groupOut) {
  // Read before the savepoint opens, so groupOut may be filled even when the update then fails.
  GetGroupId(db, oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(updateSql);
    bindRow(stmt);
    // SQLite counts a matched row even if its values stay the same, so 0 means that no row has the
    // OID. Returning here keeps child rows from being written for a device that does not exist.
    if (stmt.ExecDML() == 0) return DbResult(resdb::kNotFound);
    WriteChildRows(writeChildren);
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CLORQDeviceResourceTable::InsertDevice(CppSQLite3DB& db, const std::string& insertSql,
                                                   const BindRow& bindRow, const ChildRows& writeChildren) {
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(insertSql);
    bindRow(stmt);
    // The device row comes before its child rows; a broken constraint leaves as an exception here,
    // so no child row is tried.
    stmt.ExecDML();
    WriteChildRows(writeChildren);
    return DbResult(resdb::kOk);
  });
}
