/*
 * Pins what the window, road, request and result records contain before anything fills them in,
 * and what must survive a copy. The first test default-constructs each record and checks its
 * starting values, where -1 stands for no handle, port or channel. The other two fill a record,
 * copy it, then either change the source or compare the two. Each test builds its own locals, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/channel_records.h"
#include "core/window_records.h"
#include "core/window_requests.h"

namespace {

TEST(WindowRecords, FreshRecordsHoldTheirDefaults) {
  LORQ_WINDOW window;
  EXPECT_EQ(window.handle, -1);
  // Casting to unsigned compares the bit pattern, with just the top bit set, whatever the
  // signedness of the field. The XML tests see this same default printed as 2147483648.
  EXPECT_EQ(static_cast<std::uint32_t>(window.style), 0x80000000u);
  EXPECT_EQ(window.splitrows, 1);
  EXPECT_EQ(window.splitcols, 1);
  EXPECT_EQ(window.ownerlevel, 0);
  EXPECT_EQ(window.type, 0);
  EXPECT_EQ(window.wndrect, (WND_RECT{}));
  EXPECT_TRUE(window.spathroad.empty());
  EXPECT_EQ(window.WallDesktopmode, 0);

  SPATH_ROAD road;
  EXPECT_EQ(road.src.channel, -1);
  EXPECT_EQ(road.dest.channel, -1);
  EXPECT_EQ(road.src.type, 0);
  EXPECT_TRUE(road.routing.empty());

  SPATH_ROUTING hop;
  EXPECT_EQ(hop.inport, -1);
  EXPECT_EQ(hop.outport, -1);
  EXPECT_EQ(hop.inportoutput, 0);
  EXPECT_EQ(hop.outportoutput, 0);

  CREATE_WND_PARAM request;
  EXPECT_EQ(request.index, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(request.style), 0x80000000u);
  EXPECT_FALSE(request.enablemark);

  INNER_CREATE_WND_PARAM inner;
  EXPECT_EQ(inner.handle, -1);
  EXPECT_EQ(inner.zorder, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(inner.style), 0x80000000u);

  WND_OPRESULT_WINDOW_STATUSTREE result;
  // All ones in both halves means no status yet. It has to differ from a zeroed pair, which is
  // what an explicit {} gives a status.
  EXPECT_EQ(result.status, (RESULT_PAIR{0xFFFFFFFFu, 0xFFFFFFFFu}));
  EXPECT_EQ(result.handle, -1);
  EXPECT_EQ(result.index, 0);
  EXPECT_TRUE(result.items.empty());
  EXPECT_FALSE(result.window);

  SPATH_INPUT_DYNAMIC input;
  EXPECT_EQ(input.outputcount, 1);
  EXPECT_TRUE(input.support.empty());
  EXPECT_TRUE(input.desc.empty());
  EXPECT_TRUE(input.headwater.empty());
  EXPECT_EQ(SPATH_HEADWATER{}, (SPATH_HEADWATER{"", 0, -1}));
}

TEST(WindowRecords, BaseWindowCopiesAreDeepAndSelfAssignmentKeepsRoutes) {
  LORQ_BASE_WINDOW window;
  window.spathroad.resize(2);
  window.spathroad[0].routing.push_back({"ZEMB_MATRIX.m", 0x1001, 1, 7, 2, 7, "model"});
  LORQ_BASE_WINDOW copy = window;
  // Changes the source after the copy was taken. If the two shared their routing entries, the copy
  // would now read 9 instead of 1.
  window.spathroad[0].routing[0].inport = 9;
  EXPECT_EQ(copy.spathroad[0].routing[0].inport, 1);

  // Going through a reference makes the next line a self-assignment. An operator that cleared its
  // target before copying would leave zero roads here, not two.
  LORQ_BASE_WINDOW& alias = copy;
  copy = alias;
  EXPECT_EQ(copy.spathroad.size(), 2u);
}

TEST(WindowRecords, InnerRequestCopiesCarryEveryField) {
  INNER_CREATE_WND_PARAM request;
  request.WallDesktopmode = 1;
  request.enablemark = true;
  // One entry per container, so a copy that skipped a container would compare unequal below.
  request.coveredDevices.insert("ZEMB_UNIT.u1");
  request.deviceChannels["ZEMB_UNIT.u2"] = 3;
  request.routeTargets.push_back({"ZEMB_SIGNAL.s", 1, false, 3});
  request.failures.push_back({0x1003, 0x80001});
  request.extratext = "x";

  INNER_CREATE_WND_PARAM copy = request;
  EXPECT_EQ(copy.WallDesktopmode, 1);
  EXPECT_TRUE(copy.enablemark);
  EXPECT_EQ(copy.coveredDevices, request.coveredDevices);
  EXPECT_EQ(copy.deviceChannels, request.deviceChannels);
  EXPECT_EQ(copy.routeTargets, request.routeTargets);
  EXPECT_EQ(copy.failures, request.failures);
  EXPECT_EQ(copy.extratext, "x");
}

}  // namespace
