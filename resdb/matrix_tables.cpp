/*
 * Stores devices that have input channels, some with outputs too, through shared SQL; the type
 * given to the constructor and a few overrides tell the tables apart. A write passes the record
 * through Writable, binds the device row and supplies WriteChildren as the step for its channels.
 * For a read, FullRow builds the record from its row and AddPorts fills in the channels by the
 * record's oid, so FullRow has to come first. PortTables and AddPorts have to agree for the same
 * detail flag.
 */
#include "resdb/matrix_tables.h"

#include "core/type_codes.h"
#include "resdb/channel_ports.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;
}  // namespace

// ---- multi-devices and previews ----

CMDeviceResourceTable::CMDeviceResourceTable() : CMDeviceResourceTable(restype::kMDevice) {}
CMDeviceResourceTable::CMDeviceResourceTable(std::int32_t type) : CLORQDeviceResourceTable(type) {}

// The cast decides which records a table accepts: Update and Insert go through it and, on null,
// return kNotFound before any SQL runs.
std::shared_ptr<const MDEVICE_RESOURCE> CMDeviceResourceTable::Writable(const LORQ_RESOURCE_PTR& record) const {
  return RecordCast<MDEVICE_RESOURCE>(record);
}

void CMDeviceResourceTable::WriteChildren(CppSQLite3DB& db, const MDEVICE_RESOURCE& device) const {
  resdb::WriteInChannels(db, device.oid, device.inport);
}

// CMatrixResourceTable does not override this, so DeletePorts has to take care of a matrix's
// outputs as well.
void CMDeviceResourceTable::DeleteChildren(CppSQLite3DB& db, const std::string& oid) const { DeletePorts(db, oid); }

RESULT_PAIR CMDeviceResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  const auto device = Writable(record);
  if (!device) return DbResult(resdb::kNotFound);
  // GROUPID is not among the columns set, so this statement leaves the device in its group. The
  // OID is bound last here, for the WHERE, but first in Insert.
  return UpdateDevice(
      db, device->oid, "UPDATE " + TableName() + " SET NAME = ?, MODEL = ?, CTRLSTRING = ?, EXTRA = ? WHERE OID = ?;",
      [&](CppSQLite3Statement& stmt) {
        stmt.Bind(1, device->name);
        stmt.Bind(2, device->model);
        stmt.Bind(3, device->ctrlstring);
        stmt.Bind(4, resdb::ExtraToText(device->extra));
        stmt.Bind(5, device->oid);
      },
      [&] { WriteChildren(db, *device); }, groupOut);
}

RESULT_PAIR CMDeviceResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                          const LORQ_RESOURCE_PTR& record) {
  const auto device = Writable(record);
  if (!device) return DbResult(resdb::kNotFound);
  return InsertDevice(
      db,
      "INSERT INTO " + TableName() +
          " (OID, NAME, MODEL, CTRLSTRING, EXTRA, GROUPID) VALUES ( ?, ?, ?, ?, ?, ? );",
      [&](CppSQLite3Statement& stmt) {
        stmt.Bind(1, device->oid);
        stmt.Bind(2, device->name);
        stmt.Bind(3, device->model);
        stmt.Bind(4, device->ctrlstring);
        stmt.Bind(5, resdb::ExtraToText(device->extra));
        stmt.Bind(6, groupOid);
      },
      [&] { WriteChildren(db, *device); });
}

RESULT_PAIR CMDeviceResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                          std::string& groupOut, LORQ_RESOURCE_LIST*) {
  // Only the oid is used, so the record's class is not checked as it is for writes. The list
  // parameter has no name because no removed records are reported through it.
  if (!record) return DbResult(resdb::kNotFound);
  return DeleteWithChildRows(db, record->oid, groupOut, [&](const std::string& oid) { DeleteChildren(db, oid); });
}

void CMDeviceResourceTable::FullRow(CppSQLite3DB&, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto device = std::make_shared<MDEVICE_RESOURCE>();
  device->type = Type();
  ReadDeviceRow(query, *device);
  out = std::move(device);
}

void CMDeviceResourceTable::AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) {
  if (!detail) return CLORQDeviceResourceTable::AddPorts(ports, detail, record);
  if (auto* device = RecordCast<MDEVICE_RESOURCE>(&record)) {
    device->output = ports.InChannels(device->oid, device->inport);
    // InChannels is handed inport to fill, so the count has to be taken after that call.
    device->inportcount = static_cast<std::int32_t>(device->inport.size());
  }
}

unsigned CMDeviceResourceTable::PortTables(bool detail) const {
  // Has to name the rows AddPorts takes: inputs for a full record, else whatever the base class
  // needs.
  return detail ? resdb::PortRowBatch::kInputRows : CLORQDeviceResourceTable::PortTables(detail);
}

CPreviewResourceTable::CPreviewResourceTable() : CMDeviceResourceTable(restype::kPreview) {}

// ---- matrices and the devices stored like them ----

CMatrixResourceTable::CMatrixResourceTable() : CMatrixResourceTable(restype::kMatrix) {}
CMatrixResourceTable::CMatrixResourceTable(std::int32_t type) : CMDeviceResourceTable(type) {}

// Narrower than the base: a plain multi-device has no outport to store, so the matrix tables turn
// it down.
std::shared_ptr<const MDEVICE_RESOURCE> CMatrixResourceTable::Writable(const LORQ_RESOURCE_PTR& record) const {
  return RecordCast<MATRIX_RESOURCE>(record);
}

void CMatrixResourceTable::WriteChildren(CppSQLite3DB& db, const MDEVICE_RESOURCE& device) const {
  CMDeviceResourceTable::WriteChildren(db, device);
  // The old outputs go first, so that those no longer in the record do not linger: a matrix stored
  // with four outputs and updated with two ends up with two.
  resdb::DeleteOutChannels(db, device.oid);
  if (const auto* matrix = RecordCast<MATRIX_RESOURCE>(&device))
    resdb::WriteOutChannels(db, device.oid, resdb::kNormalChannels, matrix->outport);
}

std::shared_ptr<MATRIX_RESOURCE> CMatrixResourceTable::NewRecord() const { return std::make_shared<MATRIX_RESOURCE>(); }

void CMatrixResourceTable::FullRow(CppSQLite3DB&, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  // NewRecord picks the class, so a table with its own record type overrides that alone and shares
  // the reading code.
  auto device = NewRecord();
  device->type = Type();
  ReadDeviceRow(query, *device);
  out = std::move(device);
}

void CMatrixResourceTable::AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) {
  if (!detail) return CLORQDeviceResourceTable::AddPorts(ports, detail, record);
  if (auto* device = RecordCast<MATRIX_RESOURCE>(&record)) AddMatrixPorts(ports, *device);
}

unsigned CMatrixResourceTable::PortTables(bool detail) const {
  return detail ? resdb::PortRowBatch::kInputRows | resdb::PortRowBatch::kOutputRows
                : CLORQDeviceResourceTable::PortTables(detail);
}

CDvsResourceTable::CDvsResourceTable() : CMatrixResourceTable(restype::kDvs) {}
// Although returned as a MATRIX_RESOURCE, the object is a DVS_RESOURCE, so FullRow hands out the
// table's own class.
std::shared_ptr<MATRIX_RESOURCE> CDvsResourceTable::NewRecord() const { return std::make_shared<DVS_RESOURCE>(); }

CDistributorResourceTable::CDistributorResourceTable() : CMatrixResourceTable(restype::kDistributor) {}
std::shared_ptr<MATRIX_RESOURCE> CDistributorResourceTable::NewRecord() const {
  return std::make_shared<DISTRIBUTOR_RESOURCE>();
}

CMarkBoxResourceTable::CMarkBoxResourceTable() : CMatrixResourceTable(restype::kLabelBox) {}
std::shared_ptr<MATRIX_RESOURCE> CMarkBoxResourceTable::NewRecord() const {
  return std::make_shared<MARK_BOX_RESOURCE>();
}
