#pragma once
// A start on a store that another program holds, that cannot be held, or that is a link whose target is missing
// (resdb/store_link.h) goes no further: it says why in one line on standard error and, on a display someone
// sees, in a message box, which a stop request closes too. The program's own start and zemb_store_check, which
// scripts/start.sh asks before it starts a display, say it alike.
#include <filesystem>
#include <optional>
#include <string>

#include "server/store_lock.h"

class QApplication;

// The refusal's line in the interface's language.
std::string StoreRefusalLine(const std::filesystem::path& store, const STORE_REFUSAL& refusal);

// A refused start's line in the interface's language and its exit code.
struct START_REFUSAL {
  std::string line;
  int exitCode = kStoreHeldExitCode;
};
// Why a start on store goes no further before it reads the store: lock refused it, or the store is a link whose
// target is missing (with resdb::kStoreLinkTargetMissingExitCode); none when it may go on.
std::optional<START_REFUSAL> RefusalBeforeTheStore(const std::filesystem::path& store, const StoreLock& lock);

// Says line (as zemb's: "zemb: <line>") and shows the box when application is on a display someone
// sees; returns exitCode, the refused start's exit code (kStoreHeldExitCode, or
// resdb::kStoreLinkTargetMissingExitCode for a store whose link's target is missing).
int RefuseStart(QApplication* application, const std::string& line, int exitCode = kStoreHeldExitCode);
