#pragma once
// Reading a whole settings file, safely: only a regular file is read (a FIFO or device never blocks the
// caller), and never more than a given number of bytes.
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/words.h"

namespace platform {

enum class FileRead {
  kOk,       // bytes holds the whole file
  kMissing,  // neither the file nor its folder exists
  kFailed,   // it exists but cannot be read whole; error says why, as what is said of the file ("cannot be opened: ...")
};

// Reads file into bytes. info (when given) receives the status of the file that was read.
FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes,
                         WORDS& error, struct stat* info = nullptr);

}  // namespace platform
