/*
 * Checks how window ids are counted up, wrapped, held and released. A `WND_ID` keeps its number
 * taken while it, or a window that took it over, lives, so the results depend on when those
 * objects die. Pools are built from the last id given out, the limit and the base, which brings
 * the wrap within a few draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "wall/inner_window.h"
#include "wall/wnd_id_pool.h"

namespace {

// Each `WND_ID` is a temporary that dies once its value is read, so drawing this way leaves no id
// held.
std::vector<std::uint32_t> Draw(WND_ID_POOL& pool, int count) {
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(pool.GetID().Value());
  return ids;
}

TEST(WndIdPool, EachPoolCountsItsRangeFromItsStart) {
  CWndIDGenerator generator;
  EXPECT_EQ(Draw(generator.WndIds(), 3), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(Draw(generator.DevWndIds(), 2), (std::vector<std::uint32_t>{10000, 10001}));
  EXPECT_EQ(Draw(generator.SpecialDevWndIds(), 2), (std::vector<std::uint32_t>{0xE00001, 0xE00002}));
}

TEST(WndIdPool, WrapsToOneAboveItsBaseAfterTheValueBelowItsLimit) {
  struct Case {
    std::uint32_t last, limit, base;
    std::vector<std::uint32_t> next;
  };
  const Case cases[] = {
      {0x1FFFFD, 0x1FFFFF, 9999, {0x1FFFFE, 10000, 10001}},        // device window ids
      {0xEFFFFD, 0xEFFFFF, 0xE00000, {0xEFFFFE, 0xE00001}},         // multi-device and preview walls
      {0xFFFFFFFD, 0xFFFFFFFF, 0, {0xFFFFFFFE, 1, 2}},              // window ids: the limit is never handed out
  };
  for (const Case& c : cases) {
    auto pool = std::make_shared<WND_ID_POOL>(c.last, c.limit, c.base);
    EXPECT_EQ(Draw(*pool, static_cast<int>(c.next.size())), c.next) << std::hex << c.limit;
  }
}

TEST(WndIdPool, AfterAWrapSkipsIdsThatWindowsStillHold) {
  auto pool = std::make_shared<WND_ID_POOL>(9999, 10005, 9999);  // 10000 .. 10004
  INNER_LORQ_WINDOW open1, open3;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 5; ++i) {
    WND_ID id = pool->GetID();
    ids.push_back(id.Value());
    if (i == 1) open1.SetDevHandle(std::move(id));  // the window keeps 10001
    if (i == 3) open3.SetDevHandle(std::move(id));  // and 10003; the others are dropped at once
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{10000, 10001, 10002, 10003, 10004}));
  EXPECT_EQ(open1.devhandle, 10001);
  EXPECT_EQ(Draw(*pool, 4), (std::vector<std::uint32_t>{10000, 10002, 10004, 10000}));

  // A window replaced by one that keeps its id: the id stays held while either lives.
  {
    INNER_LORQ_WINDOW replacement;
    replacement.SetHandle(open3.DevHandleId());
    open3.SetDevHandle({});
    EXPECT_TRUE(pool->IsHeld(10003));
  }
  EXPECT_FALSE(pool->IsHeld(10003));
  // The last id drawn was 10000 and `open1` still holds 10001, so counting resumes at 10002; 10003
  // is free again since `replacement` died.
  EXPECT_EQ(Draw(*pool, 2), (std::vector<std::uint32_t>{10002, 10003}));
}

TEST(WndIdPool, AnIdTakenOverFromElsewhereIsSkippedToo) {
  auto pool = std::make_shared<WND_ID_POOL>(0, 5, 0);  // 1 .. 4
  const WND_ID reported = pool->Hold(2);                // e.g. a request that names its window's id
  EXPECT_EQ(Draw(*pool, 3), (std::vector<std::uint32_t>{1, 3, 4}));
}

TEST(WndIdPool, WhenEveryIdIsHeldItStillAnswers) {
  auto pool = std::make_shared<WND_ID_POOL>(0, 3, 0);  // 1 .. 2
  const WND_ID a = pool->GetID(), b = pool->GetID();
  // After 2 comes the limit 3, so the search wraps to 1. That id is held by `a`, yet it is handed
  // out a second time: with a full pool, ids are not unique.
  EXPECT_EQ(pool->GetID().Value(), 1u);
}

TEST(WndIdPool, AWindowOutlivingItsGeneratorReleasesSafely) {
  // Declared outside the block so that it is destroyed after the generator and gives its id back
  // when the generator is gone.
  INNER_LORQ_WINDOW window;
  {
    CWndIDGenerator generator;
    window.SetHandle(generator.WndIds().GetID());
  }
  EXPECT_EQ(window.handle, 1);
}

}  // namespace
