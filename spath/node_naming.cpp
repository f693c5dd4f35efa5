/*
 * Builds names and packed port numbers for nodes derived from a display entry. The name builders
 * only join text and check nothing. The port builders first test that each field fits its bits,
 * then shift the fields into place; a misfit ends in a log line and an empty result, so callers
 * must test the optional before using it.
 */
#include "spath/node_naming.h"

#include "core/resource_items.h"
#include "platform/debug_output.h"

namespace {

constexpr std::uint32_t kHighSet = 0xF0000000u;

bool Fits(std::int32_t value, std::int32_t largest) { return value >= 0 && value <= largest; }

// Returns nullopt so that a port builder can log and refuse in one return statement. The entry may
// be null, and its details are then left out of the line.
std::nullopt_t Refuse(std::string_view what, const PRO_DISPLAY_ITEM* entry, std::int32_t c) {
  std::string line = "signal path: port refused, ";
  line += what;
  if (entry) {
    line += " (display " + entry->ip + " slot " + std::to_string(entry->slot) + " channel " +
            std::to_string(entry->channel) + " cube " + std::to_string(entry->cube.x) + "," +
            std::to_string(entry->cube.y) + ")";
  }
  line += " port byte " + std::to_string(c);
  platform::DebugOutput(line);
  return std::nullopt;
}

}  // namespace

std::string MakeBarNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text) {
  return entry.ip + "|" + std::string(text);
}

std::string MakeHalfNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text) {
  const bool firstHalf = entry.channel == 1 || entry.channel == 2;
  return entry.ip + (firstHalf ? "_1_2|" : "_3_4|") + std::string(text);
}

std::string MakeChannelNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text) {
  return entry.ip + ":" + std::to_string(entry.slot) + "-" + std::to_string(entry.channel) + "|" + std::string(text);
}

std::string MakeIndexedNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text) {
  // The row comes first: cube x 2, y 5 with text "A" gives "5-2|A".
  return std::to_string(entry.cube.y) + "-" + std::to_string(entry.cube.x) + "|" + std::string(text);
}

std::string MakeDottedNodeName(std::uint32_t port, std::string_view text) {
  // Port 515 gives "2-3." before the text, as 515 is 2 * 256 + 3. The first number is not limited
  // to 255: port 65536 gives "256-0.".
  return std::to_string(port / 256) + "-" + std::to_string(port % 256) + "." + std::string(text);
}

std::optional<std::uint32_t> SlotPort(const PRO_DISPLAY_ITEM& entry, std::int32_t c) {
  // The entry's channel is not part of this number, so entries that differ only in channel get the
  // same port for the same c.
  if (!Fits(entry.slot, 0xFFF) || !Fits(c, 0xFF)) return Refuse("slot above 4095 or channel byte above 255", &entry, c);
  return kHighSet | static_cast<std::uint32_t>(entry.slot) << 16 | static_cast<std::uint32_t>(c);
}

std::optional<std::uint32_t> SlotChannelPort(const PRO_DISPLAY_ITEM& entry, std::int32_t c) {
  if (!Fits(entry.slot, 0xFFF) || !Fits(entry.channel, 0xFF) || !Fits(c, 0xFF)) {
    return Refuse("slot above 4095 or channel above 255", &entry, c);
  }
  // Slot 5, channel 3 and c 2 give 0xF0050302. The largest slot, 0xFFF, ends right below the four
  // set bits.
  return kHighSet | static_cast<std::uint32_t>(entry.slot) << 16 | static_cast<std::uint32_t>(entry.channel) << 8 |
         static_cast<std::uint32_t>(c);
}

std::optional<std::uint32_t> GridPort(const PRO_DISPLAY_ITEM& entry, std::int32_t c) {
  if (!Fits(entry.cube.x, 0xFF) || !Fits(entry.cube.y, 0xFFF) || !Fits(c, 0xFF)) {
    return Refuse("grid position outside 0-255 (x) or 0-4095 (y)", &entry, c);
  }
  // The layout is that of SlotChannelPort with y as slot and x as channel, so y 1, x 2, c 3 and
  // slot 1, channel 2, c 3 both give 0xF0010203.
  return kHighSet | static_cast<std::uint32_t>(entry.cube.y) << 16 | static_cast<std::uint32_t>(entry.cube.x) << 8 |
         static_cast<std::uint32_t>(c);
}

std::optional<std::uint32_t> UnitPortBase(std::int32_t x, std::int32_t y) {
  if (!Fits(x, 0xFF) || !Fits(y, 0xFF)) {
    platform::DebugOutput("signal path: unit refused, grid position " + std::to_string(x) + "," + std::to_string(y) +
                          " outside 0-255");
    return std::nullopt;
  }
  // x 1 and y 2 give 0x02010000, with the low 16 bits left free. Position 0,0 gives a valid base
  // of 0, so test for a value, not for nonzero.
  return (static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x)) << 16;
}
