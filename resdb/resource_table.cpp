/*
 * Reads and writes the rows of one SQLite resource table; derived classes supply the brief SELECT,
 * the row readers and the child rows. A listing collects its conditions in a Filter, CompileSelect
 * joins and binds them, and ReadRows turns the rows into shared records, which RunNaturalListing
 * puts in natural name order. The Among listings first try to answer from records already read and
 * fall back to the plain listing. Writes with rows to change go through RunWrite, which commits
 * only on kOk. A Filter's texts must be pushed in the order of their placeholders, because binding
 * goes by position alone.
 */
#include "resdb/resource_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/debug_output.h"
#include "platform/text.h"
#include "resdb/constraint_error.h"
#include "resdb/db_result.h"
#include "resdb/key_set.h"
#include "resdb/name_order.h"
#include "resdb/read_snapshot.h"
#include "resdb/sql_text.h"
#include "resdb/sqlite_savepoint.h"
#include "resdb/text_prefix.h"
#include "resdb/user_right_table.h"

namespace {
using resdb::DbResult;

// The leading space matters: the text is appended straight after the last condition or the table
// name. StrCmpLogical is not a built-in SQLite collation, so it must be registered on the
// connection before a statement naming it compiles.
constexpr char kOrderByName[] = " ORDER BY NAME COLLATE StrCmpLogical";
// Keys per statement of the key and pattern listings: far below SQLite's parameter limit and, for the OR
// chain of patterns, below its expression-depth limit of 1000.
constexpr std::size_t kKeysPerStatement = 500;
// A Search with 450 patterns therefore runs three statements, of 200, 200 and 50 patterns.
constexpr std::size_t kPatternsPerStatement = 200;

// Carries a SQLite error out of a child write under another type, so that RunWrite's handler for
// CppSQLite3Exception does not see it and the caller gets kFailed instead of a constraint result
// meant for the resource row itself.
struct ChildRowFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A listing that found a name the program's natural order does not place (a number): SQLite sorts it.
struct NameNotOrdered {};

void ReportFailure(const char* where, const std::exception& e) {
  platform::DebugOutput(std::string(where) + ": " + e.what());
}

// A read that another connection kept out (the store busy or locked past the wait) says so, so that the
// caller can tell it from a damaged store and ask again.
RESULT_PAIR ReadFailure(const char* where, const std::exception& e) {
  ReportFailure(where, e);
  if (const auto* sqlite = dynamic_cast<const CppSQLite3Exception*>(&e)) {
    // SQLite's extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY. Without the mask such a code would be returned as kFailed.
    const int primary = sqlite->Code() & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return DbResult(resdb::kBusy);
  }
  return DbResult(resdb::kFailed);
}

// The position of the row's group column, or -1 when the listing has none.
int GroupColumnOf(const CppSQLite3Query& query) {
  // The name is compared without case because SELECT * reports the column as the table's schema
  // spells it. The brief SELECT of OID and NAME has no such column and gives -1.
  for (int i = 0; i < query.NumFields(); ++i) {
    if (platform::EqualsNoCase(query.FieldName(i), "GROUPID")) return i;
  }
  return -1;
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  // For a text of nothing but spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // result is empty as it should be.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Where the row's group column puts it, as "GROUPID = <root> OR GROUPID = '' OR GROUPID IS NULL" finds it
// under any collation a column may be declared with (BINARY, NOCASE, RTRIM): not told where only the
// collation could tell. A number or a blob equals no text.
LORQ_RESOURCE::ListedPlace PlaceOfRow(const CppSQLite3Query& query, int column, std::string_view root) {
  using Place = LORQ_RESOURCE::ListedPlace;
  std::string_view group;
  // The storage class and the text are taken in one call. A reader that had the column converted
  // first could make a number look like text, and the row would then be compared with the root
  // group.
  switch (query.FieldDataType(column, group)) {
    case SQLITE_NULL: return Place::kRootGroup;
    case SQLITE_TEXT: {
      if (!group.data()) return Place::kNotTold;  // SQLite had no memory for the text
      if (group.empty() || group == root) return Place::kRootGroup;
      const std::string_view trimmed = WithoutTrailingSpaces(group);
      // With the root "R1", a group "R1" has already been placed in the root group; "r1 " trims to
      // "r1" and matches without case, so only the column's collation could decide and the answer
      // is kNotTold; "R2" is kOtherGroup. A group of spaces alone is kNotTold too, since RTRIM
      // would equal it with ''.
      const bool alike = trimmed.empty() || platform::EqualsNoCase(trimmed, WithoutTrailingSpaces(root));
      return alike ? Place::kNotTold : Place::kOtherGroup;
    }
    default: return Place::kOtherGroup;
  }
}
}  // namespace

// Root group and table name are both looked up from the type code. The other constructor takes
// them as given, for a table whose names are not to come from that lookup.
CLORQResourceTable::CLORQResourceTable(std::int32_t type)
    : type_(type), rootGroupOid_(GetTypeRootIdName(type)), tableName_(ResTypeToName(type)) {}

CLORQResourceTable::CLORQResourceTable(std::int32_t type, std::string rootGroupOid, std::string tableName)
    : type_(type), rootGroupOid_(std::move(rootGroupOid)), tableName_(std::move(tableName)) {}

CLORQResourceTable::~CLORQResourceTable() = default;

bool CLORQResourceTable::IsAdmin(const std::string& userOid) { return platform::EqualsNoCase(userOid, kAdminOid); }

// Tells ListByKeys how names match. A table whose NAME column compares without case has to
// override this: otherwise a row "CAM1" found for the asked name "Cam1" would be listed, yet the
// asked record would stay in inOut as if it were missing.
bool CLORQResourceTable::NamesIgnoreCase() const { return false; }

// OID and NAME stand first because ReadOidAndName reads them by position. An override may add
// columns behind them, but no WHERE, since CompileSelect appends its own, and it must keep a
// column called NAME for RunNaturalListing to find.
void CLORQResourceTable::BriefSelect(std::string& out) const { out = "SELECT OID, NAME FROM " + tableName_; }

std::string CLORQResourceTable::Prefix(bool detail) const {
  if (detail) return "SELECT * FROM " + tableName_;
  std::string prefix;
  BriefSelect(prefix);
  return prefix;
}

void CLORQResourceTable::ReadOidAndName(const CppSQLite3Query& query, LORQ_RESOURCE& record) {
  record.oid = query.GetStringField(0);
  record.name = query.GetStringField(1);
}

// Leaves the record null, which ReadRows takes as "no full record": a type that does not override
// this lists nothing when detail is asked, and FindFirst finds nothing in it.
void CLORQResourceTable::ReadRecord(CppSQLite3DB&, CppSQLite3Query&, LORQ_RESOURCE_PTR&) {}

void CLORQResourceTable::ReadBrief(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto record = std::make_shared<LORQ_RESOURCE>();
  record->type = type_;
  ReadOidAndName(query, *record);
  out = std::move(record);
}

// Reads the columns of the current row only. Child rows kept in other tables follow through
// ReadChildRowsOf, for a batch of records at a time.
void CLORQResourceTable::ReadRowPart(CppSQLite3DB& db, CppSQLite3Query& query, bool detail, LORQ_RESOURCE_PTR& out) {
  if (detail) {
    ReadRecord(db, query, out);
  } else {
    ReadBrief(db, query, out);
  }
}

// An override must accept an empty span: ReadRows makes a last call after its loop even when the
// previous batch ended exactly on the last row.
void CLORQResourceTable::ReadChildRowsOf(CppSQLite3DB&, bool, std::span<const LORQ_RESOURCE_PTR>) {}

std::size_t CLORQResourceTable::ChildRowBatch() const { return 1; }

RESULT_PAIR CLORQResourceTable::ReadRows(CppSQLite3Query& query, CppSQLite3DB& db, bool detail,
                                         LORQ_RESOURCE_LIST& out) {
  return ReadRows(query, db, detail, out, nullptr);
}

// Appends a record for each row and has child rows read once a batch is full. With a batch of 3
// and 7 rows, ReadChildRowsOf gets 3, 3 and 1 records. Under kLeft the batch size is the largest
// size_t, so no batch ever fills and the child rows are left to the caller.
RESULT_PAIR CLORQResourceTable::ReadRows(CppSQLite3Query& query, CppSQLite3DB& db, bool detail,
                                         LORQ_RESOURCE_LIST& out, NameKeys* names, ChildRowReading childRows,
                                         RowPlaces places) {
  const std::size_t batch =
      childRows == ChildRowReading::kRead ? ChildRowBatch() : std::numeric_limits<std::size_t>::max();
  // Child rows read after the listing's last row still belong to its snapshot.
  const resdb::ReadSnapshot snapshot(db, batch > 1);
  std::size_t whole = out.size();  // out[0, whole) are read with their child rows
  const auto readChildRows = [&] {
    if (childRows == ChildRowReading::kRead) {
      ReadChildRowsOf(db, detail, std::span<const LORQ_RESOURCE_PTR>(out).subspan(whole));
    }
    // Advanced only after ReadChildRowsOf has returned. If that call throws, the records of its
    // batch still count as incomplete and are dropped below.
    whole = out.size();
  };
  // Without a root group there is nothing to compare with, and without a GROUPID column nothing to
  // read; in both cases, and when places are not asked for, the records are marked kNotTold.
  const int groupColumn = places == RowPlaces::kNoted && !rootGroupOid_.empty() ? GroupColumnOf(query) : -1;
  // NameNotOrdered does not derive from std::exception, so it passes the handler below and reaches
  // RunNaturalListing, which starts the listing again with SQLite sorting.
  try {
    for (; !query.Eof(); query.NextRow()) {
      // The name's storage class is taken before the row's reader has the column converted to text.
      if (names && !names->keys.Add(query, names->column)) throw NameNotOrdered();
      // And the group's before the row's reader might convert it.
      const auto place = groupColumn < 0 ? LORQ_RESOURCE::ListedPlace::kNotTold
                                         : PlaceOfRow(query, groupColumn, rootGroupOid_);
      LORQ_RESOURCE_PTR record;
      ReadRowPart(db, query, detail, record);
      if (!record) {  // a type without full records lists nothing in full
        // The key was added before the record was read. Taking it back for a skipped row keeps the
        // keys and the appended records in step, which the later sort by position relies on.
        if (names) names->keys.Truncate(names->keys.Size() - 1);
        continue;
      }
      record->listedPlace = place;
      out.push_back(std::move(record));
      if (out.size() - whole >= batch) readChildRows();
    }
    readChildRows();
  } catch (const std::exception& e) {
    // Cuts back to the records whose child rows are in. With a batch of 3 and an error on the
    // sixth row, the first three stay and the fourth and fifth go. Under kLeft the mark has not
    // moved, so the whole listing is dropped.
    out.resize(whole);
    return ReadFailure("reading rows", e);
  }
  return DbResult(resdb::kOk);
}

// ---- rights ----

bool CLORQResourceTable::IsUnrestricted(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid) {
  // Rights are kept for these five tables only; rows of other tables are open to every user. For
  // the five, the administrator passes next, and only then are the user's own options read.
  const bool isGroup = platform::EqualsNoCase(tableName_, "ZEMB_GROUP");
  const bool isSignal = platform::EqualsNoCase(tableName_, "ZEMB_SIGNAL");
  const bool isScene = platform::EqualsNoCase(tableName_, "ZEMB_SCENE");
  const bool isScheme = platform::EqualsNoCase(tableName_, "ZEMB_SCHEME");
  const bool isMDevice = platform::EqualsNoCase(tableName_, "ZEMB_MDEVICE");
  if (!(isGroup || isSignal || isScene || isScheme || isMDevice)) return true;
  if (IsAdmin(userOid)) return true;

  auto user = db.CompileStatement(
      "SELECT SIGNALOPTION, MODEOPTION, PLANOPTION, MDEVICEOPTION FROM ZEMB_CLIENT WHERE OID = ?;");
  user.Bind(1, userOid);
  auto row = user.ExecQuery();
  if (row.Eof()) return false;  // an unknown user sees only what was granted to him: nothing
  const int signalOption = row.GetIntField(0);
  const int modeOption = row.GetIntField(1);
  const int planOption = row.GetIntField(2);
  const int mdeviceOption = row.GetIntField(3);

  std::int32_t leaf = 0;
  // The leaf tells which kind of resource a group holds. It stays 0 when no group is given or the
  // group is not in the table.
  if (!groupOid.empty()) {
    auto group = db.CompileStatement("SELECT LEAF FROM ZEMB_GROUP WHERE OID = ?;");
    group.Bind(1, groupOid);
    auto leafRow = group.ExecQuery();
    if (!leafRow.Eof()) leaf = ResTypeFromName(leafRow.GetTextView(0));
  }
  // An option of 0 opens its kind. A resource table looks at its own option alone; the group table
  // accepts an open option of the four kinds, narrowed to the group's leaf when a group is given.
  // With signalOption 1 and modeOption 0, ZEMB_SIGNAL is restricted, while ZEMB_GROUP asked
  // without a group is not.
  const auto kindOpen = [&](int option, bool isTable, std::int32_t kind) {
    return option == 0 && (isTable || (isGroup && (groupOid.empty() || leaf == kind)));
  };
  return kindOpen(signalOption, isSignal, restype::kSignal) || kindOpen(modeOption, isScene, restype::kScene) ||
         kindOpen(planOption, isScheme, restype::kScheme) ||
         kindOpen(mdeviceOption, isMDevice, restype::kMDevice);
}

void CLORQResourceTable::AddRightsCondition(Filter& filter, const std::string& userOid) const {
  if (platform::EqualsNoCase(tableName_, "ZEMB_GROUP")) {
    // Groups are granted both ways; one condition keeps each group once and a page within its limit.
    filter.conditions.push_back(
        "(OID IN (SELECT RESOURCEID FROM CLIENT_OPERABLE_RES WHERE USERID = ?) OR "
        "OID IN (SELECT GROUPID FROM CLIENT_OPERABLE_GROUP WHERE USERID = ?))");
    // Pushed twice because the condition has two placeholders; a single text would shift those of
    // the conditions that follow.
    filter.texts.push_back(userOid);
    filter.texts.push_back(userOid);
  } else {
    filter.conditions.push_back("OID IN (SELECT RESOURCEID FROM CLIENT_OPERABLE_RES WHERE USERID = ?)");
    filter.texts.push_back(userOid);
  }
}

void CLORQResourceTable::AddGroupCondition(Filter& filter, const std::string& groupOid, bool takesUngrouped) {
  // The parentheses are needed because conditions are joined with AND, which binds tighter than
  // OR. Without them an ungrouped row would pass even where the rights condition before it refuses
  // the row.
  filter.conditions.push_back(takesUngrouped ? "(GROUPID = ? OR GROUPID = '' OR GROUPID IS NULL)" : "GROUPID = ?");
  filter.texts.push_back(groupOid);
}

// Gives up to limit names on one side of the anchor, the anchor's own name left out by the strict
// comparison. The filter is taken by value, since the anchor's condition is added to it here.
RESULT_PAIR CLORQResourceTable::RunPage(CppSQLite3DB& db, bool detail, Filter filter, const std::string& anchorName,
                                        bool before, int limit, LORQ_RESOURCE_LIST& out) {
  filter.conditions.push_back(before ? "NAME COLLATE StrCmpLogical < ?" : "NAME COLLATE StrCmpLogical > ?");
  filter.texts.push_back(anchorName);
  // Before the anchor: the names just below it, nearest first, then turned into natural order.
  const std::size_t start = out.size();
  const RESULT_PAIR result = RunListing(
      db, detail, filter, before ? " ORDER BY NAME COLLATE StrCmpLogical DESC LIMIT ?" : std::string(kOrderByName) + " LIMIT ?",
      limit, out);
  // With names 1 to 10, anchor 7 and limit 3, the descending statement gives 6, 5, 4, which
  // becomes 4, 5, 6. Only the part from start on is turned, so records already in out keep their
  // places. Sorting upwards instead would have picked 1, 2, 3.
  if (before) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
  return result;
}

void CLORQResourceTable::AddGroupGrantCondition(Filter& filter, const std::string& userOid) {
  filter.conditions.push_back("OID IN (SELECT GROUPID FROM CLIENT_OPERABLE_GROUP WHERE USERID = ?)");
  filter.texts.push_back(userOid);
}

CppSQLite3Statement CLORQResourceTable::CompileListing(CppSQLite3DB& db, bool detail, const Filter& filter,
                                                       const std::string& tail, int limit) const {
  return CompileSelect(db, Prefix(detail), filter, tail, limit);
}

// Conditions are joined with AND in the order they were added, and the texts are bound from index
// 1 on in the order of filter.texts. The two lists have to grow together: a condition with two
// placeholders needs its two texts pushed before the next condition's.
CppSQLite3Statement CLORQResourceTable::CompileSelect(CppSQLite3DB& db, std::string sql, const Filter& filter,
                                                      const std::string& tail, int limit) {
  for (std::size_t i = 0; i < filter.conditions.size(); ++i) sql += (i ? " AND " : " WHERE ") + filter.conditions[i];
  sql += tail;
  auto stmt = db.CompileStatement(sql);
  int index = 1;
  for (const auto& text : filter.texts) stmt.Bind(index++, text);
  // The limit takes the index after the last text, so its placeholder must be the last in the
  // tail. With two texts and a limit of 20 the bindings are 1, 2 and 3 = 20. A negative limit
  // binds nothing and goes with a tail that has no LIMIT.
  if (limit >= 0) stmt.Bind(index, limit);
  return stmt;
}

// Errors in compiling or starting the statement leave here as exceptions, for the calling listing
// to turn into a result; errors while rows are read come back from ReadRows as a result.
RESULT_PAIR CLORQResourceTable::RunListing(CppSQLite3DB& db, bool detail, const Filter& filter,
                                           const std::string& tail, int limit, LORQ_RESOURCE_LIST& out,
                                           ChildRowReading childRows, RowPlaces places) {
  auto stmt = CompileListing(db, detail, filter, tail, limit);
  auto query = stmt.ExecQuery();
  return ReadRows(query, db, detail, out, nullptr, childRows, places);
}

// The rows in the statement's own order, then put in natural order by keys made once per row.
RESULT_PAIR CLORQResourceTable::RunNaturalListing(CppSQLite3DB& db, bool detail, const Filter& filter,
                                                  LORQ_RESOURCE_LIST& out, ChildRowReading childRows,
                                                  RowPlaces places) {
  // When names are not to be sorted in the program for this connection, SQLite sorts by the
  // collation instead, and the caller gets its records by the same parameters.
  if (!resdb::NamesSortInProgram(db)) {
    return RunListing(db, detail, filter, kOrderByName, -1, out, childRows, places);
  }
  const std::size_t start = out.size();
  NameKeys names;
  RESULT_PAIR result = DbResult(resdb::kOk);
  try {
    auto stmt = CompileListing(db, detail, filter, ";", -1);
    auto query = stmt.ExecQuery();
    names.column = query.FieldIndex("NAME");
    result = ReadRows(query, db, detail, out, &names, childRows, places);
  } catch (const NameNotOrdered&) {
    // Rows read before the unplaceable name are already in out. They must go first, or the second
    // run would list them twice.
    out.resize(start);
    return RunListing(db, detail, filter, kOrderByName, -1, out, childRows, places);
  }
  names.keys.Truncate(out.size() - start);  // a failure keeps only the records read whole
  // The records' names are their rows' name columns.
  const auto nameAt = [&](std::size_t position) { return std::string_view(out[start + position]->name); };
  // Rows that already came in natural order need no second list and no moves.
  if (names.keys.InOrder(nameAt)) return result;
  // The order holds positions counted from start: for "Cam10", "Cam2" it is {1, 0}. The records
  // are moved into a list of their own first, because moving them within out would overwrite some
  // not yet taken. Keys and records must be equal in number here, which the truncation above
  // ensures after a failed read.
  const std::vector<std::size_t> order = names.keys.Order(nameAt);
  LORQ_RESOURCE_LIST sorted;
  sorted.reserve(order.size());
  for (const std::size_t i : order) sorted.push_back(std::move(out[start + i]));
  std::move(sorted.begin(), sorted.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
  return result;
}

// ---- listings ----

RESULT_PAIR CLORQResourceTable::ListAll(CppSQLite3DB& db, const std::string& userOid, bool detail,
                                        LORQ_RESOURCE_LIST& out) {
  try {
    return RunNaturalListing(db, detail, RightsFilter(db, userOid, {}), out);
  } catch (const std::exception& e) {
    return ReadFailure("ListAll", e);
  }
}

CLORQResourceTable::Filter CLORQResourceTable::RightsFilter(CppSQLite3DB& db, const std::string& userOid,
                                                            const std::string& groupOid) {
  Filter filter;
  // An empty filter means that the user sees every row. ListByGroupAmong and TakeListed read it
  // that way, so a condition that is not about rights must be added after that question has been
  // asked.
  if (!IsUnrestricted(db, userOid, groupOid)) AddRightsCondition(filter, userOid);
  return filter;
}

CLORQResourceTable::Filter CLORQResourceTable::GroupFilter(CppSQLite3DB& db, const std::string& userOid,
                                                           const std::string& groupOid) {
  Filter filter = RightsFilter(db, userOid, groupOid);
  AddGroupCondition(filter, groupOid, TakesUngrouped(groupOid));
  return filter;
}

// An empty group and the root group both stand for the rows that name no group, so a resource
// whose GROUPID is '' or NULL shows up under the root instead of nowhere.
bool CLORQResourceTable::TakesUngrouped(const std::string& groupOid) const {
  return groupOid.empty() || platform::EqualsNoCase(groupOid, rootGroupOid_);
}

RESULT_PAIR CLORQResourceTable::ListByGroup(CppSQLite3DB& db, const std::string& userOid,
                                            const std::string& groupOid, bool detail, LORQ_RESOURCE_LIST& out) {
  try {
    return RunNaturalListing(db, detail, GroupFilter(db, userOid, groupOid), out);
  } catch (const std::exception& e) {
    return ReadFailure("ListByGroup", e);
  }
}

// Answers a filter out of records already read: the store names only the OIDs that pass, and the
// records are shared, not read again. False means that the listing cannot be relied on for this,
// and out is then as long as before, so the caller can run the plain listing into it.
bool CLORQResourceTable::TakeListed(CppSQLite3DB& db, const Filter& filter, std::span<const LORQ_RESOURCE_PTR> listed,
                                    LORQ_RESOURCE_LIST& out) {
  if (listed.empty()) return false;
  if (filter.conditions.empty()) return TakeWholeListing(db, listed, out);
  std::vector<std::string> oids;
  auto stmt = CompileSelect(db, "SELECT OID FROM " + tableName_, filter, ";", -1);
  for (auto query = stmt.ExecQuery(); !query.Eof(); query.NextRow()) oids.emplace_back(query.GetTextView(0));
  // OIDs match without case, as the store matches them; the listing's order is the natural order.
  resdb::KeySet passed = resdb::MakeKeySet(true, oids.size());
  // Filled only once oids has stopped growing: the set views the strings, and a growing vector
  // would move them away from under it.
  for (const std::string& oid : oids) passed.insert(oid);
  if (passed.size() != oids.size()) return false;  // an OID twice: the store's rows are the answer
  const std::size_t start = out.size();
  resdb::KeySet taken = resdb::MakeKeySet(true, oids.size());
  for (const LORQ_RESOURCE_PTR& record : listed) {
    if (!record || passed.count(record->oid) == 0) continue;
    if (!taken.insert(record->oid).second) {  // a row listed twice
      out.resize(start);
      return false;
    }
    out.push_back(record);
  }
  // As both sets hold distinct OIDs and taken holds only passed ones, equal sizes mean equal sets.
  // If the store passes A, B and C but the listing has only A and B, 2 is not 3 and the shared
  // records are taken back out.
  if (taken.size() == passed.size()) return true;
  // A row the listing did not give: the store's rows are the answer.
  out.resize(start);
  return false;
}

// Holds only for records that came from rows still in this table, as the count compares numbers
// and not OIDs. A null record or an OID met twice, in whatever case, answers false. An empty
// listing of an empty table answers true.
bool CLORQResourceTable::HoldsEveryRow(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> listed) {
  // Records of rows of the table, each OID once and as many as the table has rows, are every row: a count
  // tells it without reading a row again.
  resdb::KeySet oids = resdb::MakeKeySet(true, listed.size());
  for (const LORQ_RESOURCE_PTR& record : listed) {
    if (!record || !oids.insert(record->oid).second) return false;
  }
  auto count = db.CompileStatement("SELECT count(*) FROM " + tableName_ + ";");
  return count.ExecQuery().GetInt64Field(0) == static_cast<std::int64_t>(listed.size());
}

bool CLORQResourceTable::TakeWholeListing(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> listed,
                                          LORQ_RESOURCE_LIST& out) {
  if (!HoldsEveryRow(db, listed)) return false;
  out.insert(out.end(), listed.begin(), listed.end());
  return true;
}

bool CLORQResourceTable::TakeRootListing(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> listed,
                                         LORQ_RESOURCE_LIST& out) {
  using Place = LORQ_RESOURCE::ListedPlace;
  // Checked for the whole listing before anything is appended, so a refusal leaves out untouched.
  // One record marked kNotTold is enough to refuse, as it might belong to the root group under the
  // column's collation.
  const bool told = std::all_of(listed.begin(), listed.end(), [](const LORQ_RESOURCE_PTR& record) {
    return record && record->listedPlace != Place::kNotTold;
  });
  if (!told || !HoldsEveryRow(db, listed)) return false;
  for (const LORQ_RESOURCE_PTR& record : listed) {
    if (record->listedPlace == Place::kRootGroup) out.push_back(record);
  }
  return true;
}

RESULT_PAIR CLORQResourceTable::ListByGroupAmong(CppSQLite3DB& db, const std::string& userOid,
                                                 const std::string& groupOid,
                                                 std::span<const LORQ_RESOURCE_PTR> listed, LORQ_RESOURCE_LIST& out) {
  // The shared records come back as they were listed, whatever detail they were read with; the
  // fallback reads brief ones. The root group is asked first, while the filter still holds rights
  // alone, and in its exact spelling, because the places were noted against rootGroupOid_. Another
  // spelling goes on to the query by OID.
  try {
    Filter filter = RightsFilter(db, userOid, groupOid);
    // The root group as everyone sees it: the listing noted which rows lie in it.
    if (filter.conditions.empty() && groupOid == rootGroupOid_ && TakeRootListing(db, listed, out)) {
      return DbResult(resdb::kOk);
    }
    AddGroupCondition(filter, groupOid, TakesUngrouped(groupOid));
    if (TakeListed(db, filter, listed, out)) return DbResult(resdb::kOk);
  } catch (const std::exception&) {
    // The plain listing asks the rights again and tells of a failure.
  }
  return ListByGroup(db, userOid, groupOid, false, out);
}

RESULT_PAIR CLORQResourceTable::ListAllAmong(CppSQLite3DB& db, const std::string& userOid, bool detail,
                                             std::span<const LORQ_RESOURCE_PTR> listed, LORQ_RESOURCE_LIST& out) {
  try {
    // The detail flag matters only to the fallback; records taken from the listing are handed on
    // as they are.
    if (TakeListed(db, RightsFilter(db, userOid, {}), listed, out)) return DbResult(resdb::kOk);
  } catch (const std::exception&) {
    // The plain listing asks the rights again and tells of a failure.
  }
  return ListAll(db, userOid, detail, out);
}

RESULT_PAIR CLORQResourceTable::ListPage(CppSQLite3DB& db, const std::string& userOid,
                                         const std::string& anchorName, bool before, int limit, bool detail,
                                         LORQ_RESOURCE_LIST& out) {
  // A limit of 0 has no rows to give, and a negative one would tell CompileSelect to bind nothing,
  // leaving the LIMIT placeholder of RunPage without a value.
  if (limit <= 0) return DbResult(resdb::kOk);
  try {
    return RunPage(db, detail, RightsFilter(db, userOid, {}), anchorName, before, limit, out);
  } catch (const std::exception& e) {
    return ReadFailure("ListPage", e);
  }
}

// Flags of 5 set the bits 0x1 and 0x4 and give OUTPUT IN with two placeholders for APP and
// IPVIDEO. With none of the three bits set there is no condition, so the listing holds every row;
// a type other than kSignal ignores the flags.
CLORQResourceTable::Filter CLORQResourceTable::OutputFilter(int outputFlags) const {
  Filter filter;
  if (type_ != restype::kSignal) return filter;
  std::vector<std::string> outputs;
  if (outputFlags & 0x1) outputs.push_back("APP");
  if (outputFlags & 0x2) outputs.push_back("QUNDA");
  if (outputFlags & 0x4) outputs.push_back("IPVIDEO");
  if (!outputs.empty()) {
    filter.conditions.push_back("OUTPUT IN (" + resdb::Placeholders(outputs.size()) + ")");
    filter.texts = std::move(outputs);
  }
  return filter;
}

RESULT_PAIR CLORQResourceTable::ListByOutput(CppSQLite3DB& db, int outputFlags, LORQ_RESOURCE_LIST& out) {
  try {
    return RunNaturalListing(db, true, OutputFilter(outputFlags), out);
  } catch (const std::exception& e) {
    return ReadFailure("ListByOutput", e);
  }
}

// Like ListByOutput, but the child rows stay unread and each record notes its place, which lets
// ListByGroupAmong answer for the root group later. ReadListedChildRows can fill in the child rows
// afterwards.
RESULT_PAIR CLORQResourceTable::ListRowsByOutput(CppSQLite3DB& db, int outputFlags, LORQ_RESOURCE_LIST& out) {
  try {
    return RunNaturalListing(db, true, OutputFilter(outputFlags), out, ChildRowReading::kLeft, RowPlaces::kNoted);
  } catch (const std::exception& e) {
    return ReadFailure("ListRowsByOutput", e);
  }
}

void CLORQResourceTable::AskListedChildRows(std::span<const LORQ_RESOURCE_PTR>, resdb::ListedChildRows&) {}

void CLORQResourceTable::ReadListedChildRows(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records,
                                             resdb::ListedChildRows&) {
  // At least 1, because a batch of 0 would never move first forward and the loop would not end.
  // Ten records and a batch of 4 give spans of 4, 4 and 2.
  const std::size_t batch = std::max<std::size_t>(1, ChildRowBatch());
  for (std::size_t first = 0; first < records.size(); first += batch) {
    ReadChildRowsOf(db, true, records.subspan(first, std::min(batch, records.size() - first)));
  }
}

RESULT_PAIR CLORQResourceTable::ListByNames(CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& inOut,
                                            LORQ_RESOURCE_LIST& out) {
  return ListByKeys(db, detail, false, inOut, out);
}

RESULT_PAIR CLORQResourceTable::ListByOids(CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& inOut,
                                           LORQ_RESOURCE_LIST& out) {
  return ListByKeys(db, detail, true, inOut, out);
}

// The records in inOut serve as questions: their OIDs or names are looked up, the rows found are
// appended to out, and inOut keeps the records that were not found, along with null entries. Rows
// come in no set order, since the statement has no ORDER BY.
RESULT_PAIR CLORQResourceTable::ListByKeys(CppSQLite3DB& db, bool detail, bool byOid, LORQ_RESOURCE_LIST& inOut,
                                           LORQ_RESOURCE_LIST& out) {
  const bool ignoreCase = byOid || NamesIgnoreCase();
  const auto keyOf = [byOid](const LORQ_RESOURCE_PTR& r) -> const std::string& { return byOid ? r->oid : r->name; };
  // The sets view the keys of the records in inOut and out, which stay put until the end.
  resdb::KeySet asked = resdb::MakeKeySet(ignoreCase, inOut.size());
  std::vector<const std::string*> keys;
  keys.reserve(inOut.size());
  for (const auto& record : inOut) {
    // A key asked twice is looked up once, yet both records leave inOut when it is found, as the
    // removal at the end goes by key.
    if (record && asked.insert(keyOf(record)).second) keys.push_back(&keyOf(record));
  }
  resdb::KeySet found = resdb::MakeKeySet(ignoreCase, keys.size());
  const std::size_t firstFound = out.size();
  RESULT_PAIR result = DbResult(resdb::kOk);
  try {
    // With 1200 distinct keys this runs statements of 500, 500 and 200. A failed statement ends
    // the loop, since the ones after it would add to an answer already incomplete.
    for (std::size_t first = 0; first < keys.size(); first += kKeysPerStatement) {
      const std::size_t count = std::min(kKeysPerStatement, keys.size() - first);
      Filter filter;
      // One key, the common single read, as an equality: SQLite then knows no second row can follow.
      filter.conditions.push_back(std::string(byOid ? "OID" : "NAME") +
                                  (count == 1 ? " = ?" : " IN (" + resdb::Placeholders(count) + ")"));
      filter.texts.reserve(count);
      for (std::size_t i = first; i < first + count; ++i) filter.texts.push_back(*keys[i]);
      result = RunListing(db, detail, filter, ";", -1, out);
      if (result.Failed()) break;
    }
  } catch (const std::exception& e) {
    result = ReadFailure("ListByKeys", e);
  }
  // Done after a failure as well: records read before it are in out, so their questions are
  // answered and leave inOut, while the rest remain to be asked again.
  for (std::size_t i = firstFound; i < out.size(); ++i) found.insert(keyOf(out[i]));
  std::erase_if(inOut, [&](const LORQ_RESOURCE_PTR& r) { return r && found.contains(keyOf(r)); });
  return result;
}

// Lists the resources whose names match one of the patterns. Each statement's rows are in natural
// order among themselves, and the batches follow one another in the order of the patterns, so
// beyond 200 patterns the whole is not sorted. No patterns give kOk and no rows.
RESULT_PAIR CLORQResourceTable::Search(CppSQLite3DB& db, const std::string& userOid, int mode, bool detail,
                                       const std::vector<std::string>& patterns, LORQ_RESOURCE_LIST& out) {
  try {
    const bool restricted = !IsUnrestricted(db, userOid, {});
    // One row can match patterns of two batches; the lower-cased OID keeps it to its first
    // appearance.
    std::unordered_set<std::string> seen;
    for (std::size_t first = 0; first < patterns.size(); first += kPatternsPerStatement) {
      const std::size_t count = std::min(kPatternsPerStatement, patterns.size() - first);
      Filter filter;
      // The rights come first so that the user's texts stand before the patterns, as their
      // placeholders do.
      if (restricted) AddRightsCondition(filter, userOid);
      std::string any = "(";
      for (std::size_t i = 0; i < count; ++i) {
        any += i ? " OR NAME LIKE ? ESCAPE '\\'" : "NAME LIKE ? ESCAPE '\\'";
        const std::string literal = resdb::EscapeLike(patterns[first + i]);
        // For the pattern cam, mode 2 binds cam% (starts with), mode 3 %cam% (contains), mode 4
        // %cam (ends with) and any other mode cam alone. The wildcards are added after escaping,
        // so those within the pattern itself stay literal.
        filter.texts.push_back(mode == 2 ? literal + "%" : mode == 3 ? "%" + literal + "%" : mode == 4 ? "%" + literal : literal);
      }
      filter.conditions.push_back(any + ")");
      LORQ_RESOURCE_LIST batch;
      const RESULT_PAIR result = RunNaturalListing(db, detail, filter, batch);
      for (auto& record : batch) {
        if (seen.insert(platform::ToLowerAscii(record->oid)).second) out.push_back(std::move(record));
      }
      if (result.Failed()) return result;
    }
    return DbResult(resdb::kOk);
  } catch (const std::exception& e) {
    return ReadFailure("Search", e);
  }
}

// Goes through the full records in the store's order until the predicate accepts one.
// ReadChildRowsOf is not called, so the predicate can rely only on what ReadRecord fills in. A
// read error is reported and answers false, the same as no match.
bool CLORQResourceTable::FindFirst(CppSQLite3DB& db, const FindPredicate& predicate, LORQ_RESOURCE_PTR& found) {
  found.reset();
  try {
    auto query = db.ExecQuery("SELECT * FROM " + tableName_);
    for (; query.HasStatement() && !query.Eof(); query.NextRow()) {
      LORQ_RESOURCE_PTR candidate;
      ReadRecord(db, query, candidate);
      if (candidate && predicate(candidate)) {
        found = std::move(candidate);
        return true;
      }
    }
  } catch (const std::exception& e) {
    ReportFailure("FindFirst", e);
  }
  return false;
}

// Returns 0 for a group that is not there and also after a failed read, so callers cannot tell the
// two apart.
std::int32_t CLORQResourceTable::GetGroupLeaf(CppSQLite3DB& db, const std::string& groupOid) {
  try {
    auto stmt = db.CompileStatement("SELECT LEAF FROM ZEMB_GROUP WHERE OID = ?;");
    stmt.Bind(1, groupOid);
    auto row = stmt.ExecQuery();
    return row.Eof() ? 0 : ResTypeFromName(row.GetTextView(0));
  } catch (const std::exception& e) {
    ReportFailure("GetGroupLeaf", e);
    return 0;
  }
}

void CLORQResourceTable::GetGroupId(CppSQLite3DB& db, const std::string& oid, std::string& groupOut) {
  try {
    auto stmt = db.CompileStatement("SELECT GROUPID FROM " + tableName_ + " WHERE OID = ?;");
    stmt.Bind(1, oid);
    auto row = stmt.ExecQuery();
    // A missing row or a NULL group counts as the root group, while an empty text is passed on as
    // it is. After a SQLite error groupOut keeps what the caller had in it.
    groupOut = row.Eof() || row.FieldIsNull(0) ? rootGroupOid_ : row.GetStringField(0);
  } catch (const CppSQLite3Exception& e) {
    ReportFailure("GetGroupId", e);
  } catch (const std::exception&) {
    groupOut = rootGroupOid_;
  }
}

// ---- group-right listings ----

RESULT_PAIR CLORQResourceTable::ListByParentGroup(CppSQLite3DB& db, const std::string& userOid,
                                                  const std::string& parentGroupOid, bool detail,
                                                  LORQ_RESOURCE_LIST& out) {
  try {
    Filter filter;
    AddGroupGrantCondition(filter, userOid);
    // False here, unlike in GroupFilter: groups without a parent are not listed, even when the
    // parent asked for is the root group.
    AddGroupCondition(filter, parentGroupOid, false);
    return RunNaturalListing(db, detail, filter, out);
  } catch (const std::exception& e) {
    return ReadFailure("ListByParentGroup", e);
  }
}

RESULT_PAIR CLORQResourceTable::ListGroupPage(CppSQLite3DB& db, const std::string& userOid,
                                              const std::string& anchorName, bool before, int limit, bool detail,
                                              LORQ_RESOURCE_LIST& out) {
  if (limit <= 0) return DbResult(resdb::kOk);
  try {
    Filter filter;
    // Grants in CLIENT_OPERABLE_GROUP alone decide here; the user's options, which RightsFilter
    // would look at, play no part.
    AddGroupGrantCondition(filter, userOid);
    return RunPage(db, detail, filter, anchorName, before, limit, out);
  } catch (const std::exception& e) {
    return ReadFailure("ListGroupPage", e);
  }
}

RESULT_PAIR CLORQResourceTable::ListAllGroups(CppSQLite3DB& db, const std::string& userOid, bool detail,
                                              LORQ_RESOURCE_LIST& out) {
  try {
    Filter filter;
    AddGroupGrantCondition(filter, userOid);
    return RunNaturalListing(db, detail, filter, out);
  } catch (const std::exception& e) {
    return ReadFailure("ListAllGroups", e);
  }
}

// ---- writes ----

RESULT_PAIR CLORQResourceTable::RunWrite(CppSQLite3DB& db, const std::function<RESULT_PAIR()>& body) {
  try {
    CSQLiteSavepoint write(db);
    const RESULT_PAIR result = body();
    if (result == DbResult(resdb::kOk)) write.Commit();
    return result;
  } catch (const CppSQLite3Exception& e) {
    ReportFailure(tableName_.c_str(), e);
    return resdb::MapConstraintError(e);
  } catch (const std::exception& e) {
    ReportFailure(tableName_.c_str(), e);
    return DbResult(resdb::kFailed);
  }
}

// For a body that writes nothing but child rows: a SQLite error anywhere in it becomes kFailed and
// is not mapped as a constraint of the resource table.
RESULT_PAIR CLORQResourceTable::RunChildWrite(CppSQLite3DB& db, const std::function<RESULT_PAIR()>& body) {
  return RunWrite(db, [&] {
    RESULT_PAIR result;
    WriteChildRows([&] { result = body(); });
    return result;
  });
}

void CLORQResourceTable::WriteChildRows(const std::function<void()>& write) {
  try {
    write();
  } catch (const CppSQLite3Exception& e) {
    throw ChildRowFailure(e.Message());
  }
}

// Reads only as much of a name as is shown. A missing row gives kOk with found false, so the
// caller has to look at both.
RESULT_PAIR CLORQResourceTable::ReadShownName(CppSQLite3DB& db, const std::string& oid, bool& found,
                                              std::string& out) {
  found = false;
  if (tableName_.empty()) return DbResult(resdb::kOk);
  // One character past what is shown tells ShownName that the name goes on.
  constexpr std::size_t kChars = kShownNameChars + 1;
  try {
    // typeof() leaves the text unread; a text of a UTF-8 store is read as far as the shown part reaches.
    auto stmt = db.CompileStatement("SELECT " + tableName_ + ".rowid, typeof(NAME) = 'text' AND store.encoding = "
                                    "'UTF-8' FROM " + tableName_ + ", pragma_encoding AS store WHERE OID = ?;");
    stmt.Bind(1, oid);
    auto row = stmt.ExecQuery();
    if (row.Eof()) return DbResult(resdb::kOk);
    const std::int64_t rowid = row.GetInt64Field(0);
    std::string prefix;
    // A UTF-8 character takes at most four bytes, so kChars * 4 bytes always hold the characters
    // wanted. A name that is not text, a store in another encoding or a prefix that could not be
    // read goes to substr, which counts characters itself.
    if (row.GetIntField(1) == 0 || !resdb::ReadTextPrefix(db.Handle(), tableName_, "NAME", rowid, kChars * 4, prefix)) {
      auto whole = db.CompileStatement("SELECT substr(NAME, 1, " + std::to_string(kChars) + ") FROM " + tableName_ +
                                       " WHERE OID = ?;");
      whole.Bind(1, oid);
      auto named = whole.ExecQuery();
      if (!named.Eof()) prefix = named.GetStringField(0);
    }
    out = ShownName(prefix);
    found = true;
    return DbResult(resdb::kOk);
  } catch (const std::exception& e) {
    return ReadFailure("ReadShownName", e);
  }
}

// Gives the OID as the row spells it, which may differ from the one asked if the column compares
// without case. Empty when there is no such row; errors are thrown, for the RunWrite around it to
// handle.
std::string CLORQResourceTable::StoredOid(CppSQLite3DB& db, const std::string& oid) {
  auto stmt = db.CompileStatement("SELECT OID FROM " + tableName_ + " WHERE OID = ?;");
  stmt.Bind(1, oid);
  auto row = stmt.ExecQuery();
  return row.Eof() ? std::string() : row.GetStringField(0);
}

RESULT_PAIR CLORQResourceTable::DeleteWithChildRows(
    CppSQLite3DB& db, const std::string& oid, std::string& groupOut,
    const std::function<void(const std::string& storedOid)>& deleteChildren, const std::string& revokingUser) {
  // Asked before the write, because afterwards the row that names the group is gone.
  GetGroupId(db, oid, groupOut);
  return RunWrite(db, [&] {
    // The order counts: the stored spelling can be read only while the row exists, and a row that
    // was not there ends the write before child rows or grants are touched. If a later step fails,
    // the result is not kOk, so the deletion of the row is not committed either.
    const std::string stored = StoredOid(db, oid);  // child rows and grants name it as stored
    const RESULT_PAIR result = DeleteRow(db, oid);
    if (result.Failed()) return result;
    WriteChildRows([&] { deleteChildren(stored); });
    if (!revokingUser.empty() && !IsAdmin(revokingUser) &&
        CUserRightTable().RevokeResources(db, revokingUser, Type(), {stored}).Failed())
      return DbResult(resdb::kFailed);
    return result;
  });
}

RESULT_PAIR CLORQResourceTable::DeleteRow(CppSQLite3DB& db, const std::string& oid) {
  auto stmt = db.CompileStatement("DELETE FROM " + tableName_ + " WHERE OID = ?;");
  stmt.Bind(1, oid);
  // No row deleted is kNotFound, which also keeps RunWrite from committing.
  return DbResult(stmt.ExecDML() > 0 ? resdb::kOk : resdb::kNotFound);
}

RESULT_PAIR CLORQResourceTable::Update(CppSQLite3DB&, const LORQ_RESOURCE_PTR&, std::string&) {
  return DbResult(resdb::kCannotOpen);
}

RESULT_PAIR CLORQResourceTable::Insert(CppSQLite3DB&, const std::string&, const std::string&,
                                       const LORQ_RESOURCE_PTR&) {
  return DbResult(resdb::kCannotOpen);
}

// C3RdResourceServerTable overrides Update and Insert but not this one, so replacing on that table
// ends here with kCannotOpen and nothing written.
RESULT_PAIR CLORQResourceTable::Replace(CppSQLite3DB&, const std::string&, const LORQ_RESOURCE_PTR&) {
  return DbResult(resdb::kCannotOpen);
}

// Enough for a table without child rows; one that has them needs DeleteWithChildRows to remove
// them in the same savepoint. The user and the last list are not used here.
RESULT_PAIR CLORQResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                       std::string& groupOut, LORQ_RESOURCE_LIST*) {
  if (!record) return DbResult(resdb::kNotFound);
  GetGroupId(db, record->oid, groupOut);
  return RunWrite(db, [&] { return DeleteRow(db, record->oid); });
}

RESULT_PAIR CLORQResourceTable::Move(CppSQLite3DB& db, const std::string& targetGroupOid,
                                     const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  if (!record) return DbResult(resdb::kNotFound);
  // Taken before the UPDATE, so groupOut names the group the resource leaves and not the target.
  GetGroupId(db, record->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement("UPDATE " + tableName_ + " SET GROUPID = ? WHERE OID = ?;");
    stmt.Bind(1, targetGroupOid);
    stmt.Bind(2, record->oid);
    return DbResult(stmt.ExecDML() > 0 ? resdb::kOk : resdb::kNotFound);
  });
}
