#include "resdb/cube_table.h"

#include <string_view>
#include <unordered_map>

#include "core/type_codes.h"
#include "resdb/channel_ports.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"
#include "resdb/key_set.h"

namespace {
using resdb::DbResult;

// Below this many OIDs the index is cheaper than a pass whatever the table holds; above it, a pass pays
// once the OIDs are at least a quarter of the rows.
constexpr std::size_t kFewestKeysForAPass = 64;
constexpr std::int64_t kRowsPerKeyForAPass = 4;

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
  record.engine.assign(query.GetTextView(12));
  record.mcu.assign(query.GetTextView(13));
  record.fpga.assign(query.GetTextView(14));
  record.flash.assign(query.GetTextView(15));
}

bool CCubeResourceTable::PassPays(CppSQLite3DB& db, bool detail, std::size_t keys) const {
  // Full records read child rows, which belong to the listing's read snapshot.
  if (detail || PortTables(false) != 0 || keys < kFewestKeysForAPass) return false;
  try {
    const auto rows = db.ExecQuery("SELECT count(*) FROM ZEMB_UNIT;");
    return !rows.Eof() && static_cast<std::int64_t>(keys) * kRowsPerKeyForAPass >= rows.GetInt64Field(0);
  } catch (const std::exception&) {
    return false;
  }
}

RESULT_PAIR CCubeResourceTable::ListByOids(CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& inOut,
                                           LORQ_RESOURCE_LIST& out) {
  if (!PassPays(db, detail, inOut.size())) return CLORQDeviceResourceTable::ListByOids(db, detail, inOut, out);
  // The OIDs asked for (views of the records in inOut, which stay put until the end), each with its place
  // in the order they were first asked for.
  std::unordered_map<std::string_view, std::size_t, resdb::KeyHash, resdb::KeyEqual> asked(inOut.size());
  for (const LORQ_RESOURCE_PTR& record : inOut) {
    if (record) asked.emplace(record->oid, asked.size());
  }
  // The records come in the order asked, so that a caller that asked for its records in the order it uses
  // them can take them one after the other. Rows of a key already found (a store without the unique OID)
  // follow in stored order.
  std::vector<LORQ_RESOURCE_PTR> inAskedOrder(asked.size());
  LORQ_RESOURCE_LIST further;
  std::size_t keysFound = 0;
  try {
    auto query = db.ExecQuery(Prefix(detail) + ";");
    for (; !query.Eof(); query.NextRow()) {
      if (query.FieldIsNull(0)) continue;
      const auto key = asked.find(query.GetTextView(0));
      if (key == asked.end()) continue;
      LORQ_RESOURCE_PTR record;
      ReadRowPart(db, query, detail, record);
      if (!record) continue;
      LORQ_RESOURCE_PTR& slot = inAskedOrder[key->second];
      if (slot) {
        further.push_back(std::move(record));
      } else {
        slot = std::move(record);
        ++keysFound;
      }
    }
  } catch (const std::exception&) {
    // The read through the index tells the failure as every listing does.
    return CLORQDeviceResourceTable::ListByOids(db, detail, inOut, out);
  }
  // Mostly every OID is found: then no key needs looking up again.
  const bool allFound = keysFound == asked.size();
  std::erase_if(inOut, [&](const LORQ_RESOURCE_PTR& record) {
    return record && (allFound || inAskedOrder[asked.find(record->oid)->second]);
  });
  out.reserve(out.size() + keysFound + further.size());
  for (LORQ_RESOURCE_PTR& record : inAskedOrder) {
    if (record) out.push_back(std::move(record));
  }
  for (LORQ_RESOURCE_PTR& record : further) out.push_back(std::move(record));
  return DbResult(resdb::kOk);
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
