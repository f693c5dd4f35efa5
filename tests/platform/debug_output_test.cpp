/*
 * Checks that debug text reaches whichever sink is installed, and that text written from within a
 * sink goes to standard error instead. Setting a sink returns the one before it, which each test
 * puts back before it ends because its own sink refers to a local vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"

namespace {

TEST(DebugOutput, SinkCanBeReplacedAndRestored) {
  std::vector<std::string> captured;
  const platform::DebugSink previous =
      platform::SetDebugSink([&captured](std::string_view text) { captured.emplace_back(text); });
  platform::DebugOutput("first");
  platform::DebugOutput("second\n");
  EXPECT_EQ(captured, (std::vector<std::string>{"first", "second\n"}));

  // Restoring hands back the test's own sink; calling it directly adds the third entry counted at
  // the end.
  const platform::DebugSink ours = platform::SetDebugSink(previous);
  ASSERT_TRUE(ours);
  ours("direct");
  EXPECT_EQ(captured.back(), "direct");

  // With no sink (the debug log off) the text goes nowhere: not to standard error, nor to a sink later.
  const platform::DebugSink none = platform::SetDebugSink({});
  testing::internal::CaptureStderr();
  platform::DebugOutput("discarded");
  platform::DebugOutput("discarded too\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  platform::SetDebugSink(none);
  EXPECT_EQ(captured.size(), 3u);
}

TEST(DebugOutput, OutputFromInsideTheSinkGoesToStandardError) {
  std::vector<std::string> captured;
  const platform::DebugSink previous = platform::SetDebugSink([&captured](std::string_view text) {
    captured.emplace_back(text);
    platform::DebugOutput("sink trouble");  // would lock the sink's mutex a second time
  });
  testing::internal::CaptureStderr();
  platform::DebugOutput("report");
  const std::string stderrText = testing::internal::GetCapturedStderr();
  platform::SetDebugSink(previous);
  EXPECT_EQ(captured, std::vector<std::string>{"report"});
  // The fallback ends the line itself, whereas a sink gets the text unchanged.
  EXPECT_EQ(stderrText, "sink trouble\n");
}

}  // namespace
