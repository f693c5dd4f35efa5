/*
 * Pins down the text of derived node names and the bit layout of 32-bit port numbers. Names join
 * an address, slot, channel or grid cell to the parent's name, and ports pack the same fields side
 * by side. A field too large for its place must give no port and one log line, as it would
 * otherwise spill into its neighbour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resource_items.h"
#include "platform/debug_output.h"
#include "spath/node_naming.h"

namespace {

PRO_DISPLAY_ITEM Entry(std::int32_t slot, std::int32_t channel, std::int32_t x = 0, std::int32_t y = 0) {
  PRO_DISPLAY_ITEM entry;
  entry.ip = "10.0.0.7";
  entry.slot = slot;
  entry.channel = channel;
  entry.cube = {x, y};
  return entry;
}

TEST(NodeNaming, NamesOfDerivedNodes) {
  const PRO_DISPLAY_ITEM entry = Entry(3, 2, 5, 4);
  EXPECT_EQ(MakeBarNodeName(entry, "P"), "10.0.0.7|P");
  EXPECT_EQ(MakeChannelNodeName(entry, "P"), "10.0.0.7:3-2|P");
  // The row comes first: x 5, y 4 gives "4-5".
  EXPECT_EQ(MakeIndexedNodeName(entry, "P"), "4-5|P");
  // 259 is 0x103, high byte 1 and low byte 3, hence "1-3".
  EXPECT_EQ(MakeDottedNodeName(259, "DP|P"), "1-3.DP|P");
  EXPECT_EQ(MakeDottedNodeName(0xFF01, "P"), "255-1.P");
  // Only channels 1 and 2 belong to the first half; 0 and 9 fall into the other.
  for (const auto& [channel, half] : std::vector<std::pair<int, const char*>>{
           {0, "_3_4|"}, {1, "_1_2|"}, {2, "_1_2|"}, {3, "_3_4|"}, {9, "_3_4|"}}) {
    EXPECT_EQ(MakeHalfNodeName(Entry(1, channel), "P"), std::string("10.0.0.7") + half + "P") << channel;
  }
}

TEST(NodeNaming, PortsArePackedWithoutOverlap) {
  // The slot starts at bit 16, the channel at bit 8 and the port at bit 0, below a top digit of F.
  EXPECT_EQ(SlotPort(Entry(3, 2), 9), 0xF0030009u);
  EXPECT_EQ(SlotChannelPort(Entry(3, 2), 9), 0xF0030209u);
  EXPECT_EQ(SlotChannelPort(Entry(0xFFF, 0xFF), 0xFF), 0xFFFFFFFFu);
  EXPECT_EQ(GridPort(Entry(0, 0, 5, 4), 9), 0xF0040509u);
  EXPECT_EQ(GridPort(Entry(0, 0, 255, 4095), 255), 0xFFFFFFFFu);
  // Units at (1, 2) and (2, 1) have different bases.
  EXPECT_EQ(UnitPortBase(1, 2), 2u * (1u << 24) + 1u * (1u << 16));
  EXPECT_EQ(UnitPortBase(2, 1), 1u * (1u << 24) + 2u * (1u << 16));
  EXPECT_EQ(UnitPortBase(255, 255), 0xFFFF0000u);
}

TEST(NodeNaming, FieldsOutsideTheirPlaceAreRefusedWithALogLine) {
  std::vector<std::string> lines;
  const auto previous = platform::SetDebugSink([&lines](std::string_view text) { lines.emplace_back(text); });
  // Slots have 12 bits, so 4095 is the last that fits.
  EXPECT_FALSE(SlotPort(Entry(4096, 0), 1));
  EXPECT_FALSE(SlotPort(Entry(-1, 0), 1));
  EXPECT_FALSE(SlotPort(Entry(1, 0), 256));
  EXPECT_FALSE(SlotChannelPort(Entry(1, 256), 1));
  EXPECT_FALSE(SlotChannelPort(Entry(1, 1), -1));
  EXPECT_FALSE(GridPort(Entry(0, 0, 256, 0), 1));
  EXPECT_FALSE(GridPort(Entry(0, 0, 0, 4096), 1));
  EXPECT_FALSE(GridPort(Entry(0, 0, 0, -1), 1));
  EXPECT_FALSE(GridPort(Entry(0, 0, 0, 0), 300));
  EXPECT_FALSE(UnitPortBase(256, 0));
  EXPECT_FALSE(UnitPortBase(0, 256));
  EXPECT_FALSE(UnitPortBase(-1, 0));
  // Restored before lines goes out of scope, since the sink refers to it.
  platform::SetDebugSink(previous);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_NE(lines[0].find("10.0.0.7"), std::string::npos);
}

}  // namespace
