// The mount a path is on, as the mount table lists it: a bind mount is found by its own folder, not by the device
// it shares with the rest of its file system, and a mount covered by a later one is not the path's. A path on a
// mount point that /etc/fstab lists and the mount table does not (a disk not mounted yet) names that point.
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

// An fstab as installers write one: the root, comments, blanks and tabs, nested disks, a point with a blank, a
// point written with a "/" at its end, swap, and a mount point that is not a path.
constexpr char kFstab[] =
    "# /etc/fstab: static file system information.\n"
    "UUID=1111  /  ext4  errors=remount-ro  0  1\n"
    "\n"
    "  #/dev/sdg1 /home ext4 defaults 0 2\n"
    "UUID=2222 /srv ext4 defaults 0 2\n"
    "/dev/sdc1\t/data\text4\tdefaults,nofail\t0\t2\n"
    "/dev/sdc2 /data/zemb ext4 defaults,nofail 0 2\n"
    "LABEL=old /srv\\040old ext4 defaults 0 2\n"
    "/dev/sdd1 /mnt/late/ xfs noauto 0 0\n"
    "/swapfile none swap sw 0 0\n"
    "/dev/sde1 /media/swap swap sw 0 0\n"
    "tmpfs tmp tmpfs defaults 0 0\n";

TEST(UnmountedListedPoint, IsTheOutermostListedPointAboveThePathThatIsNotMounted) {
  const struct {
    const char* path;
    const char* point;  // "" for none
  } cases[] = {
      {"/srv/zemb/wall", ""},           // /srv is mounted (kTable)
      {"/srv old/wall", ""},            // so is "/srv old", written with \040 in both
      {"/data", "/data"},               // at the point
      {"/data/zemb/wall", "/data"},     // below two, the outer first
      {"/data2/wall", ""},              // beside it, with its name as a prefix
      {"/mnt/late/zemb", "/mnt/late"},  // listed with a "/" at its end
      {"/mnt/later", ""},
      {"/media/swap/zemb", ""},         // swap is no mount point
      {"/home/operator/wall", ""},      // a comment lists it
      {"/tmp/zemb", ""},                // a point that is not a path
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::UnmountedListedPointIn(kFstab, kTable, c.path), fs::path(c.point)) << c.path;
  }
  // Once the outer disk is mounted the inner one is named, and once both are, none.
  const std::string outer = std::string(kTable) + "41 29 8:33 / /data rw - ext4 /dev/sdc1 rw\n";
  EXPECT_EQ(platform::UnmountedListedPointIn(kFstab, outer, "/data/zemb/wall"), fs::path("/data/zemb"));
  const std::string both = outer + "42 41 8:34 / /data/zemb rw - ext4 /dev/sdc2 rw\n";
  EXPECT_EQ(platform::UnmountedListedPointIn(kFstab, both, "/data/zemb/wall"), fs::path());
  const std::string spaced = "/dev/sdf1 /srv/new\\040disk ext4 defaults 0 2\n";
  EXPECT_EQ(platform::UnmountedListedPointIn(spaced, kTable, "/srv/new disk/wall"), fs::path("/srv/new disk"));
  EXPECT_EQ(platform::UnmountedListedPointIn(kFstab, "22 29 0:21 / /proc rw - proc proc rw\n", "/home/wall"),
            fs::path())
      << "the root is there whatever the table lists";
  EXPECT_EQ(platform::UnmountedListedPointIn(kFstab, "", "/data/zemb"), fs::path()) << "nothing known of the mounts";
}

}  // namespace
