/*
 * Stores processors as one ZEMB_PROCESSOR row each, with their boards in BHPROCESSOR_SIGBORADS and
 * their ports in the shared port tables. Reading builds a record from the row and then appends its
 * boards, either with a statement per processor or for many records together; both ways go through
 * TakeBoardRow and keep stored order, so they give the same lists. Ports are added separately, and
 * only to full records. Update and Insert write the row and then replace the child rows through
 * WriteChildren, while Delete can first read back the records it is about to remove.
 */
#include "resdb/processor_table.h"

#include <bit>
#include <unordered_map>

#include "core/type_codes.h"
#include "resdb/channel_ports.h"
#include "resdb/db_result.h"
#include "resdb/key_set.h"
#include "resdb/port_table_scan.h"
#include "resdb/sql_text.h"

namespace {
using resdb::DbResult;

// BORAD_TYPE of the board lists.
constexpr char kDisplayBoards[] = "NORMAL";
constexpr char kBackupBoards[] = "DISP_BAK";
// Rows of this kind carry just an IP: WriteCollect sets no slot, channel or position, and
// TakeBoardRow reads none for them.
constexpr char kCollectSources[] = "COLLECT";

// Binds the processor's own columns from position first on, in the order of the statements below.
void BindProcessorColumns(CppSQLite3Statement& stmt, int first, const BASE_PROCESSOR_RESOURCE& p) {
  // Takes twelve places in a row. Update starts at 1, which leaves 13 for the OID of its WHERE;
  // Insert starts at 2, after the OID, which leaves 14 for the group. A column added here shifts
  // both and has to be added to both statements at the same position.
  int i = first;
  stmt.Bind(i++, p.name);
  stmt.Bind(i++, p.model);
  stmt.Bind(i++, p.ctrlstring);
  stmt.Bind(i++, p.commversion);
  stmt.Bind(i++, p.row);
  stmt.Bind(i++, p.column);
  stmt.Bind(i++, p.unitwidth);
  stmt.Bind(i++, p.unitheight);
  stmt.Bind(i++, p.beginindex.x);
  stmt.Bind(i++, p.beginindex.y);
  stmt.Bind(i++, p.endindex.x);
  stmt.Bind(i, p.endindex.y);
}

// Adds the board row whose columns IP, SLOT, CHANNEL, X, Y, BORAD_TYPE begin at first to its list; rows
// without an IP or of no known list are left out.
void TakeBoardRow(const CppSQLite3Query& q, int first, BASE_PROCESSOR_RESOURCE& record) {
  if (q.FieldIsNull(first)) return;
  // ReadBoards passes 0 for first, so the type is column 5; ReadBoardsOfMany selects the OID ahead
  // of it and passes 1, so the type is column 6. The comparisons below are exact, case included.
  const std::string_view boardType = q.GetTextView(first + 5);
  if (boardType == kCollectSources) {
    record.collect.push_back(q.GetStringField(first));
    return;
  }
  auto* list = boardType == kDisplayBoards ? &record.display : boardType == kBackupBoards ? &record.displaybackup : nullptr;
  if (!list) return;
  PRO_DISPLAY_ITEM item;
  item.ip = q.GetStringField(first);
  item.slot = q.GetIntField(first + 1);
  item.channel = q.GetIntField(first + 2);
  item.cube = {q.GetIntField(first + 3), q.GetIntField(first + 4)};
  list->push_back(std::move(item));
}

// The boards of many processors, each processor's rows in stored order as its own statement reads them:
// the table read whole when the processors are many for its rows, else with one statement for each
// kProcessorsPerStatement of them. Records that share an OID (without ASCII case) each take its rows.
// wholeTable: the records are every stored processor, whose boards are the table.
void ReadBoardsOfMany(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records, bool wholeTable) {
  constexpr std::size_t kProcessorsPerStatement = 512;
  // The keys view the records' own oid strings and oids points at them, so the records must
  // neither go away nor change their OID while this runs.
  std::unordered_map<std::string_view, std::vector<BASE_PROCESSOR_RESOURCE*>, resdb::KeyHash, resdb::KeyEqual>
      byOid;
  std::vector<const std::string*> oids;
  for (const LORQ_RESOURCE_PTR& record : records) {
    auto* processor = RecordCast<BASE_PROCESSOR_RESOURCE>(record.get());
    if (!processor) continue;
    auto& sharing = byOid[processor->oid];
    // An empty list means the OID is new, so it is asked for once. Were it repeated in a later
    // batch, its rows would be appended a second time to every record sharing it.
    if (sharing.empty()) oids.push_back(&processor->oid);
    sharing.push_back(processor);
  }
  const auto readRows = [&](CppSQLite3Statement& stmt) {
    for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
      const auto found = byOid.find(q.GetTextView(0));
      // A read of the whole table also gives rows of processors that were not asked for.
      if (found == byOid.end()) continue;
      // Rows are appended and nothing is cleared first, so a record that already holds its boards
      // would get them twice.
      for (BASE_PROCESSOR_RESOURCE* processor : found->second) TakeBoardRow(q, 1, *processor);
    }
  };
  constexpr char kColumns[] = "SELECT OID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE FROM BHPROCESSOR_SIGBORADS";
  // Leaves before the whole table could be read for no record at all.
  if (oids.empty()) return;
  // With wholeTable set, the query for the highest rowid is not even run.
  if (wholeTable || resdb::ScansPortTableWhole(db, "BHPROCESSOR_SIGBORADS", oids.size())) {
    auto stmt = db.CompileStatement(std::string(kColumns) + " ORDER BY rowid;");
    readRows(stmt);
    return;
  }
  // Each OID falls into exactly one batch, so ordering by rowid within a statement is enough to
  // keep every processor's boards in stored order.
  for (std::size_t first = 0; first < oids.size(); first += kProcessorsPerStatement) {
    const std::size_t count = std::min(kProcessorsPerStatement, oids.size() - first);
    // Places rounded up to a power of two, so that a few statement texts serve every batch; those left
    // unbound are NULL and match nothing.
    auto stmt = db.CompileStatement(std::string(kColumns) + " WHERE OID IN (" +
                                    resdb::Placeholders(std::bit_ceil(count)) + ") ORDER BY rowid;");
    // For 600 processors the first statement has 512 places, all bound; the second has 88 OIDs in
    // 128 places, and the last 40 stay NULL.
    for (std::size_t i = 0; i < count; ++i) stmt.Bind(static_cast<int>(i + 1), *oids[first + i]);
    readRows(stmt);
  }
}
}  // namespace

CProcessorResourceTable::CProcessorResourceTable() : CLORQDeviceResourceTable(restype::kProcessor) {}

// Columns are read by position: the statement behind query must give the processor's own values at
// 4 to 12, in the order assigned here.
void CProcessorResourceTable::ReadProcessorColumns(const CppSQLite3Query& query, BASE_PROCESSOR_RESOURCE& record) {
  resdb::ReadDeviceColumns(query, record);
  record.commversion = query.GetStringField(4);
  record.row = query.GetIntField(5);
  record.column = query.GetIntField(6);
  record.unitwidth = query.GetIntField(7);
  record.unitheight = query.GetIntField(8);
  record.beginindex = {query.GetIntField(9), query.GetIntField(10)};
  record.endindex = {query.GetIntField(11), query.GetIntField(12)};
}

// The type made here decides what can follow: AddPorts, Update and Insert accept a record only if
// it casts to PROCESSOR_RESOURCE, which a brief one is not. Boards are not read here, though both
// types hold them.
LORQ_RESOURCE_PTR CProcessorResourceTable::MakeRecord(const CppSQLite3Query& query, bool detail) const {
  std::shared_ptr<BASE_PROCESSOR_RESOURCE> processor;
  if (detail) {
    processor = std::make_shared<PROCESSOR_RESOURCE>();
  } else {
    processor = std::make_shared<BASE_PROCESSOR_RESOURCE>();
  }
  processor->type = Type();
  ReadProcessorColumns(query, *processor);
  return processor;
}

LORQ_RESOURCE_PTR CProcessorResourceTable::MakeRecordWithBoards(CppSQLite3DB& db, const CppSQLite3Query& query,
                                                                bool detail) const {
  LORQ_RESOURCE_PTR record = MakeRecord(query, detail);
  // The cast holds because MakeRecord makes either the base type or the one derived from it. This
  // runs one more statement per record, while query still stands on its row.
  ReadBoards(db, record->oid, static_cast<BASE_PROCESSOR_RESOURCE&>(*record));
  return record;
}

void CProcessorResourceTable::FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  out = MakeRecordWithBoards(db, query, true);
}

void CProcessorResourceTable::BriefRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  out = MakeRecordWithBoards(db, query, false);
}

// Gives the record without boards; ReadChildRowsOf and ReadListedChildRows append them for many
// records at once, sparing a statement per row.
void CProcessorResourceTable::ReadRowPart(CppSQLite3DB&, CppSQLite3Query& query, bool detail, LORQ_RESOURCE_PTR& out) {
  out = MakeRecord(query, detail);
}

void CProcessorResourceTable::ReadChildRowsOf(CppSQLite3DB& db, bool detail,
                                              std::span<const LORQ_RESOURCE_PTR> records) {
  CLORQDeviceResourceTable::ReadChildRowsOf(db, detail, records);
  // False leaves the choice between a whole read and batches to the table's size.
  ReadBoardsOfMany(db, records, false);
}

void CProcessorResourceTable::ReadListedChildRows(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records,
                                                  resdb::ListedChildRows& listed) {
  CLORQDeviceResourceTable::ReadListedChildRows(db, records, listed);
  // True holds only while records are all the stored processors; for a few of them the whole table
  // would be read needlessly.
  ReadBoardsOfMany(db, records, true);
}

void CProcessorResourceTable::AddPorts(resdb::PortRows& ports, bool detail, LORQ_RESOURCE& record) {
  // A brief record yields null here and gets no ports, as does a record of another type.
  auto* processor = detail ? RecordCast<PROCESSOR_RESOURCE>(&record) : nullptr;
  if (!processor) return;
  ports.InChannels(processor->oid, processor->inport);
  ports.OutChannels(processor->oid, resdb::kNormalChannels, processor->outport);
}

// Has to name the tables that AddPorts reads for the same detail, so the two change together.
unsigned CProcessorResourceTable::PortTables(bool detail) const {
  return detail ? resdb::PortRowBatch::kInputRows | resdb::PortRowBatch::kOutputRows : 0;
}

// Rowids rise in the order WriteBoards and WriteCollect insert, so each list comes back in the
// order it was written.
void CProcessorResourceTable::ReadBoards(CppSQLite3DB& db, const std::string& oid, BASE_PROCESSOR_RESOURCE& record) {
  auto stmt = db.CompileStatement(
      "SELECT IP, SLOT, CHANNEL, X, Y, BORAD_TYPE FROM BHPROCESSOR_SIGBORADS WHERE OID = ? ORDER BY rowid;");
  stmt.Bind(1, oid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) TakeBoardRow(q, 0, record);
}

// Removes the rows of all three lists, since there is no condition on the type; whoever calls this
// to replace boards must write all three again.
void CProcessorResourceTable::DeleteBoards(CppSQLite3DB& db, const std::string& oid) {
  auto stmt = db.CompileStatement("DELETE FROM BHPROCESSOR_SIGBORADS WHERE OID = ?;");
  stmt.Bind(1, oid);
  stmt.ExecDML();
}

// boardType must be one of the texts TakeBoardRow knows, or the rows are stored but never read
// back into a list.
void CProcessorResourceTable::WriteBoards(CppSQLite3DB& db, const std::string& oid, const char* boardType,
                                          const std::vector<PRO_DISPLAY_ITEM>& items) {
  if (items.empty()) return;
  // Identical entries of one list are stored once, where they first stand.
  auto stmt = db.CompileStatement(
      "INSERT OR IGNORE INTO BHPROCESSOR_SIGBORADS (OID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE) "
      "VALUES ( ?, ?, ?, ?, ?, ?, ? );");
  for (const PRO_DISPLAY_ITEM& item : items) {
    stmt.Bind(1, oid);
    stmt.Bind(2, item.ip);
    stmt.Bind(3, item.slot);
    stmt.Bind(4, item.channel);
    stmt.Bind(5, item.cube.x);
    stmt.Bind(6, item.cube.y);
    stmt.Bind(7, boardType);
    stmt.ExecDML();
  }
}

void CProcessorResourceTable::WriteCollect(CppSQLite3DB& db, const std::string& oid,
                                           const std::vector<std::string>& items) {
  if (items.empty()) return;
  // A plain INSERT: a row the table turns away fails the write, where WriteBoards would skip it.
  auto stmt = db.CompileStatement("INSERT INTO BHPROCESSOR_SIGBORADS (OID, IP, BORAD_TYPE) VALUES ( ?, ?, ? );");
  for (const std::string& ip : items) {
    stmt.Bind(1, oid);
    stmt.Bind(2, ip);
    stmt.Bind(3, kCollectSources);
    stmt.ExecDML();
  }
}

// Replaces the outputs and boards as a whole, so an empty list in the record leaves no rows of its
// kind. The deletes must come before the writes; after them they would remove the new rows, and
// without them boards dropped from the record would remain.
void CProcessorResourceTable::WriteChildren(CppSQLite3DB& db, const PROCESSOR_RESOURCE& processor) {
  resdb::WriteInChannels(db, processor.oid, processor.inport);
  resdb::DeleteOutChannels(db, processor.oid);
  resdb::WriteOutChannels(db, processor.oid, resdb::kNormalChannels, processor.outport);
  DeleteBoards(db, processor.oid);
  WriteBoards(db, processor.oid, kDisplayBoards, processor.display);
  WriteBoards(db, processor.oid, kBackupBoards, processor.displaybackup);
  WriteCollect(db, processor.oid, processor.collect);
}

RESULT_PAIR CProcessorResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  const auto processor = RecordCast<PROCESSOR_RESOURCE>(record);
  // A brief record ends here too, before anything is written. It has no port lists, so it could
  // not supply the child rows that WriteChildren replaces.
  if (!processor) return DbResult(resdb::kNotFound);
  // GROUPID is not among the columns set, so this statement does not move the processor to another
  // group.
  return UpdateDevice(
      db, processor->oid,
      "UPDATE ZEMB_PROCESSOR SET NAME = ?, MODEL = ?, CTRLSTRING = ?, COMMVERSION = ?, [ROW] = ?, [COLUMN] = ?, "
      "WIDTH = ?, HEIGHT = ?, BEGIN_X = ?, BEGIN_Y = ?, END_X = ?, END_Y = ? WHERE OID = ?;",
      [&](CppSQLite3Statement& stmt) {
        BindProcessorColumns(stmt, 1, *processor);
        stmt.Bind(13, processor->oid);
      },
      [&] { WriteChildren(db, *processor); }, groupOut);
}

RESULT_PAIR CProcessorResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                            const LORQ_RESOURCE_PTR& record) {
  const auto processor = RecordCast<PROCESSOR_RESOURCE>(record);
  if (!processor) return DbResult(resdb::kNotFound);
  return InsertDevice(
      db,
      "INSERT INTO ZEMB_PROCESSOR (OID, NAME, MODEL, CTRLSTRING, COMMVERSION, [ROW], [COLUMN], WIDTH, HEIGHT, "
      "BEGIN_X, BEGIN_Y, END_X, END_Y, GROUPID) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );",
      [&](CppSQLite3Statement& stmt) {
        // The OID stored is the record's own, and WriteChildren files the child rows under the
        // same one.
        stmt.Bind(1, processor->oid);
        BindProcessorColumns(stmt, 2, *processor);
        stmt.Bind(14, groupOid);
      },
      [&] { WriteChildren(db, *processor); });
}

RESULT_PAIR CProcessorResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                            std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) {
  if (!record) return DbResult(resdb::kNotFound);
  LORQ_RESOURCE_LIST stored;
  // The full records have to be read before the delete, as their rows are gone afterwards; without
  // removedOut this reading is spared.
  if (removedOut) {
    LORQ_RESOURCE_LIST keys{record};
    ListByOids(db, true, keys, stored);
  }
  const RESULT_PAIR result = DeleteWithChildRows(db, record->oid, groupOut, [&](const std::string& oid) {
    DeletePorts(db, oid);
    DeleteBoards(db, oid);
  });
  // Appended to what the caller's list already holds, and only when the delete succeeded, so a
  // failed one reports nothing as removed.
  if (removedOut && result.Succeeded()) removedOut->insert(removedOut->end(), stored.begin(), stored.end());
  return result;
}
