#pragma once
// A thin wrapper over SQLite's UTF-8 interface: a connection, a compiled statement and a result cursor.
// Connection-level calls report failures through their return values; statement and cursor calls throw
// CppSQLite3Exception. A connection and what it made belong to one thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "resdb/sqlite_exception.h"

namespace resdb {
class StatementCache;
struct StatementSlot;
}

// Decides whether a connection may compile statements that change its file; may wait until it knows. It
// also hears of each write transaction that one of its connections commits, and may refuse the commit (the
// transaction is rolled back: statements compiled before a refusal are not asked again), and of each
// connection opened anew with it (resdb/connection_pool.h).
class IWriteGate {
 public:
  virtual ~IWriteGate() = default;
  virtual bool MayWrite() = 0;
  // Asked within the commit: it must not wait for another connection.
  virtual bool MayCommit() { return true; }
  virtual void Committed() {}
  virtual void Opened() {}
};

class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  ~CppSQLite3Query();

  bool HasStatement() const { return stmt_ != nullptr; }
  bool Eof() const {
    CheckStatement();
    return eof_;
  }
  void NextRow();
  int NumFields() const {
    CheckStatement();
    return columns_;
  }
  // SQLite's storage class of the column in the current row (1 integer, 2 float, 3 text, 4 blob, 5 NULL).
  int FieldDataType(int index) const;
  // The same, and in integer the column's number when the class is integer (1); integer is left as it is
  // for the other classes.
  int FieldDataType(int index, std::int64_t& integer) const;
  // The same with the column's text when the class is text (3).
  int FieldDataType(int index, std::string_view& text) const;
  bool FieldIsNull(int index) const { return FieldDataType(index) == 5; }
  // The column as text; nullValue when it is NULL, and also when the index or the cursor is bad.
  std::string GetStringField(int index, std::string_view nullValue = {}) const;
  // The same without a copy, for text that is only parsed: valid until the cursor moves or ends.
  std::string_view GetTextView(int index, std::string_view nullValue = {}) const;
  // The column as text as GetTextView reads it, or nothing when it is NULL: one read of the column where
  // FieldIsNull and GetTextView would read it twice.
  std::optional<std::string_view> GetTextUnlessNull(int index) const;
  int GetIntField(int index, int nullValue = 0) const;
  std::int64_t GetInt64Field(int index, std::int64_t nullValue = 0) const;
  double GetFloatField(int index, double nullValue = 0) const;
  int FieldIndex(std::string_view name) const;
  std::string FieldName(int index) const;
  void Finalize();

 private:
  // The column reads run for every column of every row a listing reads: they are inline (also where the
  // compiler would rather call them), with only the throwing part of their checks out of line.
  void CheckStatement() const {
    if (!stmt_) ThrowNoStatement();
  }
  void CheckIndex(int index) const {
    CheckStatement();
    if (index < 0 || index >= columns_) ThrowBadIndex();
  }
  [[noreturn]] static void ThrowNoStatement();
  [[noreturn]] static void ThrowBadIndex();
  // A column's value with one call through SQLite's statement interface, whose checks cost more than
  // reading the value: sqlite3_column_text and sqlite3_column_bytes (or _type and _int) would pass them
  // twice. Connections are opened without SQLite's mutex and used by one thread at a time, so the value is
  // read as safely as through those calls, which read the same value.
  sqlite3_value* Column(int index) const { return sqlite3_column_value(stmt_, index); }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool eof_ = true;
  int columns_ = 0;
  bool owns_ = false;
};

[[gnu::always_inline]] inline int CppSQLite3Query::FieldDataType(int index) const {
  CheckIndex(index);
  return sqlite3_value_type(Column(index));
}

[[gnu::always_inline]] inline int CppSQLite3Query::FieldDataType(int index, std::int64_t& integer) const {
  CheckIndex(index);
  sqlite3_value* value = Column(index);
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_INTEGER) integer = sqlite3_value_int64(value);
  return type;
}

[[gnu::always_inline]] inline int CppSQLite3Query::FieldDataType(int index, std::string_view& text) const {
  CheckIndex(index);
  sqlite3_value* value = Column(index);
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_TEXT) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_value_text(value));  // null when out of memory
    text = chars ? std::string_view(chars, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
  }
  return type;
}

[[gnu::always_inline]] inline std::string_view CppSQLite3Query::GetTextView(int index,
                                                                           std::string_view nullValue) const {
  if (!stmt_ || index < 0 || index >= columns_ || eof_) return nullValue;
  sqlite3_value* value = Column(index);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));  // NULL gives no text
  if (!text) return nullValue;
  return std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

[[gnu::always_inline]] inline std::optional<std::string_view> CppSQLite3Query::GetTextUnlessNull(int index) const {
  CheckIndex(index);
  sqlite3_value* value = Column(index);
  if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (!text) return std::string_view();
  return std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

[[gnu::always_inline]] inline int CppSQLite3Query::GetIntField(int index, int nullValue) const {
  CheckIndex(index);
  sqlite3_value* value = Column(index);
  return sqlite3_value_type(value) == SQLITE_NULL ? nullValue : sqlite3_value_int(value);
}

[[gnu::always_inline]] inline std::int64_t CppSQLite3Query::GetInt64Field(int index, std::int64_t nullValue) const {
  CheckIndex(index);
  sqlite3_value* value = Column(index);
  return sqlite3_value_type(value) == SQLITE_NULL ? nullValue : sqlite3_value_int64(value);
}

class CppSQLite3Statement {
 public:
  CppSQLite3Statement() = default;
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
  // A statement that goes back to its slot of the connection's cache when it ends, while the connection is
  // open. One taken from the cache (reused) runs as if compiled anew: a parameter its new user leaves
  // unbound is NULL.
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt, std::weak_ptr<resdb::StatementCache> home,
                      resdb::StatementSlot* slot, bool reused, std::vector<std::string> texts = {});
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  ~CppSQLite3Statement();

  bool IsCompiled() const { return stmt_ != nullptr; }
  // Parameters are 1-based. The statement keeps its own copy of the text; a null pointer binds NULL.
  void Bind(int index, std::string_view text);
  void Bind(int index, const char* text);
  void Bind(int index, int value);
  void BindInt64(int index, std::int64_t value);
  void BindNull(int index);
  int ParameterCount() const;
  // Runs the statement once; returns the number of rows changed. The statement can be bound and run again.
  int ExecDML();
  // Runs the statement; the cursor borrows it and must not outlive it.
  CppSQLite3Query ExecQuery();
  void Reset();
  void Finalize();

 private:
  friend class CppSQLite3DB;  // resets statements that stopped part-way

  void Check() const;
  void ResetIfBusy();
  // A statement that did not compile: its first use throws SQLite's answer to the compilation.
  static CppSQLite3Statement Uncompiled(sqlite3* db, int code, std::string text);
  // Before a run: parameters not bound since the statement was taken from the cache become NULL, as in a
  // statement compiled anew.
  void NullUnbound();
  void MarkBound(int index);
  [[noreturn]] void ThrowAfterReset();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::weak_ptr<resdb::StatementCache> home_;
  resdb::StatementSlot* slot_ = nullptr;
  std::uint64_t unbound_ = 0;  // parameters 1 to 64 not yet bound since the statement was taken
  // The bound texts, one per parameter, which SQLite reads in place; sized once, so that no string moves.
  std::vector<std::string> texts_;
  int compileCode_ = 0;  // SQLite's answer when the statement did not compile (busy, locked, an error)
  std::string compileError_;
};

class CppSQLite3DB {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 60000;

  CppSQLite3DB() = default;
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  ~CppSQLite3DB();

  enum class OpenMode {
    kCreate,    // a missing file is created
    kExisting,  // a missing file is an error: nothing is created
  };
  // Opens the file and registers the "StrCmpLogical" collation. A file the process may not write opens for
  // reading. Never throws.
  bool Open(const std::string& path, OpenMode mode = OpenMode::kCreate);
  bool Close();
  bool IsOpen() const { return db_ != nullptr; }

  // A statement that does not compile yields one without a compiled statement; its first use throws
  // SQLite's answer to the compilation (a store busy or locked, a syntax error).
  // Statements are compiled once per connection: one that ends goes back, reset, to the connection, and
  // the next request for the same text takes it, with no value of its last use left bound; a text asked
  // for again while its statement is still in use is compiled anew.
  CppSQLite3Statement CompileStatement(std::string_view sql);
  // A statement compiled once and kept until the connection closes, handed out by reference; a text that
  // does not compile is not kept. Bind and run it as any other; do not ask for it again while its rows are
  // still being read (CompileStatement has no such limit).
  CppSQLite3Statement& CachedStatement(const std::string& sql);
  // Runs a statement and returns a cursor on its first row; an empty cursor on any failure.
  CppSQLite3Query ExecQuery(std::string_view sql);
  // Runs every statement of the text in turn; SQLite's code of the first failure, or 0. Never throws.
  int ExecDML(std::string_view sql);
  // The same through SQLite's own multi-statement execution.
  int ExecScript(const std::string& sql);
  // Return SQLite's result code (0 on success); callers that must not lose a failure check it.
  int BeginTransaction();
  int CommitTransaction();
  int RollbackTransaction();

  // From now on a statement that would change the file (not the connection's temporary tables) asks gate
  // when it is compiled, and one the gate refuses does not compile (SQLite's authorizer): statements
  // compiled before are not asked. The connection keeps the gate while it is open, and asks it at each write
  // transaction it commits, which the gate may refuse.
  void SetWriteGate(std::shared_ptr<IWriteGate> gate);

  // A store another connection keeps locked is waited for this long, or until the program's stop
  // (resdb/busy_wait.h).
  void SetBusyTimeout(int milliseconds);
  int BusyTimeout() const { return busyTimeoutMs_; }
  // Rows changed by the last completed statement.
  int Changes() const;
  bool InTransaction() const;
  // Whether the connection holds a write transaction: what it changed is not committed yet.
  bool Writing() const;
  // Resets every statement of the connection that stopped part-way and so still holds its read lock.
  // Statements from CompileStatement are reset whenever they end; only those still in use and those of
  // CachedStatement are looked at.
  void ResetUnfinishedStatements();
  // The message of the last failure of ExecDML, ExecScript or Open.
  const std::string& LastError() const { return lastError_; }
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
  std::string lastError_;
  std::shared_ptr<resdb::StatementCache> statements_;  // those not in use; null while closed
  std::map<std::string, CppSQLite3Statement, std::less<>> cached_;
  CppSQLite3Statement uncompiled_;  // handed out for a text that does not compile
  std::shared_ptr<IWriteGate> writeGate_;
};
