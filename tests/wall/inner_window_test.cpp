/*
 * Pins down the window record by itself, with no wall, manager or device behind it: its defaults,
 * how a road decides whether a device name enters the window's device set, and assignment onto
 * itself. The matching tests build a road with RoadTo, put it in spathroad, call an AddDeviceOn...
 * method and look at devices, so the road has to be there before the call.
 */
#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "wall/inner_window.h"

namespace {

// The source is the same for each road built here, so a match can turn only on the destination or
// on hops added afterwards.
SPATH_ROAD RoadTo(const std::string& oid, std::int32_t type, std::int32_t channel = -1) {
  SPATH_ROAD road;
  road.src = {"ZEMB_SIGNAL.cam", restype::kSignal, 1, 0, ""};
  road.dest.oid = oid;
  road.dest.type = type;
  road.dest.channel = channel;
  return road;
}

TEST(InnerWindow, StartsWithNoIdsAndEveryFlagAtItsDefault) {
  const INNER_LORQ_WINDOW window;
  EXPECT_EQ(window.handle, -1);
  EXPECT_EQ(window.devhandle, -1);
  // The cast is needed because 0x80000000 exceeds the int32 maximum; as a signed value it is the
  // minimum, with only the top bit set.
  EXPECT_EQ(window.style, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(window.splitrows, 1);
  EXPECT_EQ(window.splitcols, 1);
  EXPECT_TRUE(window.routesInUse);
  EXPECT_TRUE(window.procWindow);
  EXPECT_FALSE(window.enablemark);
  // Stops the test on a null pointer, which the next line would dereference.
  ASSERT_TRUE(window.shareCount);
  EXPECT_EQ(*window.shareCount, 0);
  EXPECT_TRUE(window.devices.empty());
}

TEST(InnerWindow, DeviceSetsGrowAtTheFirstMatchingRoad) {
  struct Case {
    const char* what;
    SPATH_ROAD road;
    void (*add)(INNER_LORQ_WINDOW&);
    bool inserted;
  };
  // The unit end names no speaker, so only the hop can match; its input channel 0x300 is 3 * 256,
  // which answers to channel 3.
  SPATH_ROAD viaProcessorHop = RoadTo("ZEMB_CUBE.u1", restype::kUnit);
  viaProcessorHop.routing.push_back({"ZEMB_PROCESSOR.p|Speaker1", restype::kProcessor, 0x300, 19, 1, 19, ""});
  const Case cases[] = {
      {"audio end, any type, other case", RoadTo("Audio|Speaker1", 0, 0x300),
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnRoute("speaker1"); }, true},
      {"audio end on channel 3", RoadTo("Audio|Speaker1", 0, 0x300),
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnAudioRoute("speaker1", 3, "speaker1"); }, true},
      {"audio end, channel 10 takes any", RoadTo("Audio|Speaker1", 0, 0x300),
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnAudioRoute("speaker1", 10, "speaker1"); }, true},
      {"audio end on another channel", RoadTo("Audio|Speaker1", 0, 0x300),
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnAudioRoute("speaker1", 2, "speaker1"); }, false},
      {"audio mark is case-sensitive", RoadTo("audio|Speaker1", 0, 0x300),
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnRoute("speaker1"); }, false},
      {"processor hop on the input's channel", viaProcessorHop,
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnAudioRoute("SPEAKER1", 3, "speaker1"); }, true},
      {"processor display by substring", RoadTo("10.0.0.1:1-2|Display2", restype::kBhProcDisplay),
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnProcessorRoute("display2"); }, true},
      {"a unit end is no processor", RoadTo("ZEMB_CUBE.display2", restype::kUnit),
       [](INNER_LORQ_WINDOW& w) { w.AddDeviceOnProcessorRoute("display2"); }, false},
  };
  // A fresh window per case keeps one case's device out of the next one's count.
  for (const Case& c : cases) {
    INNER_LORQ_WINDOW window;
    window.spathroad.push_back(c.road);
    c.add(window);
    EXPECT_EQ(window.devices.size(), c.inserted ? 1u : 0u) << c.what;
  }
}

TEST(InnerWindow, InsertingANameTwiceKeepsOne) {
  INNER_LORQ_WINDOW window;
  window.spathroad.push_back(RoadTo("Audio|Speaker1", 0, 0x300));
  window.AddDeviceOnRoute("Speaker1");
  window.AddDeviceOnRoute("Speaker1");
  EXPECT_EQ(window.devices, (std::set<std::string>{"Speaker1"}));
}

TEST(InnerWindow, CopyingABaseWindowOntoItselfKeepsItsRoutes) {
  LORQ_BASE_WINDOW window;
  window.spathroad.push_back(RoadTo("ZEMB_CUBE.u1", restype::kUnit));
  // Assigning through a reference avoids the compiler warning a plain self-assignment can raise.
  // An assignment that emptied the target before reading the source would leave no routes.
  const LORQ_BASE_WINDOW& same = window;
  window = same;
  ASSERT_EQ(window.spathroad.size(), 1u);
  EXPECT_EQ(window.spathroad[0].dest.oid, "ZEMB_CUBE.u1");
}

}  // namespace
