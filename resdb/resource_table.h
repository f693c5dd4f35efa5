#pragma once
// The table object of one resource type: how its resources are stored in Resource.db, listed, searched,
// paged and moved, and which rows a user may see. The base serves every operation against the columns all
// resource tables share (OID, NAME, GROUPID); the derived tables add the writes and the row readers of
// their type. A table object holds no connection and no state beyond its type: every operation works on
// the connection it is given. Every write of several statements runs inside a savepoint of its own, so it
// is applied whole or not at all, also inside a transaction the caller holds.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "resdb/name_order.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
class ListedChildRows;
}

inline constexpr char kAdminOid[] = "ZEMB_CLIENT.admin";

class CLORQResourceTable {
 public:
  using FindPredicate = std::function<bool(const LORQ_RESOURCE_PTR& candidate)>;

  explicit CLORQResourceTable(std::int32_t type);
  // A table whose names are given instead of looked up: the default table that answers for codes without a
  // table of their own has neither a table name nor a root group.
  CLORQResourceTable(std::int32_t type, std::string rootGroupOid, std::string tableName);
  virtual ~CLORQResourceTable();
  CLORQResourceTable(const CLORQResourceTable&) = delete;
  CLORQResourceTable& operator=(const CLORQResourceTable&) = delete;

  std::int32_t Type() const { return type_; }
  const std::string& RootGroupOid() const { return rootGroupOid_; }
  const std::string& TableName() const { return tableName_; }

  // Listings append to out (full records when detail is true, brief ones otherwise) and return
  // {0, 0x40001}, or {-1, 0x40001} when a statement fails (out then holds the rows read before).
  // The rows of one group, rights applied; the root group also takes the rows that have no group.
  virtual RESULT_PAIR ListByGroup(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                                  bool detail, LORQ_RESOURCE_LIST& out);
  // ListByGroup's members taken from listed, the table's full records in natural order as a listing of the
  // unchanged store gave them, when the store's members of the group are all among them: only their OIDs
  // are read. Brief records are read otherwise.
  RESULT_PAIR ListByGroupAmong(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                               std::span<const LORQ_RESOURCE_PTR> listed, LORQ_RESOURCE_LIST& out);
  // ListAll, taken from listed in the same way.
  RESULT_PAIR ListAllAmong(CppSQLite3DB& db, const std::string& userOid, bool detail,
                           std::span<const LORQ_RESOURCE_PTR> listed, LORQ_RESOURCE_LIST& out);
  // At most limit rows whose names follow (or, with before, precede) anchorName in natural order; the
  // page is in natural order either way.
  virtual RESULT_PAIR ListPage(CppSQLite3DB& db, const std::string& userOid, const std::string& anchorName,
                               bool before, int limit, bool detail, LORQ_RESOURCE_LIST& out);
  // Full records; for signals only those of the output kinds flagged (0x1 APP, 0x2 QUNDA, 0x4 IPVIDEO;
  // no flag lists every signal), every row for the other types. No rights.
  virtual RESULT_PAIR ListByOutput(CppSQLite3DB& db, int outputFlags, LORQ_RESOURCE_LIST& out);
  // ListByOutput in the steps of a listing of several tables at once (resdb::ListStoredResources): the
  // rows without their child rows; then what the table wants read for all its records together with the
  // other tables' (AskListedChildRows); then, once the listing has read that, the records' child rows.
  virtual RESULT_PAIR ListRowsByOutput(CppSQLite3DB& db, int outputFlags, LORQ_RESOURCE_LIST& out);
  virtual void AskListedChildRows(std::span<const LORQ_RESOURCE_PTR> records, resdb::ListedChildRows& listed);
  virtual void ReadListedChildRows(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records,
                                   resdb::ListedChildRows& listed);
  virtual RESULT_PAIR ListAll(CppSQLite3DB& db, const std::string& userOid, bool detail, LORQ_RESOURCE_LIST& out);
  // inOut holds records whose name (OID) is looked for; the rows found go to out and inOut keeps only the
  // records that matched no row. Any number of keys.
  virtual RESULT_PAIR ListByNames(CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out);
  virtual RESULT_PAIR ListByOids(CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& inOut, LORQ_RESOURCE_LIST& out);
  // The resource-type code of a group's members; 0 when unknown.
  virtual std::int32_t GetGroupLeaf(CppSQLite3DB& db, const std::string& groupOid);

  // Writes return {0, 0x40001} only when the change was stored whole. groupOut receives the group the
  // resource lies in (left); removedOut receives, for a group, the member rows removed with it.
  virtual RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut);
  virtual RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                             const LORQ_RESOURCE_PTR& record);
  virtual RESULT_PAIR Replace(CppSQLite3DB& db, const std::string& groupOid, const LORQ_RESOURCE_PTR& record);
  // Removes the row with the record's OID (never another that shares its name) and its child rows;
  // {0x1001, 0x40001} when there is no such row.
  virtual RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                             std::string& groupOut, LORQ_RESOURCE_LIST* removedOut);
  virtual RESULT_PAIR Move(CppSQLite3DB& db, const std::string& targetGroupOid, const LORQ_RESOURCE_PTR& record,
                           std::string& groupOut);

  // Rows whose name matches one of the patterns, rights applied, each row once. The patterns match
  // literally: mode 2 names that begin with one, 3 that contain one, 4 that end with one, any other mode
  // the whole name (letters without ASCII case).
  virtual RESULT_PAIR Search(CppSQLite3DB& db, const std::string& userOid, int mode, bool detail,
                             const std::vector<std::string>& patterns, LORQ_RESOURCE_LIST& out);
  // The first full record the predicate accepts.
  virtual bool FindFirst(CppSQLite3DB& db, const FindPredicate& predicate, LORQ_RESOURCE_PTR& found);

  // Row readers: the current row of a statement that begins with the full prefix ("SELECT * FROM " T)
  // or the brief one (BriefSelect). The base builds no full record.
  virtual void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out);
  virtual void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out);
  virtual void BriefSelect(std::string& out) const;

  // Whether the user sees every row of this table (no rights filter).
  virtual bool IsUnrestricted(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid);
  // Groups granted to the user through CLIENT_OPERABLE_GROUP.
  virtual RESULT_PAIR ListByParentGroup(CppSQLite3DB& db, const std::string& userOid,
                                        const std::string& parentGroupOid, bool detail, LORQ_RESOURCE_LIST& out);
  virtual RESULT_PAIR ListGroupPage(CppSQLite3DB& db, const std::string& userOid, const std::string& anchorName,
                                    bool before, int limit, bool detail, LORQ_RESOURCE_LIST& out);
  virtual RESULT_PAIR ListAllGroups(CppSQLite3DB& db, const std::string& userOid, bool detail,
                                    LORQ_RESOURCE_LIST& out);

  // The row's name as the screen shows it (ShownName), read no further than the part shown: a name of
  // megabytes costs a notice no more than its first characters. found: whether a row has this OID.
  RESULT_PAIR ReadShownName(CppSQLite3DB& db, const std::string& oid, bool& found, std::string& out);
  // The resource's group: its GROUPID, or the root-group OID when it has no row or a NULL GROUPID.
  void GetGroupId(CppSQLite3DB& db, const std::string& oid, std::string& groupOut);
  // Oid and name from columns 0 and 1 of the current row.
  static void ReadOidAndName(const CppSQLite3Query& query, LORQ_RESOURCE& record);
  // Reads every row of query into out; a failure ends the walk and is reported, and out keeps only the
  // records read whole before it. Rows are read first and their child rows after, for a batch of up to
  // ChildRowBatch() records at once.
  RESULT_PAIR ReadRows(CppSQLite3Query& query, CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& out);

 protected:
  // "SELECT * FROM " T, or the brief prefix.
  std::string Prefix(bool detail) const;
  static bool IsAdmin(const std::string& userOid);
  // A write of several statements: body runs inside a savepoint that is kept only when body succeeds.
  // A wrapper exception becomes the constraint code of its message, any other exception {-1, 0x40001}.
  RESULT_PAIR RunWrite(CppSQLite3DB& db, const std::function<RESULT_PAIR()>& body);
  // The same without constraint mapping: for writes whose failures are not about the resource's own keys.
  RESULT_PAIR RunChildWrite(CppSQLite3DB& db, const std::function<RESULT_PAIR()>& body);
  // The OID as the row stores it (OIDs match without case), or empty when there is no such row. Child
  // tables whose OID column compares with case are written and read with this one.
  std::string StoredOid(CppSQLite3DB& db, const std::string& oid);
  // Removes the row with this OID; {0x1001, 0x40001} when there is none. Runs inside the caller's write.
  RESULT_PAIR DeleteRow(CppSQLite3DB& db, const std::string& oid);
  // A whole delete: the row, then its child rows (handed the OID as stored), then, when revokingUser is
  // given and is not the administrator, that user's grant on the row, all in one write; groupOut gets the
  // group the row was in.
  RESULT_PAIR DeleteWithChildRows(CppSQLite3DB& db, const std::string& oid, std::string& groupOut,
                                  const std::function<void(const std::string& storedOid)>& deleteChildren,
                                  const std::string& revokingUser = {});
  // Runs the writes of a resource's child rows: a failure there fails the whole write as {-1, 0x40001}
  // (never as a constraint on the resource's own name or OID).
  static void WriteChildRows(const std::function<void()>& write);
  // Whether names of this table compare without ASCII case in SQL (OIDs always do).
  virtual bool NamesIgnoreCase() const;
  // How ReadRows reads a record in two parts: the current row, full or brief, and then the child rows of a
  // batch of records so read, which a table may read for the whole batch at once. By default the first
  // part reads the whole record (ReadRecord or ReadBrief), the second does nothing and a batch is one record.
  virtual std::size_t ChildRowBatch() const;
  virtual void ReadRowPart(CppSQLite3DB& db, CppSQLite3Query& query, bool detail, LORQ_RESOURCE_PTR& out);
  virtual void ReadChildRowsOf(CppSQLite3DB& db, bool detail, std::span<const LORQ_RESOURCE_PTR> records);

 private:
  struct Filter {
    std::vector<std::string> conditions;  // joined by AND
    std::vector<std::string> texts;       // bound in order
  };
  // The name column of a listing's rows and each kept row's key, in the order of the records read.
  struct NameKeys {
    int column = 0;
    resdb::NameOrderKeys keys;
  };
  // Whether a listing reads its records' child rows itself, or leaves them to a listing of several tables.
  enum class ChildRowReading { kRead, kLeft };
  // Whether a listing tells each record whether its row lies in the type's root group (listedPlace), as the
  // start's does for the window's first listing of that group.
  enum class RowPlaces { kIgnored, kNoted };
  RESULT_PAIR ReadRows(CppSQLite3Query& query, CppSQLite3DB& db, bool detail, LORQ_RESOURCE_LIST& out,
                       NameKeys* names, ChildRowReading childRows = ChildRowReading::kRead,
                       RowPlaces places = RowPlaces::kIgnored);
  CppSQLite3Statement CompileListing(CppSQLite3DB& db, bool detail, const Filter& filter, const std::string& tail,
                                     int limit) const;
  // select + filter + tail, the filter's texts bound, then limit when it is not negative.
  static CppSQLite3Statement CompileSelect(CppSQLite3DB& db, std::string select, const Filter& filter,
                                           const std::string& tail, int limit);
  // The rights condition of a listing by userOid (of groupOid's members, or of every row when it is empty).
  Filter RightsFilter(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid);
  // The filter of ListByGroup.
  Filter GroupFilter(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid);
  // Appends the records of listed whose OIDs are those of the rows the filter passes, and answers true, when
  // listed holds each of those rows once; appends nothing and answers false otherwise (or throws when the
  // store cannot be read).
  bool TakeListed(CppSQLite3DB& db, const Filter& filter, std::span<const LORQ_RESOURCE_PTR> listed,
                  LORQ_RESOURCE_LIST& out);
  // TakeListed without a condition: listed holds every row of the table, or nothing is taken.
  bool TakeWholeListing(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> listed, LORQ_RESOURCE_LIST& out);
  // TakeListed of the root group's members without a rights condition, from the places the listing noted.
  bool TakeRootListing(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> listed, LORQ_RESOURCE_LIST& out);
  // Whether listed holds a record of each of the table's rows, each OID once (as the store matches them).
  bool HoldsEveryRow(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> listed);
  // Whether a listing of groupOid's members also takes the rows of no group (ListByGroup).
  bool TakesUngrouped(const std::string& groupOid) const;
  // Every row the filter passes, in natural order of the names, as " ORDER BY NAME COLLATE StrCmpLogical"
  // gives them.
  RESULT_PAIR RunNaturalListing(CppSQLite3DB& db, bool detail, const Filter& filter, LORQ_RESOURCE_LIST& out,
                                ChildRowReading childRows = ChildRowReading::kRead,
                                RowPlaces places = RowPlaces::kIgnored);
  // The filter of ListByOutput.
  Filter OutputFilter(int outputFlags) const;
  // Restricts rows to those granted to the user (for groups also through the group grants).
  void AddRightsCondition(Filter& filter, const std::string& userOid) const;
  static void AddGroupCondition(Filter& filter, const std::string& groupOid, bool takesUngrouped);
  // Runs prefix + filter + tail, binding the filter's texts and then limit when it is not negative.
  RESULT_PAIR RunListing(CppSQLite3DB& db, bool detail, const Filter& filter, const std::string& tail, int limit,
                         LORQ_RESOURCE_LIST& out, ChildRowReading childRows = ChildRowReading::kRead,
                         RowPlaces places = RowPlaces::kIgnored);
  // Up to limit rows just after (or before) the anchor name in natural order, appended in natural order.
  RESULT_PAIR RunPage(CppSQLite3DB& db, bool detail, Filter filter, const std::string& anchorName, bool before,
                      int limit, LORQ_RESOURCE_LIST& out);
  // Restricts rows to the groups granted to the user.
  static void AddGroupGrantCondition(Filter& filter, const std::string& userOid);
  RESULT_PAIR ListByKeys(CppSQLite3DB& db, bool detail, bool byOid, LORQ_RESOURCE_LIST& inOut,
                         LORQ_RESOURCE_LIST& out);

  std::int32_t type_;
  std::string rootGroupOid_;
  std::string tableName_;
};
