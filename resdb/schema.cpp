/*
 * Creates the resource database so that its final name appears only once the content is complete.
 * CreateResourceDatabase makes an owner-only temporary file, FillDatabase runs the schema script
 * and sets the administrator's password hash in it, and PublishResourceDatabase gives it the real
 * name without replacing a file already there. The helpers report failure as a message, and an
 * empty string lets the next step run.
 */
#include "resdb/schema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/debug_output.h"
#include "platform/password.h"
#include "platform/rename_without_replacing.h"
#include "resdb/sqlite_wrapper.h"
#include "resdb/store_link.h"
#include "resources/schema_script.h"
#include "resources/schema_tables.h"

namespace resdb {
namespace fs = std::filesystem;

namespace {
// One minute: how long SQLite keeps retrying a locked database before it reports busy.
constexpr int kCreationBusyTimeoutMs = 60000;

// For cleanup, where a missing file is normal and a failure must not hide the actual result.
void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::string CreateOwnerOnly(const fs::path& path) {
  // O_EXCL fails if the name exists in any form, so leftovers must be removed beforehand.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot create " + path.string() + ": " + std::strerror(errno);
  // A umask of 0200 would turn the requested 0600 into 0400; fchmod is not subject to it.
  const bool owned = ::fchmod(fd, 0600) == 0;  // whatever the umask
  ::close(fd);
  return owned ? std::string() : "cannot protect " + path.string() + ": " + std::strerror(errno);
}

// Runs the script and stores the administrator's password hash, all in one transaction.
std::string FillDatabase(const fs::path& temp, const std::string& script, std::string_view adminPassword) {
  CppSQLite3DB db;
  db.SetBusyTimeout(kCreationBusyTimeoutMs);
  if (!db.Open(temp.string())) return "cannot create " + temp.string() + ": " + db.LastError();
  if (db.BeginTransaction() != 0) return db.LastError();
  if (db.ExecScript(script) != 0) return "schema script failed: " + db.LastError();
  const std::string hash = platform::HashPassword(adminPassword);
  if (hash.empty()) return "cannot hash the administrator password";
  try {
    auto stmt = db.CompileStatement("UPDATE ZEMB_CLIENT SET PASSWORD = ? WHERE OID = 'ZEMB_CLIENT.admin';");
    stmt.Bind(1, hash);
    // Exactly one row must match, or the store would be published without a usable administrator
    // password.
    if (stmt.ExecDML() != 1) return "the schema script seeds no administrator";
  } catch (const CppSQLite3Exception& e) {
    return e.Message();
  }
  if (db.CommitTransaction() != 0) return "commit failed: " + db.LastError();
  // Closed before publishing, while the journal name still matches the file's.
  if (!db.Close()) return db.LastError();
  return {};
}
}  // namespace

SchemaCreation PublishResourceDatabase(const fs::path& temp, const fs::path& file, std::string& error) {
  const std::error_code ec = platform::NameWithoutReplacing(temp, file);
  // Safe for every outcome: the content is either under its final name by now or not wanted.
  RemoveQuietly(temp);
  if (!ec) return SchemaCreation::kCreated;
  // Another process finished first; its store stays and this one is dropped.
  if (ec == std::errc::file_exists) return SchemaCreation::kAlreadyPresent;
  error = "cannot name " + file.string() + ": " + ec.message();
  return SchemaCreation::kFailed;
}

bool LoadSchemaScript(std::string& text) {
  text = resources::SchemaScript();
  return !text.empty();
}

std::vector<std::string> SchemaTableNames() {
  const std::span<const std::string_view> names = resources::SchemaTableNames();
  return {names.begin(), names.end()};
}

SchemaCreationResult CreateResourceDatabase(const fs::path& file, std::string_view adminPassword) {
  SchemaCreationResult result;
  // A link whose target is missing (its disk not mounted yet) is not the store's place to make a new one in.
  if (const auto target = MissingLinkTarget(file)) {
    result.error = "no store is made: " + file.string() + " is a symbolic link to " + target->string() +
                   ", which is not there";
    platform::DebugOutput(result.error);
    return result;
  }
  std::error_code ec;
  // symlink_status does not follow links, so whatever holds the name counts as present.
  if (fs::exists(fs::symlink_status(file, ec))) {
    result.outcome = SchemaCreation::kAlreadyPresent;
    return result;
  }
  std::string script;
  if (!LoadSchemaScript(script)) {
    result.error = "the program carries no schema script";
    platform::DebugOutput(result.error);
    return result;
  }
  fs::path temp = file;
  // The process id keeps simultaneous creators apart, and the shared directory keeps both names on
  // one file system.
  temp += kCreatingMarker + std::to_string(::getpid());
  RemoveQuietly(temp);
  fs::path journal = temp;
  journal += "-journal";
  // SQLite could otherwise roll a leftover journal back into the new file.
  RemoveQuietly(journal);

  // The store holds the users' password hashes: it is made owner-only before SQLite writes anything into
  // it (and SQLite gives its journal the same mode).
  result.error = CreateOwnerOnly(temp);
  if (result.error.empty()) result.error = FillDatabase(temp, script, adminPassword);
  if (result.error.empty()) {
    result.outcome = PublishResourceDatabase(temp, file, result.error);
  } else {
    RemoveQuietly(temp);
  }
  RemoveQuietly(journal);
  if (result.outcome == SchemaCreation::kFailed) platform::DebugOutput(result.error);
  return result;
}
}  // namespace resdb
