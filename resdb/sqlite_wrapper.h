#pragma once
// A thin wrapper over SQLite's UTF-8 interface: a connection, a compiled statement and a result cursor.
// Connection-level calls report failures through their return values; statement and cursor calls throw
// CppSQLite3Exception. A connection and what it made belong to one thread at a time.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "resdb/sqlite_exception.h"

struct sqlite3;
struct sqlite3_stmt;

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
  bool Eof() const;
  void NextRow();
  int NumFields() const;
  // SQLite's storage class of the column in the current row (1 integer, 2 float, 3 text, 4 blob, 5 NULL).
  int FieldDataType(int index) const;
  bool FieldIsNull(int index) const { return FieldDataType(index) == 5; }
  // The column as text; nullValue when it is NULL, and also when the index or the cursor is bad.
  std::string GetStringField(int index, std::string_view nullValue = {}) const;
  int GetIntField(int index, int nullValue = 0) const;
  std::int64_t GetInt64Field(int index, std::int64_t nullValue = 0) const;
  int FieldIndex(std::string_view name) const;
  std::string FieldName(int index) const;
  void Finalize();

 private:
  void CheckStatement() const;
  void CheckIndex(int index) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool eof_ = true;
  int columns_ = 0;
  bool owns_ = false;
};

class CppSQLite3Statement {
 public:
  CppSQLite3Statement() = default;
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  ~CppSQLite3Statement();

  bool IsCompiled() const { return stmt_ != nullptr; }
  // Parameters are 1-based. SQLite copies the text; a null pointer leaves the parameter NULL.
  void Bind(int index, std::string_view text);
  void Bind(int index, const char* text);
  void Bind(int index, int value);
  void BindNull(int index);
  int ParameterCount() const;
  // Runs the statement once; returns the number of rows changed. The statement can be bound and run again.
  int ExecDML();
  // Runs the statement; the cursor borrows it and must not outlive it.
  CppSQLite3Query ExecQuery();
  void Reset();
  void Finalize();

 private:
  void Check() const;
  void ResetIfBusy();
  [[noreturn]] void ThrowAfterReset();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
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

  // A statement that does not compile yields one without a compiled statement; its first use throws.
  CppSQLite3Statement CompileStatement(std::string_view sql);
  // A statement compiled once and kept until the connection closes, for fixed statements that run once per
  // row of a listing; a text that does not compile is not kept. Bind and run it as any other; do not ask for
  // it again while its rows are still being read.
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

  void SetBusyTimeout(int milliseconds);
  int BusyTimeout() const { return busyTimeoutMs_; }
  // Rows changed by the last completed statement.
  int Changes() const;
  bool InTransaction() const;
  // The message of the last failure of ExecDML, ExecScript or Open.
  const std::string& LastError() const { return lastError_; }
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
  std::string lastError_;
  std::map<std::string, CppSQLite3Statement, std::less<>> cached_;
  CppSQLite3Statement uncompiled_;  // handed out for a text that does not compile
};
