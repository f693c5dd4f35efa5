// The administrator password of Config.INI: one reading for the start, the login and the change, and every write
// made under the file's lock and kept to the file's owner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/file_descriptor.h"
#include "platform/ini_file.h"
#include "platform/password.h"
#include "server/admin_password.h"
#include "server/startup_config.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;

class AdminPassword : public ::testing::Test {
 protected:
  AdminPassword() { fs::create_directories(data / "ZEMB"); }
  StartupConfig Start() { return LoadStartupConfig(data, work); }
  fs::path Ini() const { return data / "ZEMB" / "Config.INI"; }
  static unsigned Mode(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
  }

  test_support::TempFolder temp;
  const fs::path data = temp.Path() / "data", work = temp.Path() / "work";
};

// A changed password leaves Config.INI readable and writable by its owner only, whatever the umask made a new
// file and whatever an older file allowed others; the other settings stay.
TEST_F(AdminPassword, AChangedPasswordLeavesTheFileItsOwnersAloneWhateverTheUmask) {
  struct Case {
    mode_t umask;
    int existingMode;  // -1: no file before the change
  } const cases[] = {{0, -1}, {022, -1}, {077, -1}, {0277, -1}, {0, 0666}, {022, 0644}, {077, 0640}, {0277, 0604}};
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", file " + std::to_string(c.existingMode));
    fs::remove(Ini());
    StartupConfig config = Start();
    if (c.existingMode >= 0) {
      WriteBytes(Ini(), "[APPTITLE]\nTitle=Wall A\n");
      ASSERT_EQ(::chmod(Ini().c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    const mode_t before = ::umask(c.umask);
    const AdminPasswordChange changed = ChangeAdminPassword(config, kDefaultAdminPassword, "n3w");
    ::umask(before);
    ASSERT_EQ(changed, AdminPasswordChange::kChanged);
    EXPECT_EQ(Mode(Ini()), 0600u);
    EXPECT_TRUE(VerifyAdminPassword(Start(), "n3w"));
    if (c.existingMode >= 0) {
      EXPECT_EQ(ReadAppTitle(Ini()), "Wall A");
    }
  }
}

// A clear password of an older file, 20 characters of which two take three bytes each, is compared as the start
// cut it (15 characters, never a byte inside one) by the start, the login and the change alike.
TEST_F(AdminPassword, AnOlderFilesClearPasswordIsCutAsTheStartsReaderCutsIt) {
  const std::string clear = "密码abcdefghijklmnopqr";  // 20 characters
  const std::string cut = "密码abcdefghijklm";        // its first 15
  const std::string candidates[] = {cut, clear, "密码abcdefghijklmn", "密码abcdefghijkl",
                                    clear.substr(0, 15)};  // 15 bytes
  struct Reader {
    const char* what;
    std::function<bool(const std::string&)> accepts;
  };
  const Reader readers[] = {
      {"the start",
       [&](const std::string& password) {
         WriteBytes(Ini(), "[ADMIN]\nLoginPwd=" + clear + "\n");
         return VerifyAdminPassword(Start(), password);
       }},
      {"the start's hash, read again",
       [&](const std::string& password) {
         WriteBytes(Ini(), "[ADMIN]\nLoginPwd=" + clear + "\n");
         Start();
         EXPECT_TRUE(platform::IsPasswordHash(platform::IniGetString("ADMIN", "LoginPwd", "", 4096, Ini())));
         return VerifyAdminPassword(Start(), password);
       }},
      {"a login after the start",
       [&](const std::string& password) {
         StartupConfig config = Start();
         WriteBytes(Ini(), "[ADMIN]\nLoginPwd=" + clear + "\n");  // written by hand while the program runs
         return CheckAdminPassword(config, password) == AdminLogin::kAccepted;
       }},
      {"a change after the start",
       [&](const std::string& password) {
         StartupConfig config = Start();
         WriteBytes(Ini(), "[ADMIN]\nLoginPwd=" + clear + "\n");
         return ChangeAdminPassword(config, password, "next") == AdminPasswordChange::kChanged;
       }},
  };
  for (const Reader& reader : readers) {
    for (const std::string& candidate : candidates) {
      SCOPED_TRACE(std::string(reader.what) + ": " + candidate);
      fs::remove(Ini());
      EXPECT_EQ(reader.accepts(candidate), candidate == cut);
    }
  }
}

// Whether a lock on the file waits in the system's list of locks: another flock on it that is not granted yet.
bool ALockWaitsOn(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

// Another copy changes the password between the start's reading of an older file's clear value and its write of
// that value's hash: the start hashes what the file holds under the lock, and so keeps the other copy's change.
TEST_F(AdminPassword, TheStartsHashOfAClearValueIsMadeAgainstTheFileAsItIsUnderTheLock) {
  WriteBytes(Ini(), "[ADMIN]\nLoginPwd=old-clear\n");
  const std::string othersHash = platform::HashPassword("others");
  ASSERT_FALSE(othersHash.empty());
  // This test holds the file's lock as another copy's change does.
  platform::FileDescriptor held(::open(Ini().c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(held.get(), 0);
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

  std::atomic<bool> started{false};
  StartupConfig config;
  std::thread start([&] {
    config = Start();
    started = true;
  });
  // Until the start has read the clear value and waits for the lock; a start that does not wait ends instead.
  // (The bound only ends a test that fails: a start that waits is seen waiting however slow the machine.)
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool waiting = false;
  while (!started && !(waiting = ALockWaitsOn(Ini())) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string changed = "[ADMIN]\nLoginPwd=" + othersHash + "\n";
  ASSERT_EQ(::ftruncate(held.get(), 0), 0);
  ASSERT_EQ(::pwrite(held.get(), changed.data(), changed.size(), 0), static_cast<ssize_t>(changed.size()));
  held.Close();
  start.join();

  EXPECT_TRUE(waiting) << "the start's write waits for the file's lock";
  EXPECT_EQ(ReadBytes(Ini()), changed) << "the other copy's password is not written over";
  EXPECT_TRUE(VerifyAdminPassword(config, "others"));
  EXPECT_FALSE(VerifyAdminPassword(config, "old-clear"));
}

}  // namespace
