#include "resdb/device_table.h"

#include "resdb/channel_ports.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;

constexpr int kExtraColumn = 4;
}  // namespace

void CLORQDeviceResourceTable::BriefSelect(std::string& out) const { out = "SELECT * FROM " + TableName(); }

void CLORQDeviceResourceTable::ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto device = std::make_shared<LORQ_DEVICE_RESOURCE>();
  device->type = Type();
  ReadDeviceRow(db, query, *device);
  out = std::move(device);
}

void CLORQDeviceResourceTable::ReadDeviceRow(CppSQLite3DB& db, const CppSQLite3Query& query,
                                             LORQ_DEVICE_RESOURCE& record) {
  resdb::ReadDeviceColumns(query, record);
  resdb::ExtraFromText(query.GetTextView(kExtraColumn), record.extra);
  if (RecordCast<MDEVICE_RESOURCE>(&record)) return;  // its table reads the port lists themselves
  SPATH_INPUT_LIST inputs;
  record.output = resdb::ReadInChannels(db, record.oid, inputs);
  record.inportcount = static_cast<std::int32_t>(inputs.size());
  record.outportcount = resdb::CountOutChannels(db, record.oid, resdb::kNormalChannels);
}

void CLORQDeviceResourceTable::ReadMatrixRecord(CppSQLite3DB& db, const CppSQLite3Query& query,
                                                MATRIX_RESOURCE& record) {
  ReadDeviceRow(db, query, record);
  record.output = resdb::ReadInChannels(db, record.oid, record.inport);
  record.inportcount = static_cast<std::int32_t>(record.inport.size());
  resdb::ReadOutChannels(db, record.oid, resdb::kNormalChannels, record.outport);
  record.outportcount = static_cast<std::int32_t>(record.outport.size());
}

void CLORQDeviceResourceTable::DeletePorts(CppSQLite3DB& db, const std::string& oid) {
  resdb::DeleteOutChannels(db, oid);
  resdb::DeleteInChannels(db, oid);
}

RESULT_PAIR CLORQDeviceResourceTable::UpdateDevice(CppSQLite3DB& db, const std::string& oid,
                                                   const std::string& updateSql, const BindRow& bindRow,
                                                   const ChildRows& writeChildren, std::string& groupOut) {
  GetGroupId(db, oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(updateSql);
    bindRow(stmt);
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
    stmt.ExecDML();
    WriteChildRows(writeChildren);
    return DbResult(resdb::kOk);
  });
}
