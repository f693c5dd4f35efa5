#include "resdb/cube_table.h"

#include "core/type_codes.h"
#include "resdb/channel_ports.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;

// Binds the unit's columns after OID from position first on, in the order of the statements below.
void BindUnitColumns(CppSQLite3Statement& stmt, int first, const CUBE_RESOURCE& u) {
  int i = first;
  stmt.Bind(i++, u.name);
  stmt.Bind(i++, u.model);
  stmt.Bind(i++, u.ctrlstring);
  stmt.Bind(i++, u.row);
  stmt.Bind(i++, u.column);
  stmt.Bind(i++, u.unitwidth);
  stmt.Bind(i++, u.unitheight);
  stmt.Bind(i++, u.index.x);
  stmt.Bind(i++, u.index.y);
  stmt.Bind(i++, resdb::ExtraToText(u.extra));
  stmt.Bind(i++, u.engine);
  stmt.Bind(i++, u.mcu);
  stmt.Bind(i++, u.fpga);
  stmt.Bind(i, u.flash);
}
}  // namespace

CCubeResourceTable::CCubeResourceTable() : CLORQDeviceResourceTable(restype::kUnit) {}

void CCubeResourceTable::ReadCubeRow(const CppSQLite3Query& query, BASE_CUBE_RESOURCE& record) {
  resdb::ReadDeviceColumns(query, record);
  record.row = query.GetIntField(4);
  record.column = query.GetIntField(5);
  record.unitwidth = query.GetIntField(6);
  record.unitheight = query.GetIntField(7);
  record.index = {query.GetIntField(8), query.GetIntField(9)};
  resdb::ExtraFromText(query.GetTextView(10), record.extra);
  // Files from before the engine versions lack these columns; they read as empty.
  record.engine = query.GetStringField(12);
  record.mcu = query.GetStringField(13);
  record.fpga = query.GetStringField(14);
  record.flash = query.GetStringField(15);
}

void CCubeResourceTable::FullRow(CppSQLite3DB&, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto unit = std::make_shared<CUBE_RESOURCE>();
  unit->type = Type();
  ReadCubeRow(query, *unit);
  out = std::move(unit);
}

void CCubeResourceTable::BriefRow(CppSQLite3DB&, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto unit = std::make_shared<BASE_CUBE_RESOURCE>();
  unit->type = Type();
  ReadCubeRow(query, *unit);
  out = std::move(unit);
}

void CCubeResourceTable::AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) {
  auto* unit = detail ? RecordCast<CUBE_RESOURCE>(&record) : nullptr;
  if (!unit) return;
  ports.InChannels(unit->oid, unit->inport);
  ports.UnitOutChannels(unit->oid, unit->outport, unit->signalchannel, unit->wndchannel);
}

unsigned CCubeResourceTable::PortTables(bool detail) const {
  return detail ? resdb::PortRowBatch::kInputRows | resdb::PortRowBatch::kOutputRows : 0;
}

void CCubeResourceTable::WriteChildren(CppSQLite3DB& db, const CUBE_RESOURCE& unit) {
  resdb::WriteInChannels(db, unit.oid, unit.inport);
  resdb::DeleteOutChannels(db, unit.oid);
  resdb::WriteOutChannels(db, unit.oid, resdb::kNormalChannels, unit.outport);
  resdb::WriteOutChannels(db, unit.oid, resdb::kSignalChannels, unit.signalchannel);
  resdb::WriteOutChannels(db, unit.oid, resdb::kWindowChannels, unit.wndchannel);
}

RESULT_PAIR CCubeResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  const auto unit = RecordCast<CUBE_RESOURCE>(record);
  if (!unit) return DbResult(resdb::kNotFound);
  return UpdateDevice(
      db, unit->oid,
      "UPDATE ZEMB_UNIT SET NAME = ?, MODEL = ?, CTRLSTRING = ?, [ROW] = ?, [COLUMN] = ?, WIDTH = ?, HEIGHT = ?, "
      "X = ?, Y = ?, EXTRA = ?, ENGINEMODEL = ?, ENGINEMCUVER = ?, ENGINEFPGAVER = ?, ENGINEFLASHVER = ? "
      "WHERE OID = ?;",
      [&](CppSQLite3Statement& stmt) {
        BindUnitColumns(stmt, 1, *unit);
        stmt.Bind(15, unit->oid);
      },
      [&] { WriteChildren(db, *unit); }, groupOut);
}

RESULT_PAIR CCubeResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                       const LORQ_RESOURCE_PTR& record) {
  const auto unit = RecordCast<CUBE_RESOURCE>(record);
  if (!unit) return DbResult(resdb::kNotFound);
  return InsertDevice(
      db,
      "INSERT INTO ZEMB_UNIT (OID, NAME, MODEL, CTRLSTRING, [ROW], [COLUMN], WIDTH, HEIGHT, X, Y, EXTRA, "
      "ENGINEMODEL, ENGINEMCUVER, ENGINEFPGAVER, ENGINEFLASHVER, GROUPID) "
      "VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );",
      [&](CppSQLite3Statement& stmt) {
        stmt.Bind(1, unit->oid);
        BindUnitColumns(stmt, 2, *unit);
        stmt.Bind(16, groupOid);
      },
      [&] { WriteChildren(db, *unit); });
}

RESULT_PAIR CCubeResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                       std::string& groupOut, LORQ_RESOURCE_LIST*) {
  if (!record) return DbResult(resdb::kNotFound);
  return DeleteWithChildRows(db, record->oid, groupOut, [&](const std::string& oid) { DeletePorts(db, oid); });
}
