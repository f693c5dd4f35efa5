// An operator action is told from every other by its identity, which its joined scopes share: two actions
// begun one after the other in the same place of one thread share their address, never their identity.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <set>

#include "platform/device_action.h"

namespace {

std::uint64_t ActionIn(const std::function<std::uint64_t()>& work) {
  const platform::DeviceAction action;
  return work();
}

std::uint64_t CurrentId() { return platform::DeviceAction::Current()->Id(); }

TEST(DeviceActionIdentity, EveryActionHasItsOwnAndEveryScopeThatJoinsItHasItsAction) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 3; ++i) seen.insert(ActionIn(CurrentId));
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.count(0), 0u);

  const platform::DeviceAction outer;
  const std::uint64_t joined = ActionIn(CurrentId);
  EXPECT_EQ(joined, outer.Id());
  EXPECT_EQ(seen.count(outer.Id()), 0u);
  // An action on another thread is another action.
  EXPECT_NE(std::async(std::launch::async, [] { return ActionIn(CurrentId); }).get(), outer.Id());
}

}  // namespace
