// The mount a path is on, as the mount table lists it: a bind mount is found by its own folder, not by the device
// it shares with the rest of its file system, and a mount covered by a later one is not the path's.
#include "platform/mount_point.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

// A table as the system writes it: the root, a disk, a read-only bind mount of one of its folders, a folder
// whose name has a space, and /proc.
constexpr char kTable[] =
    "29 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "31 29 8:17 / /srv rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
    "35 31 8:17 /zemb/wall /srv/zemb/wall ro,relatime shared:2 - ext4 /dev/sdb1 rw\n"
    "36 29 8:1 /data /srv\\040old ro,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "22 29 0:21 / /proc rw,nosuid - proc proc rw\n";

TEST(MountPoint, IsTheLongestMountPointAboveThePath) {
  const struct {
    const char* path;
    const char* mount;
  } cases[] = {
      {"/srv/zemb/wall/Resource.db", "/srv/zemb/wall"},
      {"/srv/zemb/wall", "/srv/zemb/wall"},
      {"/srv/zemb/wall2", "/srv"},
      {"/srv/zemb", "/srv"},
      {"/srv old/wall", "/srv old"},
      {"/srvx", "/"},
      {"/home/operator", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::MountPointIn(kTable, c.path), fs::path(c.mount)) << c.path;
  EXPECT_EQ(platform::MountPointIn("", "/srv"), fs::path()) << "no table";
}

// A disk mounted on /srv after the bind mount below it covers that mount: /srv/zemb/wall is the new disk's.
TEST(MountPoint, IsTheLastMountAboveThePathWhichCoversThoseBelowIt) {
  const std::string table = std::string(kTable) + "40 31 0:50 / /srv rw - tmpfs tmpfs rw\n";
  EXPECT_EQ(platform::MountPointIn(table, "/srv/zemb/wall"), fs::path("/srv"));
}

}  // namespace
