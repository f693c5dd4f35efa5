// Naming the process that holds a flock lock, whatever path reaches the file, and nobody once it was killed; the
// process that has the locked open when the one that took the lock has ended; a copy of the program by its mark.
#include "platform/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_descriptor.h"
#include "script_holding_folder.h"
#include "test_support.h"
#include "waiting_child.h"

namespace fs = std::filesystem;

namespace {

class LockHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "folder");
    fs::create_directory_symlink(root_ / "folder", root_ / "link");
  }

  test_support::TempFolder temp_;
  const fs::path root_ = temp_.Path();
};

pid_t FlockHolder(int fd) { return platform::LockHolder(fd, {platform::LOCK_KIND::kFlock}, platform::kProgramsMark).pid; }

TEST_F(LockHolderTest, NamesTheHolderThroughAnotherPathAndNobodyOnceItWasKilled) {
  const platform::FileDescriptor free(::open((root_ / "link").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(free.get(), 0);
  EXPECT_EQ(FlockHolder(free.get()), 0);

  // A child that locks the folder through its own path.
  std::optional<test_support::WaitingChild> child(std::in_place, [this] {
    const int folder = ::open((root_ / "folder").c_str(), O_RDONLY | O_DIRECTORY);
    return folder >= 0 && ::flock(folder, LOCK_EX) == 0;
  });
  ASSERT_GT(child->Pid(), 0);
  const platform::FileDescriptor viaLink(::open((root_ / "link").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_NE(::flock(viaLink.get(), LOCK_EX | LOCK_NB), 0);
  const platform::LOCK_HOLDER holder = platform::LockHolder(viaLink.get(), {platform::LOCK_KIND::kFlock}, platform::kProgramsMark);
  EXPECT_EQ(holder.pid, child->Pid());
  EXPECT_EQ(holder.name, "test_platform");
  EXPECT_EQ(holder.owner, ::getuid());
  EXPECT_EQ(holder.file, fs::canonical(root_ / "folder")) << "the folder as the holder named it";

  child.reset();
  EXPECT_EQ(FlockHolder(viaLink.get()), 0);
  EXPECT_EQ(::flock(viaLink.get(), LOCK_EX | LOCK_NB), 0);
  // Now this process holds it, through another open of the same folder.
  EXPECT_EQ(FlockHolder(free.get()), ::getpid());
}

// A script's shell opens the folder and a `flock` command locks that descriptor and ends ("exec 9<folder; flock 9"):
// the system lists the ended command for the lock, but the shell holds it, and is named by its own name.
TEST_F(LockHolderTest, TheHolderIsTheLiveProcessThatHasTheLockedOpen) {
  const test_support::ScriptHoldingFolder shell(root_ / "folder");
  ASSERT_GT(shell.Pid(), 0);
  const platform::FileDescriptor asked(::open((root_ / "folder").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const platform::LOCK_HOLDER holder = platform::LockHolder(asked.get(), {platform::LOCK_KIND::kFlock}, platform::kProgramsMark);
  EXPECT_EQ(holder.pid, shell.Pid());
  EXPECT_EQ(holder.name, "wall-script");
  EXPECT_FALSE(holder.copy);
}

// Every process that has a descriptor of the locked open holds the lock (a script's commands inherit it), so each is
// named: stopping one leaves the lock with the others. The one that took the lock comes first while it has it; a
// process with an open of its own that holds no lock is none of them.
TEST_F(LockHolderTest, EveryProcessThatHasTheLockedOpenIsNamedTheOneThatTookItFirst) {
  const test_support::WaitingChild bystander(
      [this] { return ::open((root_ / "folder").c_str(), O_RDONLY | O_DIRECTORY) >= 0; });
  ASSERT_GT(bystander.Pid(), 0);
  const platform::FileDescriptor asked(::open((root_ / "folder").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  {
    SCOPED_TRACE("a script's shell and the command it started, the flock command that took the lock ended");
    const test_support::ScriptHoldingFolder script(root_ / "folder", true);
    ASSERT_GT(script.Pid(), 0);
    ASSERT_GT(script.ChildPid(), 0);
    const platform::LOCK_HOLDER holder =
        platform::LockHolder(asked.get(), {platform::LOCK_KIND::kFlock}, platform::kProgramsMark);
    std::set<pid_t> named(holder.others.begin(), holder.others.end());
    named.insert(holder.pid);
    EXPECT_EQ(named, (std::set<pid_t>{script.Pid(), script.ChildPid()}));
    EXPECT_EQ(holder.others.size(), 1u);
  }
  {
    SCOPED_TRACE("the process that took the lock, and the command it started");
    const test_support::WaitingChild taker([this] {
      const int folder = ::open((root_ / "folder").c_str(), O_RDONLY | O_DIRECTORY);
      if (folder < 0 || ::flock(folder, LOCK_EX) != 0) return false;
      return test_support::StartInheritingCommand();
    });
    ASSERT_GT(taker.Pid(), 0);
    const platform::LOCK_HOLDER holder =
        platform::LockHolder(asked.get(), {platform::LOCK_KIND::kFlock}, platform::kProgramsMark);
    EXPECT_EQ(holder.pid, taker.Pid());
    EXPECT_EQ(holder.others, std::vector<pid_t>{taker.ChildPid()});
  }
}

// A copy of the program marks its lock at the program's byte; another program's record lock elsewhere in the
// file is no mark.
TEST_F(LockHolderTest, ACopyIsKnownByItsMarkAtTheProgramsByteAlone) {
  const struct {
    const char* what;
    off_t at;
    bool copy;
  } cases[] = {{"marked", platform::kProgramsMark, true},
               {"locked elsewhere", 0, false},
               {"locked next to the mark", platform::kProgramsMark + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::WaitingChild child([&] {
      const int folder = ::open((root_ / "folder").c_str(), O_RDONLY | O_DIRECTORY);
      return folder >= 0 && ::flock(folder, LOCK_EX) == 0 && platform::LockByte(folder, c.at, F_RDLCK) == 0;
    });
    ASSERT_GT(child.Pid(), 0);
    const platform::FileDescriptor asked(::open((root_ / "folder").c_str(), O_PATH | O_CLOEXEC));
    const platform::LOCK_HOLDER holder = platform::LockHolder(asked.get(), {platform::LOCK_KIND::kFlock}, platform::kProgramsMark);
    EXPECT_EQ(holder.pid, child.Pid());
    EXPECT_EQ(holder.copy, c.copy);
  }
}

TEST_F(LockHolderTest, TheProgramsNameAndNoneForAnEndedProcess) {
  EXPECT_EQ(platform::ProcessName(::getpid()), "test_platform");
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(platform::ProcessName(child), "");
}

}  // namespace
