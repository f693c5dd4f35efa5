/*
 * The system call that gives the name also refuses a taken one, leaving no gap between check and
 * naming.
 */
#include "platform/rename_without_replacing.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace platform {

std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return {errno, std::generic_category()};
}

std::error_code NameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_hard_link(from, to, ec);
  // A taken name is final; after any other link error the rename's result is returned.
  if (ec && ec != std::errc::file_exists) ec = RenameWithoutReplacing(from, to);
  return ec;
}

}  // namespace platform
