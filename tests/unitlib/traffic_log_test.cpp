/*
 * Checks the traffic log against a clock and a folder that each test controls. The fixture's time
 * field feeds the log through a callback, so a test moves time by assigning to it. Config.ini has
 * to be written before Init, whose result follows the recording switch in it. After that, Log
 * appends lines to a file named for the current date, which the tests read back.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "unitlib/cube_traffic_log.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;

class TrafficLog : public ::testing::Test {
 protected:
  void SwitchRecording(const char* value) {
    WriteBytes(temp.Path() / "Config.ini", std::string("[cfg]\nbRecord=") + value + "\n");
  }
  std::size_t FileCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()));
  }

  test_support::TempFolder temp;
  CUBE_LOG_TIME now{2027, 1, 5, 9, 5, 3};
  // The callback reads now afresh at each call. As members are built in order of declaration and
  // destroyed in reverse, now has to stay above log.
  CCubeTrafficLog log{[this] { return now; }};
  const std::array<std::uint8_t, 3> frame{0xAA, 0x88, 0x0F};
};

TEST_F(TrafficLog, WritesOneLinePerTransmission) {
  SwitchRecording("1");
  ASSERT_TRUE(log.Init(temp.Path()));
  log.Log(frame, kTrafficSendPrefix);
  log.Log({}, kTrafficSendPrefix);
  // Only the hour changes, so the line lands in the same file. The date in the file name is not
  // padded (2027-1-5), but the time is (09:05:03).
  now.hour = 23;
  log.Log(std::array<std::uint8_t, 1>{0x00}, "x");
  EXPECT_EQ(ReadBytes(temp.Path() / "cubecode2027-1-5.log"),
            "send time 09:05:03 datasize=3 data  aa,88,0f,\n"
            "send time 09:05:03 datasize=0 data  \n"
            "x23:05:03 datasize=1 data  00,\n");
}

TEST_F(TrafficLog, NoFileWhileRecordingIsOff) {
  // The empty setting writes no Config.ini at all, so a missing file counts as off, just like "0"
  // and "no".
  for (const char* setting : {"", "0", "no"}) {
    if (*setting) SwitchRecording(setting);
    EXPECT_FALSE(log.Init(temp.Path())) << setting;
    log.Log(frame, kTrafficSendPrefix);
    EXPECT_FALSE(log.IsRecording());
  }
  EXPECT_EQ(FileCount(), 1u) << "only Config.ini";
  SwitchRecording("1");
  ASSERT_TRUE(log.Init(temp.Path()));
  log.Close();
  log.Log(frame, kTrafficSendPrefix);
  EXPECT_EQ(ReadBytes(temp.Path() / "cubecode2027-1-5.log"), "") << "nothing after the log is closed";
}

TEST_F(TrafficLog, RotatesAtMidnight) {
  SwitchRecording("7");
  now = {2026, 12, 31, 23, 59, 59};
  ASSERT_TRUE(log.Init(temp.Path()));
  log.Log(frame, kTrafficSendPrefix);
  // Init is not called again: Log itself has to notice the new date and change files.
  now = {2027, 1, 1, 0, 0, 1};
  log.Log(frame, kTrafficSendPrefix);
  EXPECT_EQ(ReadBytes(temp.Path() / "cubecode2026-12-31.log"), "send time 23:59:59 datasize=3 data  aa,88,0f,\n");
  EXPECT_EQ(ReadBytes(temp.Path() / "cubecode2027-1-1.log"), "send time 00:00:01 datasize=3 data  aa,88,0f,\n");
  EXPECT_EQ(log.CurrentFile(), temp.Path() / "cubecode2027-1-1.log");
}

TEST_F(TrafficLog, TwoStartsOnOneDayAppend) {
  SwitchRecording("1");
  ASSERT_TRUE(log.Init(temp.Path()));
  log.Log(frame, "a ");
  // The second Init must reopen the day's file without truncating it, or the "a" line would be
  // lost.
  ASSERT_TRUE(log.Init(temp.Path()));
  log.Log(frame, "b ");
  const std::string text = ReadBytes(temp.Path() / "cubecode2027-1-5.log");
  EXPECT_EQ(text.find("a 09:05:03"), 0u);
  EXPECT_NE(text.find("\nb 09:05:03"), std::string::npos);
}

TEST_F(TrafficLog, AFileThatCannotBeOpenedIsTriedAgain) {
  SwitchRecording("1");
  fs::create_directory(temp.Path() / "cubecode2027-1-5.log");  // a folder in the file's place
  // Init returns false here although recording is on, so false does not mean that later calls to
  // Log do nothing.
  EXPECT_FALSE(log.Init(temp.Path()));
  log.Log(frame, kTrafficSendPrefix);  // dropped
  // With the name free, the next Log opens the file without another Init. The dropped frame is not
  // kept for later, so one line is expected.
  fs::remove(temp.Path() / "cubecode2027-1-5.log");
  log.Log(frame, kTrafficSendPrefix);
  EXPECT_EQ(ReadBytes(temp.Path() / "cubecode2027-1-5.log"), "send time 09:05:03 datasize=3 data  aa,88,0f,\n");
}

}  // namespace
