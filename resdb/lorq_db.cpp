#include "resdb/lorq_db.h"

#include "platform/debug_output.h"
#include "platform/problem_report.h"
#include "platform/write_refusal.h"
#include "resdb/operation_connection.h"


CLORQDB::CLORQDB() : defaultTable_(std::make_unique<CLORQResourceTable>(0, "", "")) {}
CLORQDB::~CLORQDB() = default;

void CLORQDB::SetNoticeLink(std::shared_ptr<IResNoticeLink> link) {
  std::lock_guard lock(linkMutex_);
  link_ = std::move(link);
}

std::unique_ptr<CppSQLite3DB> CLORQDB::OpenConnection() {
  auto db = OpenPrivateConnection();
  if (db && db->BeginTransaction() != 0) {
    platform::DebugOutput(db->LastError());
    return nullptr;
  }
  return db;
}

std::unique_ptr<CppSQLite3DB> CLORQDB::OpenPrivateConnection() {
  return resdb::OpenStoreConnection(path_, nullptr, check_);
}

void CLORQDB::StartStoreCheck() {
  if (check_) check_->Start();
}

bool CLORQDB::StoreIsSound() { return !check_ || check_->MayWrite(); }

resdb::OperationConnection CLORQDB::Connect(CppSQLite3DB* db) { return resdb::OperationConnection(db, pool_, path_); }

void CLORQDB::KeepSoleRoots(std::map<std::string, std::int32_t> leaves) {
  std::lock_guard lock(soleRootsMutex_);
  soleRoots_ = std::move(leaves);
  soleRootsCommits_ = check_ ? check_->Commits() : 0;
}

std::int32_t CLORQDB::SoleRootLeaf(const std::string& groupOid) {
  std::lock_guard lock(soleRootsMutex_);
  if (!check_ || check_->Commits() != soleRootsCommits_) return 0;
  const auto found = soleRoots_.find(groupOid);
  return found == soleRoots_.end() ? 0 : found->second;
}

void CLORQDB::SetDatabasePath(std::string path) {
  {
    std::lock_guard lock(soleRootsMutex_);
    soleRoots_.clear();
  }
  pool_.Clear();
  pool_.SetWriteGate(nullptr);
  check_.reset();
  path_ = std::move(path);
}

void CLORQDB::SendNotice(const std::function<std::string()>& build) {
  std::shared_ptr<IResNoticeLink> link;
  {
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
    unwritableTold_ = false;
    SendNotice(buildNotice);
  } else {
    TellIfUnwritable();
  }
}

namespace {

// The reason and until when nothing is saved, with the command that gives this user the right where its rights
// refuse: root gives another user's file or folder to this user, the user's own is made writable.
std::string RefusalTail(const platform::WRITE_REFUSAL& refusal) {
  const std::string refused = refusal.refused.string();
  const std::string until = refusal.isFolder ? "it does" : "it can be";
  if (!refusal.byRights) return "(" + refusal.reason + "); nothing is saved until " + until;
  if (refusal.otherOwner.empty()) {
    return "(" + refusal.reason + "); nothing is saved until " + until + ": chmod " +
           (refusal.isFolder ? "u+wx " : "u+w ") + refused;
  }
  return "(" + refusal.reason + ": it is " + refusal.otherOwner + "'s, and this user is " + refusal.user +
         "); nothing is saved until root gives it to this user: sudo chown " + refusal.user + " " + refused;
}

}  // namespace

void CLORQDB::TellIfUnwritable() {
  const auto refusal = platform::WriteRefusal(path_);
  if (!refusal || unwritableTold_.exchange(true)) return;
  // Once, until a write works again: every save that follows fails for the same reason.
  if (refusal->isFolder) {
    platform::ReportProblem("the resource store " + path_ + " cannot be written: its folder " +
                            refusal->refused.string() + " takes no new files " + RefusalTail(*refusal));
  } else {
    platform::ReportProblem("the resource store " + path_ + " cannot be written " + RefusalTail(*refusal));
  }
}

void CLORQDB::RunStoreWrite(CppSQLite3DB* db, RESULT_PAIR& result, const std::function<void(CppSQLite3DB&)>& work,
                            const std::function<std::string()>& buildNotice) {
  RunWrite(db, result, [&](CppSQLite3DB& c) { return resdb::RunAtomically(c, work); }, buildNotice);
}
