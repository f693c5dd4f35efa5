/*
 * Runs the database object's connections, writes and notices. A write takes the caller's
 * connection or one from Connect, runs the given work, and on success offers a notice; on failure
 * it checks whether the store can be written at all. The check and gate decide whether connections
 * may write, and the check's commit count also tells when the remembered root groups are out of
 * date.
 */
#include "resdb/lorq_db.h"

#include "platform/access_refusal.h"
#include "platform/debug_output.h"
#include "platform/problem_report.h"
#include "resdb/operation_connection.h"
#include "resdb/store_refusal.h"

CLORQDB::CLORQDB() : defaultTable_(std::make_unique<CLORQResourceTable>(0, "", "")) {}
CLORQDB::~CLORQDB() = default;

void CLORQDB::SetNoticeLink(std::shared_ptr<IResNoticeLink> link) {
  std::lock_guard lock(linkMutex_);
  link_ = std::move(link);
}

std::unique_ptr<CppSQLite3DB> CLORQDB::OpenConnection() {
  auto db = OpenPrivateConnection();
  // A connection that cannot begin its transaction is closed here, so a non-null result is inside
  // one.
  if (db && db->BeginTransaction() != 0) {
    platform::DebugOutput(db->LastError());
    return nullptr;
  }
  return db;
}

std::unique_ptr<CppSQLite3DB> CLORQDB::OpenPrivateConnection() {
  return resdb::OpenStoreConnection(path_, nullptr, gate_);
}

void CLORQDB::StartStoreCheck() {
  if (check_) check_->Start();
}

bool CLORQDB::StoreIsSound() { return !check_ || check_->MayWrite(); }

resdb::OperationConnection CLORQDB::Connect(CppSQLite3DB* db) { return resdb::OperationConnection(db, pool_, path_); }

void CLORQDB::KeepSoleRoots(std::map<std::string, std::int32_t> leaves) {
  std::lock_guard lock(soleRootsMutex_);
  soleRoots_ = std::move(leaves);
  // SoleRootLeaf compares this count: roots kept at 5 commits are no longer used once the count is
  // 6.
  soleRootsCommits_ = check_ ? check_->Commits() : 0;
}

std::int32_t CLORQDB::SoleRootLeaf(const std::string& groupOid) {
  std::lock_guard lock(soleRootsMutex_);
  // Giving 0 for out-of-date roots makes no claim about the group; the caller must find its member
  // type another way.
  if (!check_ || check_->Commits() != soleRootsCommits_) return 0;
  const auto found = soleRoots_.find(groupOid);
  return found == soleRoots_.end() ? 0 : found->second;
}

// Roots, pool, gate and check all belong to the old path, so they are dropped before the new one
// is set.
void CLORQDB::SetDatabasePath(std::string path) {
  {
    std::lock_guard lock(soleRootsMutex_);
    soleRoots_.clear();
  }
  pool_.Clear();
  pool_.SetWriteGate(nullptr);
  gate_.reset();
  check_.reset();
  path_ = std::move(path);
}

void CLORQDB::SendNotice(const std::function<std::string()>& build) {
  std::shared_ptr<IResNoticeLink> link;
  {
    // The link is copied under the lock and used outside it, so a slow send does not block
    // SetNoticeLink, and a link replaced meanwhile stays alive until the send ends.
    std::lock_guard lock(linkMutex_);
    link = link_;
  }
  if (!link) return;
  // A notice that cannot be built or sent changes nothing about the write that has taken place.
  try {
    if (!link->IsNormal()) return;
    link->SendData("RES_DATA", build());
  } catch (const std::exception& e) {
    platform::DebugOutput(e.what());
  } catch (...) {
  }
}

void CLORQDB::RunWrite(CppSQLite3DB* given, RESULT_PAIR& result,
                       const std::function<RESULT_PAIR(CppSQLite3DB&)>& write,
                       const std::function<std::string()>& buildNotice) {
  auto db = Connect(given);
  if (!db) {
    result = resdb::DbResult(resdb::kNoConnection);
    return;
  }
  result = write(*db);
  if (result == resdb::DbResult(resdb::kOk)) {
    // A working write rearms the report, so a later refusal is told again.
    unwritableTold_ = false;
    SendNotice(buildNotice);
  } else {
    TellIfUnwritable();
  }
}

void CLORQDB::TellIfUnwritable() {
  // A store that moved away is told as such, whatever its rights.
  if (gate_ && !gate_->StillHeld()) return;
  const auto refusal = platform::WriteRefusal(path_);
  // The flag is set only when there is a refusal; a failure for another reason does not use up the
  // one report.
  if (!refusal || unwritableTold_.exchange(true)) return;
  // Once, until a write works again: every save that follows fails for the same reason.
  platform::ReportProblem(resdb::StoreRefusalLine(path_, *refusal, resdb::StoreUse::kWrite));
}

void CLORQDB::RunStoreWrite(CppSQLite3DB* db, RESULT_PAIR& result, const std::function<void(CppSQLite3DB&)>& work,
                            const std::function<std::string()>& buildNotice) {
  RunWrite(db, result, [&](CppSQLite3DB& c) { return resdb::RunAtomically(c, work); }, buildNotice);
}
