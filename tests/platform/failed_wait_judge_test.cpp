// What a link makes of a wait on it that ended before its bytes passed (platform::JudgeFailedWait): the stop
// blames nothing and leaves a port none of whose bytes went as it is; the action's end blames nothing; the link's
// own allowance, or a failure of its own, blames it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "platform/device_action.h"

namespace {

using namespace std::chrono_literals;
using platform::LINK_STATUS;

TEST(FailedWaitJudge, ClosesThePortOnlyWhenPartOfTheBytesMayBeOnItAndBlamesOnlyTheLink) {
  constexpr const char* kLink = "TCP://127.0.0.1:4001";
  const struct {
    const char* name;
    platform::LINK_RESULT result;
    bool cutByAction;  // the action had less left than the wait's allowance
    bool closePort, blame, down;
  } cases[] = {
      {"stopped before any byte went", {LINK_STATUS::kStopped, 0, 0}, false, false, false, false},
      {"stopped part-way", {LINK_STATUS::kStopped, 3, 0}, false, true, false, false},
      {"the action's time ends it", {LINK_STATUS::kTimeout, 0, 0}, true, true, false, false},
      {"its own allowance passes", {LINK_STATUS::kTimeout, 0, 0}, false, true, true, true},
      {"closed by the peer", {LINK_STATUS::kClosed, 0, 0}, false, true, true, false},
      {"the system fails it", {LINK_STATUS::kSystemError, 0, ECONNRESET}, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::DeviceAction action(c.cutByAction ? 1s : 60s);
    const platform::DeviceWait wait(c.cutByAction ? 30s : 1s);
    ASSERT_EQ(wait.CutByAction(), c.cutByAction);
    const platform::FAILED_WAIT judged = platform::JudgeFailedWait(c.result, wait, kLink);
    EXPECT_EQ(judged.closePort, c.closePort);
    EXPECT_EQ(judged.blame, c.blame);
    EXPECT_EQ(action.IsLinkDown(kLink), c.down);
  }
}

}  // namespace
