// A rename that never replaces what has the new name: a file, or a symbolic link whose target is missing (a store
// linked in from a disk not mounted yet), which is neither followed nor put aside.
#include "platform/rename_without_replacing.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace rename_test {
// A file system without hard links (vfat, some network shares), for the cases that ask for one.
bool g_noHardLinks = false;
}  // namespace rename_test

// Every hard link of this test program comes here and goes on to the system's, but those of a case that plays a
// file system without them.
extern "C" int link(const char* from, const char* to) {
  if (rename_test::g_noHardLinks) {
    errno = EPERM;
    return -1;
  }
  using Link = int (*)(const char*, const char*);
  static const auto system = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
  return system(from, to);
}

namespace {
namespace fs = std::filesystem;
using test_support::ReadBytes;

// Both ways of naming: a rename, and a hard link beside it (which falls back to that rename where the file system
// has no hard links).
TEST(RenameWithoutReplacing, TakesAFreeNameAndLeavesWhatHasTheNameAsItIs) {
  test_support::TempFolder temp;
  const fs::path from = temp.Path() / "new", to = temp.Path() / "Resource.db";
  const fs::path target = temp.Path() / "disk" / "Resource.db";
  const struct {
    const char* what;
    void (*make)(const fs::path& to, const fs::path& target);
  } taken[] = {
      {"a file", [](const fs::path& t, const fs::path&) { test_support::WriteBytes(t, "there"); }},
      {"a link whose target is missing", [](const fs::path& t, const fs::path& g) { fs::create_symlink(g, t); }},
  };
  const struct {
    const char* what;
    std::error_code (*name)(const fs::path& from, const fs::path& to);
    bool hardLinks;
  } namings[] = {{"renamed", platform::RenameWithoutReplacing, true},
                 {"named", platform::NameWithoutReplacing, true},
                 {"named where the file system has no hard links", platform::NameWithoutReplacing, false}};
  for (const auto& naming : namings) {
    SCOPED_TRACE(naming.what);
    rename_test::g_noHardLinks = !naming.hardLinks;
    for (const auto& c : taken) {
      SCOPED_TRACE(c.what);
      fs::remove(to);
      test_support::WriteBytes(from, "made");
      c.make(to, target);
      const fs::file_status before = fs::symlink_status(to);
      EXPECT_EQ(naming.name(from, to), std::errc::file_exists);
      EXPECT_EQ(fs::symlink_status(to).type(), before.type());
      EXPECT_EQ(ReadBytes(from), "made") << "nothing was moved";
      EXPECT_FALSE(fs::exists(target.parent_path())) << "nothing was made through the link";
    }
    fs::remove(to);
    EXPECT_FALSE(naming.name(from, to));
    EXPECT_EQ(ReadBytes(to), "made");
    // A hard link leaves the first name too, a rename does not.
    EXPECT_EQ(fs::exists(from), naming.name == platform::NameWithoutReplacing && naming.hardLinks);
    fs::remove(from);
  }
  rename_test::g_noHardLinks = false;
}

}  // namespace
