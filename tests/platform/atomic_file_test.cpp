#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WriteBytes;

TEST(FileInFolder, ReplacesAndRemovesWithoutFollowingLinks) {
  test_support::TempFolder temp;
  const fs::path folder = temp.Path() / "own";
  const fs::path outside = temp.Path() / "outside.xml";
  fs::create_directory(folder);
  WriteBytes(outside, "outside");

  std::string error;
  ASSERT_TRUE(platform::ReplaceFileInFolder(folder, "W1.xml", "one", &error, 0600)) << error;
  EXPECT_EQ(ReadBytes(folder / "W1.xml"), "one");
  EXPECT_EQ(fs::status(folder / "W1.xml").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A link planted in the folder is replaced itself; the file it names stays as it was.
  fs::create_symlink(outside, folder / "W2.xml");
  ASSERT_TRUE(platform::ReplaceFileInFolder(folder, "W2.xml", "two", &error)) << error;
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(folder / "W2.xml")));
  EXPECT_EQ(ReadBytes(folder / "W2.xml"), "two");
  EXPECT_EQ(ReadBytes(outside), "outside");
  fs::create_symlink(outside, folder / "W3.xml");
  ASSERT_TRUE(platform::RemoveFileInFolder(folder, "W3.xml", &error)) << error;
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "W3.xml")));
  EXPECT_EQ(ReadBytes(outside), "outside");
  EXPECT_TRUE(platform::RemoveFileInFolder(folder, "missing.xml", &error));

  // Names that are no plain names, and a folder that is a link, are refused.
  for (const char* name : {"", ".", "..", "../outside.xml", "sub/W.xml", "/tmp/W.xml"}) {
    EXPECT_FALSE(platform::ReplaceFileInFolder(folder, name, "x", &error)) << name;
    EXPECT_FALSE(platform::RemoveFileInFolder(folder, name, &error)) << name;
  }
  fs::create_directory_symlink(temp.Path(), temp.Path() / "linked");
  EXPECT_FALSE(platform::ReplaceFileInFolder(temp.Path() / "linked", "outside.xml", "x", &error));
  EXPECT_FALSE(platform::RemoveFileInFolder(temp.Path() / "linked", "outside.xml", &error));
  EXPECT_EQ(ReadBytes(outside), "outside");

  // Nothing but the files themselves is left in the folder.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++entries;
    EXPECT_EQ(entry.path().filename().string().find(platform::kTemporaryMarker), std::string::npos);
  }
  EXPECT_EQ(entries, 2);
}

}  // namespace
