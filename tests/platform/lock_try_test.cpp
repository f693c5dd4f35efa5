// A lock tried without waiting: taken, held by a process that is named, tried once more when its holder ended
// while it was looked for, refused for another reason.
#include "platform/lock_try.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

TEST(TryLock, NamesTheHolderAndTriesOnceMoreWhenItEndedWhileLookedFor) {
  const struct {
    const char* what;
    std::vector<int> takes;   // each try's answer, in turn
    std::vector<pid_t> looks; // each look's process, in turn
    int error;
    std::optional<pid_t> holder;
    std::size_t tries;
  } cases[] = {
      {"free", {0}, {}, 0, std::nullopt, 1},
      {"held by a process seen", {EWOULDBLOCK}, {4242}, EWOULDBLOCK, 4242, 1},
      {"held by a process that ended while looked for", {EAGAIN, 0}, {0}, 0, std::nullopt, 2},
      {"held by a process that ended and then by another", {EAGAIN, EAGAIN}, {0, 4343}, EAGAIN, 4343, 2},
      {"held by a process not seen", {EACCES, EACCES}, {0, 0}, EACCES, 0, 2},
      {"refused for another reason", {ENOLCK}, {}, ENOLCK, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t tries = 0, looks = 0;
    const platform::LOCK_TRY tried = platform::TryLock(
        [&] { return tries < c.takes.size() ? c.takes[tries++] : (++tries, -1); },
        [&] { return platform::LOCK_HOLDER{looks < c.looks.size() ? c.looks[looks++] : -1, false, "", {}, {}}; });
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(tried.error, c.error);
    ASSERT_EQ(tried.holder.has_value(), c.holder.has_value());
    if (c.holder) {
      EXPECT_EQ(tried.holder->pid, *c.holder);
    }
  }
}

}  // namespace
