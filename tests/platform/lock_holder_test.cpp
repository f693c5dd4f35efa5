// Naming the process that holds a flock lock, whatever path reaches the file, and nobody once it was killed.
#include "platform/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/file_descriptor.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class LockHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "folder");
    fs::create_directory_symlink(root_ / "folder", root_ / "link");
  }

  // A child that locks the folder through its own path and waits to be killed; its pid once it holds the lock.
  pid_t ChildHolding() {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const int folder = ::open((root_ / "folder").c_str(), O_RDONLY | O_DIRECTORY);
      if (folder < 0 || ::flock(folder, LOCK_EX) != 0) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    return child;
  }

  test_support::TempFolder temp_;
  const fs::path root_ = temp_.Path();
};

TEST_F(LockHolderTest, NamesTheHolderThroughAnotherPathAndNobodyOnceItWasKilled) {
  const platform::FileDescriptor free(::open((root_ / "link").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(free.get(), 0);
  EXPECT_EQ(platform::FlockHolder(free.get()), 0);

  const pid_t child = ChildHolding();
  const platform::FileDescriptor viaLink(::open((root_ / "link").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_NE(::flock(viaLink.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(platform::FlockHolder(viaLink.get()), child);

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(platform::FlockHolder(viaLink.get()), 0);
  EXPECT_EQ(::flock(viaLink.get(), LOCK_EX | LOCK_NB), 0);
  // Now this process holds it, through another open of the same folder.
  EXPECT_EQ(platform::FlockHolder(free.get()), ::getpid());
}

TEST_F(LockHolderTest, TheProgramsNameAndNoneForAnEndedProcess) {
  EXPECT_EQ(platform::ProcessName(::getpid()), "test_platform");
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(platform::ProcessName(child), "");
}

}  // namespace
