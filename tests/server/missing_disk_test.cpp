// A start at boot that comes before its disk: a work folder that is a link, or below one, whose target is missing,
// a work folder on a mount point that /etc/fstab lists and that is not mounted, and a store link whose target is
// missing are each named with what to do, and the start-up configuration makes nothing for them; a folder no
// missing disk holds is made as on any first start. The system's fstab is replaced in a mount namespace of a
// child's own.
#include "server/missing_disk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/words.h"
#include "resdb/store_link.h"
#include "server/startup_config.h"
#include "private_mounts.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

// The refusal of a work folder that is the link, or lies below it.
platform::WORDS LinkRefusal(const std::string& folder, const std::string& link, const std::string& target,
                            const std::string& rm, bool below) {
  const platform::WORDS what =
      !below
          ? platform::WORDS{"the work folder " + folder + " is a symbolic link to " + target,
                            "工作文件夹 " + folder + " 是指向 " + target + " 的符号链接，而该文件夹不存在"}
          : platform::WORDS{"the work folder " + folder + " lies below the symbolic link " + link + " to " + target,
                            "工作文件夹 " + folder + " 位于符号链接 " + link + " 之下，该链接指向的 " + target + " 不存在"};
  return what + platform::WORDS{", which is not there: this start goes no further; mount the disk that holds it, or "
                                "remove the link to make a new work folder: rm " + rm,
                                "，本次启动不再继续；请挂载存放它的磁盘，或删除该链接以新建工作文件夹：rm " + rm};
}

platform::WORDS MountRefusal(const std::string& folder, const std::string& point, const std::string& mount) {
  return {"the work folder " + folder + " is on the mount point " + point +
              ", which /etc/fstab lists but is not mounted: this start goes no further; mount it: " + mount,
          "工作文件夹 " + folder + " 位于 /etc/fstab 所列的挂载点 " + point + " 上，而它尚未挂载，本次启动不再继续；请挂载它：" +
              mount};
}

class MissingDiskTest : public ::testing::Test {
 protected:
  // Runs tell in a child whose /etc/fstab is fstab, in a mount namespace of its own (where it may mount a disk);
  // the words it gives back, each on a line of their own, and its exit status: 10 when there are no private
  // mounts here.
  std::string InChildWithFstab(const std::string& fstab, const std::function<std::string()>& tell, int& status) {
    const fs::path file = temp.Path() / "fstab";
    test_support::WriteBytes(file, fstab);
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe[0]);
      if (!test_support::EnterPrivateMounts() || ::mount(file.c_str(), "/etc/fstab", nullptr, MS_BIND, nullptr) != 0) {
        ::_exit(10);
      }
      const std::string told = tell();
      ::_exit(::write(pipe[1], told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string told;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
      told.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return told;
  }

  static std::string Told(const std::optional<platform::WORDS>& words) {
    return words ? words->en + "\n" + words->zh + "\n" : "none\n";
  }

  test_support::TempFolder temp;
  // Without links of its own, as the refusal names the link's target.
  const fs::path root = fs::canonical(temp.Path());
};

TEST_F(MissingDiskTest, AWorkFolderLinkLeadingNowhereIsNamedWithItsTarget) {
  const fs::path disk = root / "disk";
  const struct {
    const char* what;
    std::function<void()> make;
    fs::path folder;
    std::optional<platform::WORDS> refusal;
  } cases[] = {
      {"the folder a link into a disk that is not there",
       [&] { fs::create_symlink(disk / "zemb" / "wall", root / "wall"); }, root / "wall",
       LinkRefusal((root / "wall").string(), (root / "wall").string(), (disk / "zemb" / "wall").string(),
                   (root / "wall").string(), false)},
      {"the folder given with a \"/\" at its end, as the program gives it",
       [&] { fs::create_symlink(disk / "zemb" / "wall", root / "wall"); }, root / "wall/",
       LinkRefusal((root / "wall").string(), (root / "wall").string(), (disk / "zemb" / "wall").string(),
                   (root / "wall").string(), false)},
      {"below a link whose target is missing, named with a blank",
       [&] { fs::create_symlink(disk / "zemb", root / "my srv"); }, root / "my srv" / "wall",
       LinkRefusal((root / "my srv" / "wall").string(), (root / "my srv").string(), (disk / "zemb").string(),
                   "'" + (root / "my srv").string() + "'", true)},
      {"a relative link to a link whose target is missing",
       [&] {
         fs::create_symlink(disk / "zemb", root / "hop");
         fs::create_symlink("hop", root / "wall");
       },
       root / "wall", LinkRefusal((root / "wall").string(), (root / "wall").string(), (disk / "zemb").string(),
                                  (root / "wall").string(), false)},
      {"a relative path to the link, named as given",
       [&] { fs::create_symlink(disk / "zemb" / "wall", root / "wall"); }, fs::relative(root / "wall"),
       LinkRefusal(fs::relative(root / "wall").string(), (root / "wall").string(), (disk / "zemb" / "wall").string(),
                   (root / "wall").string(), false)},
      {"a link to an empty mount point, whose missing folder is made",
       [&] {
         fs::create_directory(disk);
         fs::create_symlink(disk, root / "srv");
       },
       root / "srv" / "wall", std::nullopt},
      {"a link to a folder that is there", [&] {
         fs::create_directories(disk / "zemb");
         fs::create_symlink(disk / "zemb", root / "wall");
       },
       root / "wall", std::nullopt},
      {"a missing folder of a first start", [] {}, root / "new" / "wall", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    c.make();
    EXPECT_EQ(MissingDisk(c.folder), c.refusal);
  }
}

// The store's own link (resdb/store_link.h) is the same decision's, once the work folder is there.
TEST_F(MissingDiskTest, AStoreLinkWhoseTargetIsMissingIsNamedAsTheStoresOwn) {
  const fs::path work = root / "work", target = root / "disk" / "Resource.db";
  fs::create_directory(work);
  EXPECT_EQ(MissingDisk(work), std::nullopt);
  fs::create_symlink(target, work / "Resource.db");
  EXPECT_EQ(MissingDisk(work), resdb::MissingLinkTargetWords(work / "Resource.db", target));
  EXPECT_EQ(MissingDisk(work.string() + "/"), resdb::MissingLinkTargetWords(work / "Resource.db", target));
}

// A work folder at or below a listed mount point that is not mounted, as given or through a link, is refused, and
// the start-up configuration makes neither the folder nor a store there; once the disk is mounted, the first start
// makes both on it. As another user than root the advice asks root to mount it.
TEST_F(MissingDiskTest, AWorkFolderOnAListedMountPointThatIsNotMountedIsRefusedUntilTheDiskIsThere) {
  const fs::path disk = root / "data disk", data = root / "data";
  fs::create_directory(disk);
  fs::create_directory_symlink(disk, root / "link");
  fs::permissions(root, fs::perms::all);
  const std::string fstab = "# the data disk\n/dev/sdz1 " + root.string() + "/data\\040disk ext4 defaults,nofail 0 2\n";
  int status = 0;
  const std::string told = InChildWithFstab(
      fstab,
      [&] {
        std::string text;
        for (const fs::path& folder : {disk, disk / "zemb" / "wall", root / "link" / "wall"}) {
          text += Told(MissingDisk(folder));
        }
        const StartupConfig config = LoadStartupConfig(data, disk / "zemb");
        text += config.databaseError.en + "\n" + std::to_string(fs::is_empty(disk)) + "\n";
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "mode=0700") != 0) ::_exit(11);
        text += Told(MissingDisk(disk / "zemb"));
        const StartupConfig mounted = LoadStartupConfig(data, disk / "zemb");
        text += mounted.databaseError.en + "\n" +
                std::to_string(fs::is_regular_file(disk / "zemb" / "Resource.db")) + "\n";
        if (::umount(disk.c_str()) != 0) ::_exit(11);
        // Root may mount; another user is told to ask root.
        if (::geteuid() == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) text += Told(MissingDisk(disk));
        return text;
      },
      status);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private mounts here";
  ASSERT_EQ(WEXITSTATUS(status), 0) << told;
  const std::string point = disk.string(), quoted = "'" + point + "'";
  const auto lines = [](const platform::WORDS& words) { return words.en + "\n" + words.zh + "\n"; };
  std::string expected = lines(MountRefusal(point, point, "mount " + quoted)) +
                         lines(MountRefusal((disk / "zemb" / "wall").string(), point, "mount " + quoted)) +
                         lines(MountRefusal((root / "link" / "wall").string(), point, "mount " + quoted)) +
                         MountRefusal((disk / "zemb").string(), point, "mount " + quoted).en + "\n1\nnone\n\n1\n";
  // As root the child became nobody for the last look.
  if (::geteuid() == 0) expected += lines(MountRefusal(point, point, "sudo mount " + quoted));
  EXPECT_EQ(told, expected);
}

}  // namespace
