/*
 * Checks the process-wide debug log: what SetDebugLog installs, how CDebugLogAgent passes calls on
 * to it and who holds a stream afterwards. An agent looks up the current log when it is called, so
 * one made before SetDebugLog still reaches the log set later. The current log outlives a single
 * test, which is why the fixture clears it after each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "server/debug_log.h"

namespace {

// Records what reaches it; takes streams over.
class RecordingLog : public CDebugLog {
 public:
  bool IsEnabled() override { return true; }
  void LogWideStream(std::unique_ptr<std::ostringstream>& stream) override {
    texts.push_back(stream->str());
    // The caller's own pointer becomes null, which tells it that the stream was taken.
    stream.reset();
  }
  void LogText(const char* text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

class DebugLogTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDebugLog(nullptr); }
};

TEST_F(DebugLogTest, AgentForwardsToTheCurrentLogAndDoesNothingWithoutOne) {
  CDebugLogAgent agent;
  auto stream = std::make_unique<std::ostringstream>();
  *stream << "report";
  EXPECT_FALSE(agent.IsEnabled());
  agent.LogWideStream(stream);
  ASSERT_TRUE(stream) << "without a log the stream stays with the caller";

  auto log = std::make_shared<RecordingLog>();
  SetDebugLog(log);
  EXPECT_TRUE(agent.IsEnabled());
  agent.LogWideStream(stream);
  agent.LogText("text");
  EXPECT_FALSE(stream);
  EXPECT_EQ(log->texts, (std::vector<std::string>{"report", "text"}));
}

TEST_F(DebugLogTest, ReplacedLogStaysAliveForItsHolders) {
  auto first = std::make_shared<RecordingLog>();
  SetDebugLog(first);
  std::weak_ptr<CDebugLog> watch = first;
  auto held = GetDebugLog();
  // From the replacement on, held is the last owner, so the expiry at the end proves that
  // SetDebugLog kept no reference to the old log.
  first.reset();
  SetDebugLog(std::make_shared<RecordingLog>());
  EXPECT_FALSE(watch.expired());
  held->LogText("late");
  held.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(DebugLogTest, OptionValueSelectsConsoleOrSilence) {
  struct Case {
    const char* value;
    bool writesToStderr;
  };
  // A value that is not known behaves like DEBUG_NONE.
  for (const Case& c : {Case{"DEBUG_CONSOLE", true}, Case{"DEBUG_NONE", false}, Case{"anything", false}}) {
    SCOPED_TRACE(c.value);
    SetDebugLog(MakeDebugLogFor(c.value));
    auto stream = std::make_unique<std::ostringstream>();
    *stream << "stream line";
    testing::internal::CaptureStderr();
    CDebugLogAgent agent;
    agent.LogWideStream(stream);
    // The same stream goes to both calls, yet the expected output holds its line once.
    agent.LogStream(stream);
    agent.LogText("text line");
    // This call bypasses the agent: installing the console log also switches the platform's debug
    // output to stderr.
    platform::DebugOutput("debugger line");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(agent.IsEnabled(), c.writesToStderr);
    if (c.writesToStderr) {
      EXPECT_EQ(err, "stream line\ntext line\ndebugger line\n");
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST_F(DebugLogTest, ReleasingTheLogDiscardsDebuggerOutputAgain) {
  SetDebugLog(MakeDebugLogFor("DEBUG_CONSOLE"));
  // The test holds no reference to the console log, so clearing it must also undo the switch of
  // the platform output.
  SetDebugLog(nullptr);
  EXPECT_FALSE(GetDebugLog());
  testing::internal::CaptureStderr();
  platform::DebugOutput("plain");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
