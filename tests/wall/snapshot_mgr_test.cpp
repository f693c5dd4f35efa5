// The snapshot manager as this system builds it: disabled, it writes nothing and finishes nothing.
#include <filesystem>

#include "open_close_fixture.h"
#include "wall/snapshot_mgr.h"
#include "wall/wall_codes.h"

namespace {

using SnapshotMgrTest = OpenCloseTest;

// Collects the paths of a whole folder tree into a set, which the test takes before and after it
// drives a disabled manager. The test works from inside a temporary folder, so a file written by a
// relative path would show up in the second set.
std::set<std::filesystem::path> SnapshotFolderFiles(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.insert(entry.path());
  return files;
}

TEST_F(SnapshotMgrTest, DisabledItWritesNothingAndAReportFinishesNothing) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0)}), wallcode::kOk);
  test_support::TempFolder work;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(work.Path());
  CLORQSnapshotMgr snapshots(Manager());
  EXPECT_EQ(snapshots.State(), CLORQSnapshotMgr::kDisabled);
  const auto before = SnapshotFolderFiles(work.Path());
  // Emptied after the window is opened, so that the checks below see only what the snapshot calls
  // add.
  poster.taken.clear();
  trace.Clear();
  snapshots.TakeSnapshot();
  snapshots.OnSnapshotDone(processorOid);
  snapshots.OnSnapshotDone("ZEMB_PROCESSOR.any");
  EXPECT_EQ(SnapshotFolderFiles(work.Path()), before);
  EXPECT_TRUE(MessageCodes().empty());
  EXPECT_TRUE(trace.Calls().empty());
  EXPECT_EQ(Handles(*wall).size(), 1u);
  std::filesystem::current_path(previous);
}

}  // namespace
