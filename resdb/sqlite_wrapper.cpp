/*
 * Wraps a SQLite connection, its compiled statements and its result cursors, so that handles are
 * given up by destructors and errors become exceptions or return codes. A connection compiles SQL
 * or takes an idle statement from its cache; the statement is bound and run, and a query yields a
 * cursor already standing on the first row. Such a cursor borrows its statement, while one from
 * the connection's own ExecQuery owns it. When a statement ends it goes back to the cache together
 * with its bound texts, or is finalized if the cache is gone. SQLite keeps one current error per
 * connection, so the error paths read its text before they reset or finalize anything.
 */
#include "resdb/sqlite_wrapper.h"

#include <sqlite3.h>

#include <utility>

#include "resdb/busy_wait.h"
#include "resdb/sqlite_collation.h"
#include "resdb/statement_cache.h"

namespace {
// A missing handle or message gives an empty string, never null. The text belongs to SQLite and
// later calls may replace it, so callers copy it at once.
const char* ErrorText(sqlite3* db) {
  const char* text = db ? sqlite3_errmsg(db) : nullptr;
  return text ? text : "";
}

[[noreturn]] void ThrowWrapperError(std::string_view detail) { throw CppSQLite3Exception(kCppSqliteError, detail); }

// Without a handle there is no extended code to ask for, so the plain code serves as both.
[[noreturn]] void ThrowSqliteError(sqlite3* db, int code) {
  throw CppSQLite3Exception(code, ErrorText(db), db ? sqlite3_extended_errcode(db) : code);
}
}  // namespace

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement)
    : db_(db), stmt_(stmt), eof_(eof), columns_(stmt ? sqlite3_column_count(stmt) : 0), owns_(ownsStatement) {}

// The source is left without a statement, at its end and owning nothing, so its destructor has
// nothing to finalize.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), eof_(std::exchange(other.eof_, true)),
      columns_(std::exchange(other.columns_, 0)), owns_(std::exchange(other.owns_, false)) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    try {
      // The operator is noexcept, so an escaping exception would end the program. Finalize has
      // already let go of the old statement when it throws, so nothing is finalized twice.
      Finalize();
    } catch (const CppSQLite3Exception&) {
    }
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    eof_ = std::exchange(other.eof_, true);
    columns_ = std::exchange(other.columns_, 0);
    owns_ = std::exchange(other.owns_, false);
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  try {
    Finalize();
  } catch (const CppSQLite3Exception&) {
  }
}

void CppSQLite3Query::ThrowNoStatement() { ThrowWrapperError("Null Virtual Machine pointer"); }

void CppSQLite3Query::ThrowBadIndex() { ThrowWrapperError("Invalid field index requested"); }

// Call this only while Eof() is false: a step after SQLITE_DONE makes SQLite run the statement
// again, while eof_ stays true.
void CppSQLite3Query::NextRow() {
  CheckStatement();
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) {
    eof_ = true;
  } else if (rc != SQLITE_ROW) {
    // Code and text are taken first because the call below may change the connection's error. A
    // borrowed statement is only reset, as its CppSQLite3Statement still holds it. Afterwards the
    // cursor has no statement, so a further Eof() or NextRow() throws.
    const int extended = sqlite3_extended_errcode(db_);
    const std::string text = ErrorText(db_);
    const int finalizeCode = owns_ ? sqlite3_finalize(stmt_) : sqlite3_reset(stmt_);
    stmt_ = nullptr;
    eof_ = true;
    throw CppSQLite3Exception(finalizeCode != SQLITE_OK ? finalizeCode : rc, text, extended);
  }
}

std::string CppSQLite3Query::GetStringField(int index, std::string_view nullValue) const {
  const std::string_view text = GetTextView(index, nullValue);
  return std::string(text);
}

double CppSQLite3Query::GetFloatField(int index, double nullValue) const {
  CheckIndex(index);
  sqlite3_value* value = Column(index);
  // SQLite would convert NULL to 0.0, so the type is tested first to tell a missing number from a
  // real zero.
  return sqlite3_value_type(value) == SQLITE_NULL ? nullValue : sqlite3_value_double(value);
}

// Compares names case-sensitively and returns the first match when two columns share a name. It
// scans the columns on each call, so look an index up once before looping over rows.
int CppSQLite3Query::FieldIndex(std::string_view name) const {
  CheckStatement();
  for (int i = 0; i < columns_; ++i) {
    const char* column = sqlite3_column_name(stmt_, i);
    if (column && name == column) return i;
  }
  ThrowWrapperError("Invalid field name requested");
}

std::string CppSQLite3Query::FieldName(int index) const {
  CheckIndex(index);
  const char* column = sqlite3_column_name(stmt_, index);
  return column ? column : "";
}

// The pointer is cleared before anything can throw, which makes a second call harmless. A
// borrowing cursor just lets go: the statement is not reset here and, if rows were left, stays
// busy until its next binding, run or reset.
void CppSQLite3Query::Finalize() {
  sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
  eof_ = true;
  if (!stmt || !owns_) return;
  const int rc = sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) ThrowSqliteError(db_, rc);
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {
  if (stmt_) texts_.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_)));
}

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt, std::weak_ptr<resdb::StatementCache> home,
                                         resdb::StatementSlot* slot, bool reused, std::vector<std::string> texts)
    : db_(db), stmt_(stmt), home_(std::move(home)), slot_(slot), texts_(std::move(texts)) {
  // A reused statement still has its last user's values bound, with SQLite pointing into the
  // strings of texts. They must therefore arrive together, and the old values are replaced by NULL
  // either here or just before the first run.
  if (!stmt_) return;
  if (!reused) texts_.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_)));
  if (!reused) return;
  const int parameters = sqlite3_bind_parameter_count(stmt_);
  // The mask has 64 bits, so a statement with more parameters has all its bindings cleared right
  // away instead.
  if (parameters > 64) {
    sqlite3_clear_bindings(stmt_);
  } else if (parameters > 0) {
    // One bit per parameter: 3 parameters give (1 << 3) - 1 = 7, bits 0 to 2. For 64 the shift
    // would be undefined, so all bits are set directly.
    unbound_ = parameters == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << parameters) - 1;
  }
}

// Moving the vector hands over its buffer, so even short strings stay at the addresses SQLite has
// bound.
CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), home_(std::move(other.home_)),
      slot_(std::exchange(other.slot_, nullptr)), unbound_(std::exchange(other.unbound_, 0)),
      texts_(std::move(other.texts_)), compileCode_(std::exchange(other.compileCode_, 0)),
      compileError_(std::move(other.compileError_)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
  if (this != &other) {
    // The old statement ends while home_, slot_ and texts_ still describe it; overwriting them
    // first would send it back to the wrong slot with the wrong texts.
    try {
      Finalize();
    } catch (const CppSQLite3Exception&) {
    }
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    home_ = std::move(other.home_);
    slot_ = std::exchange(other.slot_, nullptr);
    unbound_ = std::exchange(other.unbound_, 0);
    texts_ = std::move(other.texts_);
    compileCode_ = std::exchange(other.compileCode_, 0);
    compileError_ = std::move(other.compileError_);
  }
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  try {
    Finalize();
  } catch (const CppSQLite3Exception&) {
  }
}

// Keeps its own copy of the error, since the connection's may have changed by the first use. The
// code is 0 when the text held no statement at all, such as a blank or a comment.
CppSQLite3Statement CppSQLite3Statement::Uncompiled(sqlite3* db, int code, std::string text) {
  CppSQLite3Statement stmt(db, nullptr);
  stmt.compileCode_ = code;
  stmt.compileError_ = std::move(text);
  return stmt;
}

// The order picks the most telling error: no connection, then SQLite's answer to the compilation,
// then a statement that is empty, finalized or moved from.
void CppSQLite3Statement::Check() const {
  if (!db_) ThrowWrapperError("Database not open");
  if (!stmt_ && compileCode_ != 0) throw CppSQLite3Exception(compileCode_, compileError_);
  if (!stmt_) ThrowWrapperError("Null Virtual Machine pointer");
}

// A statement whose cursor stopped before its last row still holds its read lock and refuses new bindings.
void CppSQLite3Statement::ResetIfBusy() {
  if (sqlite3_stmt_busy(stmt_)) sqlite3_reset(stmt_);
}

// Parameter n is bit n - 1: binding parameter 3 turns a mask of 7 into 3. Indexes above 64 have no
// bit, and the constructor has cleared those bindings already.
void CppSQLite3Statement::MarkBound(int index) {
  if (index >= 1 && index <= 64) unbound_ &= ~(std::uint64_t{1} << (index - 1));
}

// Shifts the mask down until it is zero: a mask of 5 binds NULL to parameters 1 and 3. The mask is
// then empty, so later runs keep the values bound. It must follow ResetIfBusy, because a busy
// statement refuses bindings.
void CppSQLite3Statement::NullUnbound() {
  for (int index = 1; unbound_; ++index, unbound_ >>= 1) {
    if (unbound_ & 1) sqlite3_bind_null(stmt_, index);
  }
}

// Reads the error before the reset, which returns the failed step's code again and leaves the
// statement ready for another run.
void CppSQLite3Statement::ThrowAfterReset() {
  const int extended = sqlite3_extended_errcode(db_);
  const std::string text = ErrorText(db_);
  const int rc = sqlite3_reset(stmt_);
  throw CppSQLite3Exception(rc, text, extended);
}

void CppSQLite3Statement::Bind(int index, std::string_view text) {
  Check();
  // Must come before the text is replaced: a statement part-way through its rows may still read
  // the old string in place.
  ResetIfBusy();
  int rc;
  if (text.data() && index >= 1 && static_cast<std::size_t>(index) <= texts_.size()) {
    std::string& kept = texts_[static_cast<std::size_t>(index) - 1];
    kept.assign(text);  // reuses the string's storage
    // SQLITE_STATIC spares SQLite a copy; it holds because the string stays untouched until this
    // parameter is bound again or the statement ends.
    rc = sqlite3_bind_text64(stmt_, index, kept.data(), kept.size(), SQLITE_STATIC, SQLITE_UTF8);
  } else {
    // A view without data binds NULL, whereas an empty text with data binds an empty string. An
    // index outside the parameters also lands here, and SQLite's refusal is thrown below.
    rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding string param");
  MarkBound(index);
}

void CppSQLite3Statement::Bind(int index, const char* text) {
  // A string_view must not be built from a null pointer, as it would measure its length.
  if (!text) {
    BindNull(index);
    return;
  }
  Bind(index, std::string_view(text));
}

void CppSQLite3Statement::Bind(int index, int value) {
  Check();
  ResetIfBusy();
  const int rc = sqlite3_bind_int(stmt_, index, value);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
  MarkBound(index);
}

void CppSQLite3Statement::BindInt64(int index, std::int64_t value) {
  Check();
  ResetIfBusy();
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
  MarkBound(index);
}

void CppSQLite3Statement::BindNull(int index) {
  Check();
  ResetIfBusy();
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding null param");
  MarkBound(index);
}

int CppSQLite3Statement::ParameterCount() const {
  Check();
  return sqlite3_bind_parameter_count(stmt_);
}

int CppSQLite3Statement::ExecDML() {
  Check();
  ResetIfBusy();
  NullUnbound();
  const int rc = sqlite3_step(stmt_);
  // A row counts as success too, so a statement that returns rows can be run here; only the first
  // step is taken.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) ThrowAfterReset();
  // SQLite counts only INSERT, UPDATE and DELETE, so after another kind of statement this is still
  // the count of an earlier one.
  const int changes = sqlite3_changes(db_);
  // Ends the run and its locks but keeps the bindings. A statement that stopped at a row is
  // finished by this reset, which can itself fail.
  const int resetCode = sqlite3_reset(stmt_);
  if (resetCode != SQLITE_OK) ThrowSqliteError(db_, resetCode);
  return changes;
}

// Takes the first step here, so the cursor starts on the first row or at its end. Binding or
// running the statement again resets it under any cursor still reading.
CppSQLite3Query CppSQLite3Statement::ExecQuery() {
  Check();
  ResetIfBusy();
  NullUnbound();
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt_, true, false);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt_, false, false);
  ThrowAfterReset();
}

// SQLite repeats the error of a failed last run here, so this can throw although the reset itself
// took place.
void CppSQLite3Statement::Reset() {
  Check();
  const int rc = sqlite3_reset(stmt_);
  if (rc != SQLITE_OK) ThrowSqliteError(db_, rc);
}

void CppSQLite3Statement::Finalize() {
  sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
  if (!stmt) return;
  // The lock succeeds only while the connection's cache exists. The texts travel with the
  // statement because its bindings still point into them.
  if (const auto home = std::exchange(home_, {}).lock()) {
    home->Give(std::exchange(slot_, nullptr), stmt, std::move(texts_));
    return;
  }
  const int rc = sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) ThrowSqliteError(db_, rc);
}

// ---- CppSQLite3DB ----

CppSQLite3DB::~CppSQLite3DB() { Close(); }

bool CppSQLite3DB::Open(const std::string& path, OpenMode mode) {
  Close();
  sqlite3* db = nullptr;
  // A connection serves one thread at a time (its statement cache is no safer), so SQLite's own lock per
  // call, taken on every column read, only costs time.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::kCreate ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied before the handle it belongs to is closed.
    lastError_ = CppSQLite3Exception(rc, ErrorText(db)).Message();
    sqlite3_close_v2(db);  // SQLite hands out a handle even when the open fails
    return false;
  }
  db_ = db;
  statements_ = std::make_shared<resdb::StatementCache>();
  // Comes before any statement is compiled, since SQL that names an unknown collation fails.
  RegisterLogicalCollation(db_);
  // Applies a timeout that may have been set while the connection was closed.
  SetBusyTimeout(busyTimeoutMs_);
  // Pages are read through a map of the file: a start that lists every table would otherwise copy each page
  // in with a system call and keep a copy per connection. Where the file cannot be mapped, SQLite reads it
  // as before, so the outcome is not checked.
  sqlite3_exec(db_, "PRAGMA mmap_size = 268435456;", nullptr, nullptr, nullptr);
  return true;
}

namespace {
// Where SQLite keeps the schema: its rows change with every statement that changes the schema, which is asked
// about as such, and also when a virtual table (pragma_table_info) is first declared on a connection, which
// changes nothing in the file.
bool IsSchemaTable(const char* table) {
  if (!table) return false;
  const std::string_view name(table);
  return name == "sqlite_master" || name == "sqlite_schema" || name == "sqlite_temp_master" ||
         name == "sqlite_temp_schema";
}

// SQLite's authorizer: the actions that change the main file ask the gate; temporary tables do not.
int AskWriteGate(void* gate, int action, const char* table, const char*, const char* database, const char*) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (IsSchemaTable(table)) return SQLITE_OK;
      [[fallthrough]];
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      // Only the name "temp" is exempt: a change to an attached database, or one reported without
      // a database name, asks the gate as well. SQLITE_DENY makes the compilation fail.
      if (database && std::string_view(database) == "temp") return SQLITE_OK;
      return static_cast<IWriteGate*>(gate)->MayWrite() ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}
// SQLite calls it only for transactions that wrote; the commit goes on unless the gate refuses it, and then
// SQLite rolls the transaction back.
int TellCommit(void* gate) {
  // Runs inside SQLite's commit hook, before the commit is finished. SQLite forbids using the
  // connection from there, so neither gate call may run statements on it.
  auto* const asked = static_cast<IWriteGate*>(gate);
  if (!asked->MayCommit()) return 1;
  asked->Committed();
  return 0;
}
}  // namespace

// SQLite gets a bare pointer, so both hooks are switched to the new gate before the assignment
// drops the old one. A null gate removes them. On a closed connection nothing is kept, so call
// this after each Open.
void CppSQLite3DB::SetWriteGate(std::shared_ptr<IWriteGate> gate) {
  if (!db_) return;
  sqlite3_set_authorizer(db_, gate ? AskWriteGate : nullptr, gate.get());
  sqlite3_commit_hook(db_, gate ? TellCommit : nullptr, gate.get());
  writeGate_ = std::move(gate);
}

bool CppSQLite3DB::Close() {
  if (!db_) return true;
  // A close deferred for statements still alive must not leave them a gate that may be gone.
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  sqlite3_commit_hook(db_, nullptr, nullptr);
  writeGate_.reset();
  // Goes before cached_ is cleared: those statements then find no cache to return to and finalize
  // themselves.
  statements_.reset();  // statements still in use are finalized when they end
  cached_.clear();
  // close_v2 defers the close until statements still alive are finalized, so a handle never leaks.
  if (sqlite3_close_v2(db_) != SQLITE_OK) {
    lastError_ = CppSQLite3Exception(kCppSqliteError, "Unable to close database").Message();
    return false;
  }
  db_ = nullptr;
  return true;
}

// Take has three outcomes: a slot with an idle statement, which is reused; a slot without one,
// which the newly compiled statement will return to; or no slot, in which case the statement is
// finalized when it ends. Only the first statement of the text is compiled.
CppSQLite3Statement CppSQLite3DB::CompileStatement(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> texts;
  resdb::StatementSlot* slot = statements_ ? statements_->Take(sql, stmt, texts) : nullptr;
  if (stmt) return CppSQLite3Statement(db_, stmt, statements_, slot, true, std::move(texts));
  int code = 0;
  if (db_) code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (code != SQLITE_OK) {
    lastError_ = ErrorText(db_);
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  if (!stmt) {
    // Take has handed the slot out, so it goes back empty.
    if (slot) statements_->Give(slot, nullptr, {});
    return CppSQLite3Statement::Uncompiled(db_, code, lastError_);
  }
  if (!slot) return CppSQLite3Statement(db_, stmt);
  return CppSQLite3Statement(db_, stmt, statements_, slot, false);
}

// The reference stays good until Close, as a map never moves its entries. Unlike CompileStatement,
// a repeated request leaves the last values bound, so bind every parameter each time.
CppSQLite3Statement& CppSQLite3DB::CachedStatement(const std::string& sql) {
  if (const auto found = cached_.find(sql); found != cached_.end()) {
    // A statement that has run must be reset before it takes new values; an error it reports here belongs to
    // its last run, which was already reported.
    try {
      found->second.Reset();
    } catch (const CppSQLite3Exception&) {
    }
    return found->second;
  }
  CppSQLite3Statement stmt = CompileStatement(sql);
  if (!stmt.IsCompiled()) {
    // One object serves all failed texts, so the next failure overwrites what an earlier reference
    // shows.
    uncompiled_ = std::move(stmt);
    return uncompiled_;
  }
  return cached_.emplace(sql, std::move(stmt)).first->second;
}

// An empty result and a failure differ: no rows gives a cursor whose Eof() is true, while a
// failure or a blank text gives one without a statement, whose Eof() throws. Check HasStatement()
// first.
CppSQLite3Query CppSQLite3DB::ExecQuery(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (!db_ || sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK ||
      !stmt) {
    if (db_) lastError_ = ErrorText(db_);
    sqlite3_finalize(stmt);
    return {};
  }
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, true, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, false, true);
  lastError_ = ErrorText(db_);
  sqlite3_finalize(stmt);
  return {};
}

// Opens no transaction of its own, so statements that ran before a failing one keep their effect.
// On a closed connection the last error is left as it was.
int CppSQLite3DB::ExecDML(std::string_view sql) {
  if (!db_) return SQLITE_MISUSE;
  const char* next = sql.data();
  const char* end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, next, static_cast<int>(end - next), &stmt, &tail);
    if (rc != SQLITE_OK) {
      lastError_ = ErrorText(db_);
      return rc;
    }
    // Moves past the statement just compiled. For "DELETE FROM a; -- end" the first pass runs the
    // delete; the second compiles only the comment, gets no statement and ends the loop.
    next = tail ? tail : end;
    if (!stmt) continue;  // blanks or a comment
    // Rows are discarded, but the statement must be stepped to its end to do all its work.
    do {
      rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
      lastError_ = ErrorText(db_);
      sqlite3_finalize(stmt);
      return rc;
    }
    sqlite3_finalize(stmt);
  }
  return SQLITE_OK;
}

int CppSQLite3DB::ExecScript(const std::string& sql) {
  if (!db_) return SQLITE_MISUSE;
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) lastError_ = error ? error : ErrorText(db_);
  // SQLite allocated the message, so it must free it; null is accepted.
  sqlite3_free(error);
  return rc;
}

// A plain begin is deferred: the file is locked only at the first read or write, so a busy store
// shows up there. A begin inside an open transaction fails.
int CppSQLite3DB::BeginTransaction() { return ExecDML("begin transaction"); }
// A commit refused as busy leaves the transaction open, to be committed again or rolled back.
int CppSQLite3DB::CommitTransaction() { return ExecDML("commit transaction"); }
int CppSQLite3DB::RollbackTransaction() { return ExecDML("rollback transaction"); }

void CppSQLite3DB::SetBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  if (db_) resdb::WaitWhileBusy(db_, milliseconds);
}

int CppSQLite3DB::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

// Autocommit is off from begin to the end of the transaction, and also within a savepoint opened
// on its own.
bool CppSQLite3DB::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

// The null name asks for the highest state over all attached databases. After a begin without any
// write, InTransaction() is true and this is false.
bool CppSQLite3DB::Writing() const { return db_ && sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE; }

void CppSQLite3DB::ResetUnfinishedStatements() {
  if (!db_) return;
  // With nothing of the cache in use, only the kept statements need a look, which avoids walking
  // all the idle ones.
  if (statements_ && statements_->InUse() == 0) {
    for (auto& [sql, stmt] : cached_) {
      if (stmt.IsCompiled()) stmt.ResetIfBusy();
    }
    return;
  }
  // Walks every statement SQLite has on this connection, including those of ExecQuery cursors. A
  // cursor still open on one loses its place: its next step starts again at the first row.
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db_, nullptr); stmt; stmt = sqlite3_next_stmt(db_, stmt)) {
    if (sqlite3_stmt_busy(stmt)) sqlite3_reset(stmt);
  }
}
