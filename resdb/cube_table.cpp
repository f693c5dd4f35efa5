#include "resdb/cube_table.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/type_codes.h"
#include "resdb/channel_ports.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"
#include "resdb/key_set.h"
#include "resdb/listed_child_rows.h"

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

// Whether a unique index without case on OID alone keeps two units from matching one OID asked.
bool OidsUniqueWithoutCase(CppSQLite3DB& db) {
  try {
    const auto found = db.ExecQuery(
        "SELECT 1 FROM pragma_index_list('ZEMB_UNIT') AS l WHERE l.\"unique\" AND NOT l.partial AND "
        "(SELECT count(*) FROM pragma_index_xinfo(l.name) WHERE key) = 1 AND "
        "EXISTS (SELECT 1 FROM pragma_index_xinfo(l.name) WHERE key AND name = 'OID' COLLATE NOCASE AND "
        "coll = 'NOCASE' COLLATE NOCASE) LIMIT 1;");
    return !found.Eof();
  } catch (const std::exception&) {
    return false;
  }
}

// The records of a pass in the order their OIDs were first asked for (OIDs matched without case, as the
// store matches them); rows of a key already found (a store without the unique OID) follow in stored order.
// The walls ask for their units mostly in stored order: while the rows come in the order asked, each is
// matched by comparing it with the next OID asked, and the table of the OIDs asked is built only once a
// row breaks that order (the records taken till then are filed through it as if it had been there).
class UnitOidPass {
 public:
  explicit UnitOidPass(const LORQ_RESOURCE_LIST& asked) {
    order_.reserve(asked.size());
    for (const LORQ_RESOURCE_PTR& record : asked) {
      if (record) order_.push_back(record->oid);  // views of the records asked, which stay put till the end
    }
    found_.resize(order_.size());
  }

  // Whether a row with this OID is asked for; if so, Take files the record read from it.
  bool Asks(std::string_view oid) {
    if (!byOid_) {
      if (next_ < order_.size() && oid == order_[next_]) return true;
      FileByOid();
    }
    const auto key = byOid_->find(oid);
    if (key == byOid_->end()) return false;
    place_ = key->second;
    return true;
  }

  void Take(LORQ_RESOURCE_PTR record) {
    if (byOid_) {
      File(place_, std::move(record));
    } else {
      found_[next_++] = std::move(record);
    }
  }

  // Whether every OID asked got a row with exactly its OID, one after the other.
  bool EveryOidInOrder() const { return !byOid_ && next_ == order_.size(); }

  // Files the records taken in order through the table of the OIDs asked, from here on used for every row.
  void FileByOid() {
    if (byOid_) return;
    byOid_.emplace(order_.size());
    for (const std::string_view oid : order_) byOid_->emplace(oid, byOid_->size());
    std::vector<LORQ_RESOURCE_PTR> taken = std::move(found_);
    found_.assign(byOid_->size(), nullptr);
    for (std::size_t i = 0; i < next_; ++i) File(byOid_->find(order_[i])->second, std::move(taken[i]));
  }

  // Drops the keys found from inOut and appends the records to out.
  void Finish(LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out) {
    if (!EveryOidInOrder()) FileByOid();
    // Mostly every OID is found: then no key needs looking up again.
    const bool allFound = byOid_ ? keysFound_ == byOid_->size() : true;
    std::erase_if(inOut, [&](const LORQ_RESOURCE_PTR& record) {
      return record && (allFound || found_[byOid_->find(record->oid)->second]);
    });
    out.reserve(out.size() + found_.size() + further_.size());
    for (LORQ_RESOURCE_PTR& record : found_) {
      if (record) out.push_back(std::move(record));
    }
    for (LORQ_RESOURCE_PTR& record : further_) out.push_back(std::move(record));
  }

 private:
  void File(std::size_t place, LORQ_RESOURCE_PTR record) {
    LORQ_RESOURCE_PTR& slot = found_[place];
    if (slot) {
      further_.push_back(std::move(record));
    } else {
      slot = std::move(record);
      ++keysFound_;
    }
  }

  std::vector<std::string_view> order_;  // the OIDs asked, in the order asked
  std::size_t next_ = 0;                 // in order: the OID the next row is compared with
  // Once out of order: each distinct OID asked (first spelling) with its place in found_.
  std::optional<std::unordered_map<std::string_view, std::size_t, resdb::KeyHash, resdb::KeyEqual>> byOid_;
  std::size_t place_ = 0;                 // the place of the row Asks last accepted
  std::vector<LORQ_RESOURCE_PTR> found_;  // in order: one per OID asked; else one per distinct OID
  std::size_t keysFound_ = 0;             // out of order: the places filled
  LORQ_RESOURCE_LIST further_;
};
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
  UnitOidPass pass(inOut);
  std::optional<bool> unique;
  const auto oidsUnique = [&] {
    if (!unique) unique = OidsUniqueWithoutCase(db);
    return *unique;
  };
  try {
    auto query = db.ExecQuery(Prefix(detail) + ";");
    for (; !query.Eof(); query.NextRow()) {
      if (pass.EveryOidInOrder()) {
        // Every OID asked has its row: a later row could only match one of them again, which the unique
        // OID rules out.
        if (oidsUnique()) break;
        pass.FileByOid();
      }
      if (query.FieldIsNull(0) || !pass.Asks(query.GetTextView(0))) continue;
      LORQ_RESOURCE_PTR record;
      ReadRowPart(db, query, detail, record);
      if (record) pass.Take(std::move(record));
    }
  } catch (const std::exception&) {
    // The read through the index tells the failure as every listing does.
    return CLORQDeviceResourceTable::ListByOids(db, detail, inOut, out);
  }
  // Rows that came one to one in the order asked are the records of distinct OIDs only where no two stored
  // OIDs can match without case.
  if (pass.EveryOidInOrder() && !oidsUnique()) pass.FileByOid();
  pass.Finish(inOut, out);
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

void CCubeResourceTable::AskListedChildRows(std::span<const LORQ_RESOURCE_PTR> records,
                                            resdb::ListedChildRows& listed) {
  CLORQDeviceResourceTable::AskListedChildRows(records, listed);
  listed.OfferUnits(records);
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
