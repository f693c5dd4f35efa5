/*
 * Checks how the outcome for a request or a window becomes an entry appended to a result list. A
 * request's last recorded failure takes precedence over the status passed in, and its entry
 * carries a copy of the window as asked for. An entry made from an existing window has a handle
 * but no such copy.
 */
#include <gtest/gtest.h>

#include "core/window_results.h"

namespace {

TEST(WndResults, ARequestReportsItsLastFailureAndACopyOfWhatItAskedFor) {
  INNER_CREATE_WND_PARAM request;
  request.handle = 7;
  request.index = 3;
  request.type = 2;
  request.wndrect = {1, 2, 3, 4};
  request.style = 0x21;
  SPATH_ROAD road;
  road.src = {"ZEMB_SIGNAL.cam", 3, 1, 7, ""};
  request.spathroad.push_back(road);
  request.failures = {{0x1003, 0x80001}, {0x1002, 0x80001}};
  WND_RESULT_LIST results;
  AppendWndStatusResult(request, {0x3007, 0x10001}, results);
  // With no failures left, the passed status gets through: the second entry reports 0x3004, while
  // the first reported 0x1002 in place of 0x3007.
  request.failures.clear();
  AppendWndStatusResult(request, {0x3004, 0x10001}, results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].handle, 7);
  EXPECT_EQ(results[0].index, 3);
  EXPECT_EQ(results[0].status, (RESULT_PAIR{0x1002, 0x80001}));
  ASSERT_TRUE(results[0].window);
  EXPECT_EQ(results[0].window->spathroad, request.spathroad);  // as asked, not folded
  EXPECT_EQ(results[0].window->wndrect, request.wndrect);
  EXPECT_EQ(dynamic_cast<const LORQ_WINDOW*>(results[0].window.get()), nullptr);  // no ids or styles
  EXPECT_EQ(results[1].status, (RESULT_PAIR{0x3004, 0x10001}));

  LORQ_WINDOW window;
  window.handle = 9;
  AppendWndStatusResultOfWnd(window, {0x3000, 0x10001}, results);
  EXPECT_EQ(results[2].handle, 9);
  EXPECT_EQ(results[2].index, 0);
  EXPECT_FALSE(results[2].window);
}

}  // namespace
