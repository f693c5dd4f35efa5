#pragma once
// First-start creation of Resource.db from the schema script the program carries.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace resdb {
// Fills text with the schema script; true when it is not empty.
bool LoadSchemaScript(std::string& text);
// The tables the schema script makes, in its order.
std::vector<std::string> SchemaTableNames();

// The creation's temporary file is the file's name, this marker and the creating process's id (its journal
// adds "-journal"), so that a later start can remove what a killed creation left.
inline constexpr const char* kCreatingMarker = ".creating-";

enum class SchemaCreation {
  kCreated,         // the file did not exist and now holds the whole schema
  kAlreadyPresent,  // the file exists; nothing was run
  kFailed,          // nothing was created (error tells why)
};

struct SchemaCreationResult {
  SchemaCreation outcome = SchemaCreation::kFailed;
  std::string error;
};

// Creates file from the schema script when nothing has its name. The script runs in one transaction on a
// temporary file beside it, which takes the final name only after the commit, so a failed or interrupted
// creation leaves no file and the next start tries again; what has the name meanwhile is kept. A symbolic link
// at file is never replaced: one whose target is missing (resdb/store_link.h) fails the creation. The file is
// readable by its owner only. The administrator's row gets the hash of adminPassword (the value of the
// default-password setting).
SchemaCreationResult CreateResourceDatabase(const std::filesystem::path& file, std::string_view adminPassword);

// The creation's last step: gives the finished temporary file temp the name file without replacing what has
// that name, a store another start published since this one looked (the store, kAlreadyPresent) or a symbolic
// link, which is neither followed nor replaced. temp is gone afterwards; error is set on kFailed.
SchemaCreation PublishResourceDatabase(const std::filesystem::path& temp, const std::filesystem::path& file,
                                       std::string& error);
}  // namespace resdb
