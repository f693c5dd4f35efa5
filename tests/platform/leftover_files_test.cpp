/*
 * Checks which leftover files are cleared away, going by the process id in their names. The folder
 * is filled with names that must stay and names that must go, all built around the id of a child
 * that has ended. After the call both the returned paths and what is left in the folder are
 * compared, so a file removed but not reported, or the reverse, shows.
 */
#include "platform/leftover_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended (a child that exited and was reaped).
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Reaped by now, so the id no longer belongs to a process; before the wait a zombie would still
  // hold it.
  return child;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Sorted because a directory listing comes in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LeftoverFiles, RemovesOnlyWhatAnEndedWriterLeft) {
  test_support::TempFolder temp;
  const fs::path& folder = temp.Path();
  const std::string ended = std::to_string(EndedProcess());
  const std::string self = std::to_string(::getpid());
  // The id must be whole digits that end the name or are followed by a dash: for 5120, "tmp-5120"
  // and "tmp-5120-a1b2c3" go, while "tmp-x5120" and "tmp-5120x" stay.
  const std::vector<std::string> kept = {
      "Config.INI",
      "Config.INI.tmp-" + self + "-a1b2c3",  // this process may be writing it
      "Config.INI.tmp-1-a1b2c3",             // a process that runs
      "Config.INI.tmp-x" + ended,            // not a writer's name
      "Config.INI.tmp-" + ended + "x",
      "Config.INI.tmp-",
      "Other.tmp-" + ended + "-a",
      "Resource.db.creating-" + ended,       // another prefix
  };
  const std::vector<std::string> removed = {"Config.INI.tmp-" + ended + "-a1b2c3", "Config.INI.tmp-" + ended};
  for (const auto& name : kept) test_support::WriteBytes(folder / name, "x");
  for (const auto& name : removed) test_support::WriteBytes(folder / name, "x");
  fs::create_directory(folder / ("Config.INI.tmp-" + ended + "-dir"));  // not a file: stays

  auto gone = platform::RemoveTemporariesOfEndedWriters(folder / "Config.INI");
  std::vector<std::string> goneNames;
  for (const auto& path : gone) goneNames.push_back(path.filename().string());
  std::sort(goneNames.begin(), goneNames.end());
  std::vector<std::string> expected = removed;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(goneNames, expected);

  std::vector<std::string> left = kept;
  left.push_back("Config.INI.tmp-" + ended + "-dir");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Names(folder), left);

  // The store's creation files and their journal go by their own prefix.
  test_support::WriteBytes(folder / ("Resource.db.creating-" + ended + "-journal"), "x");
  // Two, because the creation file from the kept list outlived the first call, whose prefix it
  // lacks, and the journal was just added.
  EXPECT_EQ(platform::RemoveFilesOfEndedWriters(folder, "Resource.db.creating-").size(), 2u);
  EXPECT_FALSE(fs::exists(folder / ("Resource.db.creating-" + ended)));
  // A folder that does not exist gives an empty list instead of an exception.
  EXPECT_TRUE(platform::RemoveFilesOfEndedWriters(folder / "missing", "x").empty());
}

}  // namespace
