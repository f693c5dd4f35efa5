/*
 * Checks how INI files are read, written and updated by running the platform functions on a real
 * Config.INI in the fixture's own folder and comparing values, or the file's exact bytes, with
 * tables of cases. Read tests write the bytes first and ask for a key. Write tests compare the
 * whole file afterwards, so a change outside the intended line shows too. The later tests set
 * threads and then a second process against the same file: the child is forked first and held on a
 * pipe, then let go at a chosen moment, so that a lost change would show as a missing key or a
 * short count.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini_file.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::Repeat;
using test_support::WriteBytes;

// gtest builds a new fixture object for each test, so each has its own folder_. File() only names
// the path; a test that needs the file must create it.
class IniFile : public ::testing::Test {
 protected:
  fs::path File() const { return folder_.Path() / "Config.INI"; }
  // The order of a directory listing is unspecified. Comparing the result directly with a list
  // works here because one name is expected.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) names.push_back(entry.path().filename().string());
    return names;
  }
  test_support::TempFolder folder_;
};

// ADMIN comes twice and so does LoginPwd within it, so a reader that took the last match, or
// merged sections of one name, would give "second" or find Later.
const std::string kSample =
    "; leading comment\r\n"
    "orphan=before any section\r\n"
    "[ADMIN]\r\n"
    "LoginPwd=123456\r\n"
    "  Spaced Key  =  padded value \t\r\n"
    "Quoted=\"  kept inside  \"\r\n"
    "Single='x'\r\n"
    "HalfQuoted=\"x\r\n"
    "Empty=\r\n"
    "Bare\r\n"
    ";LoginPwd=commented\r\n"
    "LoginPwd=second\r\n"
    "Inner=a=b\r\n"
    "[ uilayout ]\r\n"
    "Layout=UI1\r\n"
    "[ADMIN]\r\n"
    "Later=ignored\r\n";

TEST_F(IniFile, ReadsValuesAsWindowsDoes) {
  WriteBytes(File(), kSample);
  struct Case {
    std::string section, key, expected;
  };
  const std::vector<Case> cases = {
      {"ADMIN", "LoginPwd", "123456"},          // the first of two equal keys
      {"admin", "LOGINPWD", "123456"},          // names compare without case
      {"ADMIN", "Spaced Key", "padded value"},  // blanks around names and values go
      {"ADMIN", "Quoted", "  kept inside  "},   // one pair of quotes goes, blanks inside stay
      {"ADMIN", "Single", "x"},
      {"ADMIN", "HalfQuoted", "\"x"},
      {"ADMIN", "Empty", ""},
      {"ADMIN", "Bare", ""},
      {"ADMIN", "Inner", "a=b"},
      {"UILAYOUT", "Layout", "UI1"},
      {"ADMIN", "Later", "default"},   // only the first section of a name counts
      {"ADMIN", "orphan", "default"},  // keys before any section belong to none
      {"ADMIN", ";LoginPwd", "default"},
      {"ADMIN", "Layout", "default"},
      {"NOSECTION", "LoginPwd", "default"},
  };
  // A buffer of 128 is longer than any value in the sample, so nothing here is cut. The default is
  // the word "default", which tells a key not found from one found empty.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IniGetString(c.section, c.key, "default", 128, File()), c.expected) << c.section << "/" << c.key;
  }
}

// The buffer counts characters, not bytes, and keeps one place for the terminator: 128 gives 127
// three-byte characters, which is 381 bytes, and 16 gives 15 sevens. Sizes 1 and 0 leave no room
// and give an empty string. A default is cut by the same rule as a value from the file.
TEST_F(IniFile, CutsToTheBufferOnCodePoints) {
  const std::string chinese = "\xE4\xBF\xA1";  // 信
  WriteBytes(File(), "[ADMIN]\nLoginPwd=" + Repeat("7", 20) + "\n[APPTITLE]\nTitle=" + Repeat(chinese, 130) + "\n");
  struct Case {
    std::string section, key, defaultValue;
    std::size_t buffer;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ADMIN", "LoginPwd", "583920", 16, Repeat("7", 15)},
      {"ADMIN", "LoginPwd", "583920", 21, Repeat("7", 20)},
      {"ADMIN", "LoginPwd", "583920", 1, ""},
      {"ADMIN", "LoginPwd", "583920", 0, ""},
      {"APPTITLE", "Title", "ZEMB", 128, Repeat(chinese, 127)},
      {"APPTITLE", "Missing", Repeat(chinese, 20), 16, Repeat(chinese, 15)},
      {"APPTITLE", "Missing", "UI2   ", 16, "UI2"},  // trailing blanks of the default go
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IniGetString(c.section, c.key, c.defaultValue, c.buffer, File()), c.expected)
        << c.key << " " << c.buffer;
  }
}

TEST_F(IniFile, ReadsIntegersAsWindowsDoes) {
  struct Case {
    std::string value;
    int expected;
  };
  // Digits are read up to the first other character, so "12abc" is 12 and "abc" is 0. A sign must
  // stand right before its digits, hence 0 for "- 3". Numbers out of range stop at INT_MAX or
  // INT_MIN instead of wrapping.
  const std::vector<Case> cases = {
      {"42", 42},           {"-17", -17},         {"+5", 5},
      {"12abc", 12},        {"abc", 0},           {"", -1},  // an empty value gives the default
      {"007", 7},           {"- 3", 0},           {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN}, {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    WriteBytes(File(), "[S]\nn=" + c.value + "\n");
    // The default of -1 differs from 0, so an empty value, which gives the default, is told from
    // text without digits, which gives 0.
    EXPECT_EQ(platform::IniGetInt("S", "n", -1, File()), c.expected) << c.value;
  }
  // The file of the last case is still there and has its section S, so it is the key alone that is
  // missing.
  EXPECT_EQ(platform::IniGetInt("S", "missing", 8, File()), 8);
}

TEST_F(IniFile, MissingFileGivesDefaults) {
  EXPECT_EQ(platform::IniGetString("ADMIN", "LoginPwd", "583920", 16, File()), "583920");
  EXPECT_EQ(platform::IniGetInt("ADMIN", "LoginPwd", 5, File()), 5);
  EXPECT_EQ(platform::IniGetString("A", "k", "d", 16, folder_.Path()), "d");  // a folder is no file
}

TEST_F(IniFile, ReadsFilesWithByteOrderMarks) {
  const std::string text = "[APPTITLE]\r\nTitle=\xE5\xA4\xA7\xE5\xB1\x8F Wall\r\n";  // 大屏 Wall
  std::string bigEndian = platform::Utf8ToUtf16LeBytes(text);
  // Swapping the two bytes of each unit turns little-endian into big-endian: T goes from 54 00 to
  // 00 54.
  for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
  // All four must read as the same title. In the last, a second Title under OTHER shows that lines
  // ending in CR alone are still split into sections.
  const std::vector<std::string> files = {
      "\xFF\xFE" + platform::Utf8ToUtf16LeBytes(text),
      "\xFE\xFF" + bigEndian,
      "\xEF\xBB\xBF" + text,
      "[APPTITLE]\rTitle=\xE5\xA4\xA7\xE5\xB1\x8F Wall\r[OTHER]\rTitle=x\r",  // lines ending in CR alone
  };
  for (const auto& bytes : files) {
    WriteBytes(File(), bytes);
    EXPECT_EQ(platform::IniGetString("APPTITLE", "Title", "ZEMB", 128, File()), "\xE5\xA4\xA7\xE5\xB1\x8F Wall");
  }
}

TEST_F(IniFile, WriteChangesOnlyItsOwnLine) {
  struct Case {
    const char* label;
    std::optional<std::string> before;  // nullopt: no file
    std::string section, key, value, after;
  };
  // Added lines take the file's own line end, or LF where it has none yet. A new key goes after
  // the section's last line with content, so z=3 lands before the blank line that parts [A] from
  // [B]. In a replaced line the spelling of the key and the blanks around the equals sign stay,
  // while blanks after the old value go.
  const std::vector<Case> cases = {
      {"new file", std::nullopt, "ADMIN", "LoginPwd", "abc", "[ADMIN]\nLoginPwd=abc\n"},
      {"replace keeps the rest byte for byte",
       "; note\r\n[ADMIN]\r\nLoginPwd = old  \r\nOther=1\r\n\r\n[UILAYOUT]\r\nLayout=UI1\r\n", "ADMIN", "LoginPwd", "new",
       "; note\r\n[ADMIN]\r\nLoginPwd = new\r\nOther=1\r\n\r\n[UILAYOUT]\r\nLayout=UI1\r\n"},
      {"case-blind names keep their spelling", "[admin]\nloginpwd=1\n", "ADMIN", "LoginPwd", "2", "[admin]\nloginpwd=2\n"},
      {"new key after the section's last line", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
      {"new key in an empty section", "[A]\n[B]\n", "A", "x", "1", "[A]\nx=1\n[B]\n"},
      {"new key after a last line without end", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"new section after a last line without end", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
      {"new section follows CRLF", "[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"CR line ends", "[A]\rx=1\r[B]\ry=2\r", "A", "z", "3", "[A]\rx=1\rz=3\r[B]\ry=2\r"},
      {"new section follows CR", "[A]\rx=1\r", "B", "y", "2", "[A]\rx=1\r[B]\ry=2\r"},
      {"bare key gains a value", "[A]\nflag\n", "A", "flag", "on", "[A]\nflag=on\n"},
      {"empty value", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
      {"UTF-8 BOM stays", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
      {"UTF-16 file becomes UTF-8", "\xFF\xFE" + platform::Utf8ToUtf16LeBytes("[A]\r\nx=\xE4\xBF\xA1\r\n"), "A", "y",
       "\xE5\x8F\xB7", "[A]\r\nx=\xE4\xBF\xA1\r\ny=\xE5\x8F\xB7\r\n"},
  };
  for (const auto& c : cases) {
    // Without this the case without a file would depend on its place in the table. Removing a file
    // that does not exist is no error.
    fs::remove(File());
    if (c.before) WriteBytes(File(), *c.before);
    ASSERT_TRUE(platform::IniWriteString(c.section, c.key, c.value, File())) << c.label;
    EXPECT_EQ(ReadBytes(File()), c.after) << c.label;
    // The value must also read back. For the empty value this shows that the key is found, since a
    // missing one would give "default".
    EXPECT_EQ(platform::IniGetString(c.section, c.key, "default", 128, File()), c.value) << c.label;
  }
}

TEST_F(IniFile, UnreadableFilesAreToldApartFromMissingOnesAndNeverReplaced) {
  // The value starts with a mark, so the checks below show that a lookup that finds nothing leaves
  // the caller's string alone.
  std::string value = "untouched";
  platform::WORDS problem;
  EXPECT_EQ(platform::IniLookup("ADMIN", "LoginPwd", File(), value, &problem), platform::IniRead::kMissing);
  WriteBytes(File(), "[ADMIN]\n");
  EXPECT_EQ(platform::IniLookup("ADMIN", "LoginPwd", File(), value, &problem), platform::IniRead::kMissing);
  EXPECT_EQ(value, "untouched");

  // The lengths are given because the texts hold NUL bytes, at which a string made from a plain
  // literal would end. The literal before "A" is split, or the escape \x00 would take the A as
  // another hex digit. In the second case D800 is followed by a bracket instead of the low
  // surrogate it needs.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } const cases[] = {
      {"legacy code page", "[ADMIN]\nLoginPwd=\xC3\xDC\xC2\xEB\n", "neither UTF-8"},
      {"UTF-16 with a lone surrogate", std::string("\xFF\xFE[\x00\x00\xD8]\x00", 8), "neither UTF-8"},
      {"UTF-16 of an odd length", std::string("\xFF\xFE[\x00" "A", 5), "neither UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(File(), c.bytes);
    // Cleared so that the words of the case before cannot pass for this one's.
    problem = {};
    EXPECT_EQ(platform::IniLookup("ADMIN", "LoginPwd", File(), value, &problem), platform::IniRead::kUnreadable);
    EXPECT_EQ(problem.en.rfind(File().string() + " ", 0), 0u) << problem.en;
    EXPECT_NE(problem.en.find(c.reason), std::string::npos) << problem.en;
    // The plain getter has no way to report the trouble and gives the default. A write must refuse
    // instead: starting afresh from an empty reading would wipe out the user's settings.
    EXPECT_EQ(platform::IniGetString("ADMIN", "LoginPwd", "583920", 16, File()), "583920");
    EXPECT_FALSE(platform::IniWriteString("ADMIN", "LoginPwd", "x", File()));
    EXPECT_EQ(ReadBytes(File()), c.bytes);
  }

  // Neither a folder nor a FIFO is a file; reading a FIFO with no writer must not wait.
  fs::remove(File());
  fs::create_directory(File());
  EXPECT_EQ(platform::IniLookup("ADMIN", "LoginPwd", File(), value, &problem), platform::IniRead::kUnreadable);
  EXPECT_EQ(problem, platform::WORDS(File().string() + " is not a regular file", File().string() + " 不是普通文件"));
  fs::remove(File());
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  EXPECT_EQ(platform::IniLookup("ADMIN", "LoginPwd", File(), value, &problem), platform::IniRead::kUnreadable);
  EXPECT_FALSE(platform::IniWriteString("ADMIN", "LoginPwd", "x", File()));
  EXPECT_TRUE(fs::is_fifo(File()));
  EXPECT_EQ(value, "untouched");
}

TEST_F(IniFile, WriteRefusesWhatWouldNotReadBack) {
  const std::string before = "[A]\nx=1\n";
  struct Case {
    std::string section, key, value;
  };
  // Each of these would come back as something else: the first value would add an ADMIN section
  // with a password, "x=y" would split at its first equals sign, and ";x" would be a comment. The
  // NUL needs the explicit length of 2 to get into the string.
  const std::vector<Case> cases = {
      {"A", "x", "1\n[ADMIN]\nLoginPwd=0"}, {"A", "x", "1\r2"},      {"A", "x", std::string("1\0", 2)},
      {"A", "x=y", "1"},                    {"A", "", "1"},          {"A", " x", "1"},
      {"A", "[x", "1"},                     {"A", ";x", "1"},        {"A]", "x", "1"},
      {"", "x", "1"},                       {"A\nB", "x", "1"},
  };
  for (const auto& c : cases) {
    WriteBytes(File(), before);
    EXPECT_FALSE(platform::IniWriteString(c.section, c.key, c.value, File())) << c.section << "/" << c.key << "/" << c.value;
    EXPECT_EQ(ReadBytes(File()), before);
  }
  EXPECT_FALSE(platform::IniWriteString("A", "x", "1", folder_.Path() / "no-such-folder" / "Config.INI"));
  EXPECT_FALSE(platform::IniWriteString("A", "x", "1", folder_.Path()));  // a folder is no file
}

TEST_F(IniFile, WriteLeavesNoTemporaryFilesAndKeepsTheMode) {
  // A file the writer creates is its owner's alone to read and write, whatever the umask.
  for (const mode_t mask : {0, 022, 0277}) {
    // The umask belongs to the whole process, so it is put back before any check can run. The
    // local variable hides the function's name, hence the leading colons in the calls.
    const mode_t umask = ::umask(mask);
    const bool written = platform::IniWriteString("A", "x", "0", File());
    ::umask(umask);
    EXPECT_TRUE(written) << mask;
    // A mask of 0277 would cut a requested 0600 down to 0400, and a mask of 0 would let a wider
    // request through. Getting 0600 under both means the mode does not depend on the umask.
    EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << mask;
    // The next mask must meet no file, since an existing one keeps its mode.
    fs::remove(File());
  }

  WriteBytes(File(), "[A]\nx=0\n");
  // 0640 differs from the 0600 of a newly created file, so a rewrite that lost the old mode would
  // show.
  ASSERT_EQ(::chmod(File().c_str(), 0640), 0);
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(platform::IniWriteString("A", "x", std::to_string(i), File()));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Config.INI"});
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReadBytes(File()), "[A]\nx=5\n");

  // A failed write leaves nothing behind either.
  EXPECT_FALSE(platform::IniWriteString("A", "x", "bad\n", File()));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Config.INI"});
}

// A writer that replaced the link itself would leave real.ini at x=1 and put a regular file in the
// link's place; both are checked.
TEST_F(IniFile, WriteGoesThroughASymbolicLink) {
  const fs::path real = folder_.Path() / "real.ini";
  WriteBytes(real, "[A]\nx=1\n");
  fs::create_symlink(real, File());
  ASSERT_TRUE(platform::IniWriteString("A", "x", "2", File()));
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadBytes(real), "[A]\nx=2\n");
}

TEST_F(IniFile, ConcurrentWritesLoseNoKey) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      for (int k = 0; k < kKeys; ++k) {
        // A write based on a reading older than another thread's change would drop that thread's
        // key. Results are not checked here: a failed write shows below as -1. The values differ
        // for each thread and key, such as 203 for k3 in S2.
        platform::IniWriteString("S" + std::to_string(t), "k" + std::to_string(k), std::to_string(t * 100 + k), File());
      }
    });
  }
  for (auto& w : writers) w.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(platform::IniGetInt("S" + std::to_string(t), "k" + std::to_string(k), -1, File()), t * 100 + k);
    }
  }
}

// Another copy of the program is another process: the change is made against the file as that process left
// it, never against an older reading.
class IniFileOfTwoProcesses : public IniFile {
 protected:
  // A child process that runs write once it is let go, and ends with 0 when it was written. It is made before
  // any lock is taken: a child made under a lock would hold it too.
  template <typename Write>
  pid_t Child(Write write) {
    EXPECT_EQ(::pipe(go_), 0);
    const pid_t child = ::fork();
    // The child closes its copy of the write end, or its read could never see the end of the pipe
    // if the parent went away. It leaves by _exit, so no destructor or exit handler copied from
    // the test runs in it.
    if (child == 0) {
      ::close(go_[1]);
      char byte = 0;
      // Blocks until LetGo sends its byte. A pipe closed without one ends the child with 2, apart
      // from the 1 of a failed write.
      if (::read(go_[0], &byte, 1) != 1) ::_exit(2);
      ::_exit(write() ? 0 : 1);
    }
    ::close(go_[0]);
    return child;
  }
  // To be called once after each Child, since it closes the write end.
  void LetGo() {
    EXPECT_EQ(::write(go_[1], "x", 1), 1);
    ::close(go_[1]);
  }
  // Whether the child ended within the bound, with 0.
  static bool EndedWell(pid_t child, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
      // Returns 0 while the child runs. Once it reports the child it has also reaped it, so a
      // later call for the same child fails and counts as not ended well.
      const pid_t ended = ::waitpid(child, &status, WNOHANG);
      if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (ended < 0 || std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  static bool Ended(pid_t child) { return EndedWell(child, std::chrono::hours(1)); }

 private:
  // Holds one pipe, so a test has one child waiting at a time.
  int go_[2] = {-1, -1};
};

TEST_F(IniFileOfTwoProcesses, AWriteOfAnotherProcessWaitsForTheChangeUnderWayAndKeepsIt) {
  WriteBytes(File(), "[A]\nx=0\n");
  // Starts as true so that the test fails if the change is never called.
  bool childEndedWhileLocked = true;
  const pid_t child = Child([this] { return platform::IniWriteString("B", "y", "2", File()); });
  const auto change = [&](const std::optional<std::string>& current) -> std::optional<std::string> {
    EXPECT_EQ(current, "0");
    // Let go only now, while the update holds the file, so the child's write is sure to meet the
    // change under way.
    LetGo();
    // Left to run a while: its write must not be made while this change holds the file.
    childEndedWhileLocked = EndedWell(child, std::chrono::milliseconds(300));
    return "1";
  };
  ASSERT_EQ(platform::IniUpdateString("A", "x", change, File()), platform::IniUpdate::kWritten);
  EXPECT_FALSE(childEndedWhileLocked);
  // The child is waited for only if that has not succeeded yet: a child already reaped cannot be
  // waited for again.
  ASSERT_TRUE(childEndedWhileLocked || Ended(child));
  EXPECT_EQ(ReadBytes(File()), "[A]\nx=1\n[B]\ny=2\n") << "no change lost";
}

TEST_F(IniFileOfTwoProcesses, ChangesOfOneKeyAreEachMadeAgainstTheOneBefore) {
  constexpr int kEach = 30;
  // Run by parent and child at once, each adding 1 thirty times. If either worked from an old
  // value an addition would be lost and the sum would fall below 60.
  const auto count = [this] {
    bool all = true;
    for (int i = 0; i < kEach; ++i) {
      // A missing key comes as nullopt and counts as 0, so whichever process is first writes 1.
      const auto next = [](const std::optional<std::string>& current) {
        return std::optional(std::to_string(std::stoi(current.value_or("0")) + 1));
      };
      // The update stands before "&& all" so that it still runs after an earlier one failed.
      all = platform::IniUpdateString("C", "n", next, File()) == platform::IniUpdate::kWritten && all;
    }
    return all;
  };
  const pid_t child = Child(count);
  LetGo();
  EXPECT_TRUE(count());
  EXPECT_TRUE(Ended(child));
  EXPECT_EQ(platform::IniGetInt("C", "n", -1, File()), 2 * kEach);
}

TEST_F(IniFile, AChangeThatDeclinesLeavesTheFileAsItIs) {
  WriteBytes(File(), "[A]\r\nx=kept\r\n");
  // Returning nullopt declines the change: the answer is kLeft, not a failure, and the bytes stay.
  const auto keep = [](const std::optional<std::string>& current) -> std::optional<std::string> {
    EXPECT_EQ(current, "kept");
    return std::nullopt;
  };
  EXPECT_EQ(platform::IniUpdateString("A", "x", keep, File()), platform::IniUpdate::kLeft);
  EXPECT_EQ(ReadBytes(File()), "[A]\r\nx=kept\r\n");
  // A key that is not there is passed as nullopt, not as an empty string. The value returned then
  // creates the section too, with the file's CRLF.
  const auto missing = [](const std::optional<std::string>& current) -> std::optional<std::string> {
    EXPECT_EQ(current, std::nullopt);
    return "new";
  };
  EXPECT_EQ(platform::IniUpdateString("B", "y", missing, File()), platform::IniUpdate::kWritten);
  EXPECT_EQ(ReadBytes(File()), "[A]\r\nx=kept\r\n[B]\r\ny=new\r\n");
}

}  // namespace
