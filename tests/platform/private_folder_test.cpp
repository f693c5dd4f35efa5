#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A folder already there is used as it is; a link or a file in its place is no folder of ours.
TEST(PrivateFolder, AFolderThereIsKeptAndALinkInItsPlaceRefused) {
  test_support::TempFolder temp;
  const fs::path existing = temp.Path() / "existing";
  fs::create_directory(existing);
  fs::permissions(existing, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_TRUE(platform::CreatePrivateFolder(existing));
  EXPECT_EQ(ModeOf(existing), 0750u);

  const fs::path link = temp.Path() / "link";
  fs::create_directory_symlink(existing, link);
  platform::WORDS error;
  EXPECT_FALSE(platform::CreatePrivateFolder(link, &error));
  EXPECT_EQ(error, platform::WORDS("not a folder: " + link.string(), link.string() + " 不是文件夹"));

  const fs::path made = temp.Path() / "made";
  EXPECT_TRUE(platform::CreatePrivateFolder(made));
  EXPECT_EQ(ModeOf(made), 0700u);
  EXPECT_FALSE(platform::CreatePrivateFolder(temp.Path() / "no" / "such", &error));
}

// The folders above are made from the top down; the one that cannot be made is named with the true reason.
TEST(PrivateFolder, TheFoldersAboveAreMadeAndTheOneThatCannotBeIsNamed) {
  test_support::TempFolder temp;
  platform::WORDS error;
  EXPECT_TRUE(platform::CreateFoldersAbove(temp.Path() / "a" / "b" / "c", &error)) << error.en;
  EXPECT_TRUE(fs::is_directory(temp.Path() / "a" / "b"));
  EXPECT_FALSE(fs::exists(temp.Path() / "a" / "b" / "c"));
  EXPECT_TRUE(platform::CreateFoldersAbove(temp.Path() / "a" / "b" / "c", &error)) << "made already";

  test_support::WriteBytes(temp.Path() / "file", "x");
  EXPECT_FALSE(platform::CreateFoldersAbove(temp.Path() / "file" / "x" / "y", &error));
  const std::string named = (temp.Path() / "file" / "x").string();
  EXPECT_EQ(error, platform::WORDS("cannot create " + named + ": Not a directory", "无法创建 " + named + "：不是文件夹"));
}

}  // namespace
