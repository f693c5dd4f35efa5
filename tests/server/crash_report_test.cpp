/*
 * Checks how crash reports are named, how the dump type is read and what the handler leaves behind
 * after a fatal signal. Name and dump type are tested by direct calls. The handler is tested by
 * CrashIn, which dies inside EXPECT_EXIT in a child process while the parent then inspects the dmp
 * folder. Parent and child share the temporary folder, so a test prepares crash.txt or dmp there
 * before the child starts.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "server/crash_report.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class CrashReportTest : public ::testing::Test {
 protected:
  // Gives an empty list when dmp is missing, where directory_iterator would throw. The order of
  // the entries is unspecified.
  std::vector<fs::path> Reports() const {
    std::vector<fs::path> found;
    if (fs::exists(dir / "dmp")) {
      for (const auto& entry : fs::directory_iterator(dir / "dmp")) found.push_back(entry.path());
    }
    return found;
  }

  test_support::TempFolder temp;
  // Must stay below temp: members are initialised in declaration order, and the path comes from
  // temp.
  const fs::path dir = temp.Path();
};

TEST(CrashReportName, CarriesProgramVersionTimeAndIds) {
  std::tm utc{};
  utc.tm_year = 2024 - 1900;
  // tm_mon counts from 0, so 2 becomes the 3 in the expected name; no field is padded with zeros.
  utc.tm_mon = 2;
  utc.tm_mday = 5;
  utc.tm_hour = 7;
  utc.tm_min = 0;
  utc.tm_sec = 9;
  struct Case {
    const char* version;
    const char* expected;
  };
  // An empty version drops the whole ver part. In the last case each of the nine special
  // characters becomes one underscore, so the final | causes the double underscore before 2024.
  for (const Case& c : {Case{"1.2.0", "zemb_ver1.2.0_2024_3_5_7_0_9_P1A2B_TFF.dmp"},
                        Case{"", "zemb_2024_3_5_7_0_9_P1A2B_TFF.dmp"},
                        Case{"1:2/3\\4*5?6\"7<8>9|", "zemb_ver1_2_3_4_5_6_7_8_9__2024_3_5_7_0_9_P1A2B_TFF.dmp"}}) {
    EXPECT_EQ(crash::CrashReportName("zemb", c.version, utc, 0x1A2B, 0xFF), c.expected);
  }
}

TEST_F(CrashReportTest, DumpTypeIsTheHexadecimalNumberOfCrashTxt) {
  EXPECT_EQ(crash::ReadDumpType(dir), 0u) << "missing file";
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  // Digits are read as hexadecimal with or without 0x, so 14 means 20. Text without a number gives
  // 0, like a missing file.
  for (const Case& c : {Case{"2", 2}, Case{"14\n", 0x14}, Case{" 0x1f", 0x1f}, Case{"text", 0}, Case{"", 0}}) {
    std::ofstream(dir / "crash.txt") << c.text;
    EXPECT_EQ(crash::ReadDumpType(dir), c.expected) << c.text;
  }
}

// Each death test runs in a forked child that installs the handler itself.
void CrashIn(bool workerThread, int sig, const fs::path& dir) {
  // Codes 3 and 4 are ordinary exits, so KilledBySignal rejects both: 3 when installing failed, 4
  // when the signal did not end the process.
  if (!crash::InstallCrashHandler(dir, "prog", "9.8")) std::_Exit(3);
  if (workerThread) {
    // raise signals the calling thread, so the handler runs on the worker while the main thread
    // waits in join.
    std::thread worker([sig] {
      crash::EnsureCrashStackForThisThread();
      ::raise(sig);
    });
    worker.join();
  } else {
    ::raise(sig);
  }
  std::_Exit(4);
}

TEST_F(CrashReportTest, FatalSignalInAnyThreadWritesOneReport) {
  // The fast style only forks, so the child keeps this dir. The threadsafe style would run the
  // fixture again with another TempFolder.
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    bool workerThread;
    int sig;
  };
  const std::regex name(R"(prog_ver9\.8_\d{4}_\d{1,2}_\d{1,2}_\d{1,2}_\d{1,2}_\d{1,2}_P[0-9A-F]+_T[0-9A-F]+\.dmp)");
  for (const Case& c : {Case{true, SIGSEGV}, Case{false, SIGSEGV}, Case{true, SIGABRT}, Case{false, SIGFPE}}) {
    SCOPED_TRACE(testing::Message() << "worker=" << c.workerThread << " signal=" << c.sig);
    // Without this, reports of earlier cases would be counted too.
    fs::remove_all(dir / "dmp");
    EXPECT_EXIT(CrashIn(c.workerThread, c.sig, dir), testing::KilledBySignal(c.sig), "");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(std::regex_match(reports[0].filename().string(), name)) << reports[0];
    std::ifstream in(reports[0]);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("signal: " + std::to_string(c.sig)), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace:"), std::string::npos) << text;
  }
}

TEST_F(CrashReportTest, ReportGoesIntoAnExistingDumpFolderWithTheDumpTypeOfCrashTxt) {
  GTEST_FLAG_SET(death_test_style, "fast");
  fs::create_directory(dir / "dmp");
  std::ofstream(dir / "dmp" / "older.dmp") << "x";
  std::ofstream(dir / "crash.txt") << "14";
  EXPECT_EXIT(CrashIn(true, SIGBUS, dir), testing::KilledBySignal(SIGBUS), "");
  const auto reports = Reports();
  // Two files mean that the new report was added and older.dmp survived.
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& report : reports) {
    if (report.filename() == "older.dmp") continue;
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("dump type: 0x14"), std::string::npos) << text;
  }
}

TEST_F(CrashReportTest, UnwritableDumpFolderStillEndsTheProcessWithTheSignal) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // A regular file in this place blocks creating the folder whatever rights the user has.
  std::ofstream(dir / "dmp") << "a file where the folder should be";
  EXPECT_EXIT(CrashIn(false, SIGSEGV, dir), testing::KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(fs::is_regular_file(dir / "dmp"));
}

}  // namespace
