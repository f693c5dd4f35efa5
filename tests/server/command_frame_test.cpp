/*
 * Checks how received bytes are split into records, how keep-alive and reply records are built,
 * and how payload bytes become text. A record is a 32-byte header, with the command id at byte 4
 * and the payload length at byte 28, both little-endian, followed by the payload. The walk counts
 * whole records only, so its consumed value marks where an unfinished one begins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/command_records.h"
#include "server/net_frame.h"

namespace {

// A view without a copy: the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CommandFrame, WalksOnlyWholeRecords) {
  const std::string keepAlive = MakeRecord(command_frame::kKeepLife, "");
  const std::string request = MakeRecord(0x1001, "ab");
  struct Case {
    const char* name;
    std::string data;
    std::size_t consumed;
    bool keepAlive, request, oversized;
    std::vector<std::uint32_t> ids;
  };
  // The request is 32 + 2 = 34 bytes, so with a keep-alive after it 66 are consumed. An oversized
  // length is reported from the header alone, without waiting for payload, and records before it
  // still count. Adding 32 to 0xFFFFFFF0 in 32 bits would wrap to 16 and look like a short record.
  const Case cases[] = {
      {"empty", "", 0, false, false, false, {}},
      {"short header", keepAlive.substr(0, 31), 0, false, false, false, {}},
      {"keep-alive", keepAlive, 32, true, false, false, {1}},
      {"three keep-alives", keepAlive + keepAlive + keepAlive, 96, true, false, false, {1, 1, 1}},
      {"payload still missing", request.substr(0, 33), 0, false, false, false, {}},
      {"request and half the next", request + request.substr(0, 20), 34, false, true, false, {0x1001}},
      {"request then keep-alive", request + keepAlive, 66, true, true, false, {0x1001, 1}},
      {"announces more than the limit", MakeRecordHeader(7, command_frame::kMaxPayload + 1), 0, false, false, true, {}},
      {"announces 4 GiB", MakeRecordHeader(7, 0xFFFFFFFFu), 0, false, false, true, {}},
      {"limit after a request", request + MakeRecordHeader(7, 0xFFFFFFF0u), 34, false, true, true, {0x1001}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> ids;
    FRAME_WALK walk = WalkRecords(Bytes(c.data), [&](const FRAME_RECORD& record) { ids.push_back(record.commandId); });
    EXPECT_EQ(walk.consumed, c.consumed) << c.name;
    EXPECT_EQ(walk.keepAlive, c.keepAlive) << c.name;
    EXPECT_EQ(walk.request, c.request) << c.name;
    EXPECT_EQ(walk.oversized, c.oversized) << c.name;
    EXPECT_EQ(ids, c.ids) << c.name;
  }
}

TEST(CommandFrame, KeepAliveIsAnEmptyKeepAliveRecord) {
  std::string expected(32, '\0');
  expected[4] = 1;
  EXPECT_EQ(KeepAliveRecord(), expected);
}

TEST(CommandFrame, ReplyEchoesTheHeaderAndCarriesItsOwnLength) {
  std::string header(32, '\0');
  // Bytes 0xA0 to 0xBF are all different, so a shifted or partly copied header shows; the last
  // four must give way to the reply's own length.
  for (int i = 0; i < 32; ++i) header[i] = static_cast<char>(0xA0 + i);
  const std::string reply = BuildReplyRecord(Bytes(header), std::string(300, 'x'));
  ASSERT_EQ(reply.size(), 332u);
  EXPECT_EQ(reply.substr(0, 28), header.substr(0, 28));
  EXPECT_EQ(ReadLe32(reinterpret_cast<const std::uint8_t*>(reply.data()) + 28), 300u);
}

TEST(CommandFrame, PayloadIsUtf16WithAnOddLastByteIgnored) {
  struct Case {
    std::string bytes;
    std::string text;
    std::size_t units;
  };
  // Lengths are given explicitly because the literals contain zero bytes, at which a plain
  // conversion would stop.
  const Case cases[] = {
      {std::string("<\0a\0/\0>\0", 8), "<a/>", 4},
      {std::string("<\0a\0/\0>\0!", 9), "<a/>", 4},
      {std::string("\x2d\x4e", 2), "\xE4\xB8\xAD", 1},             // U+4E2D
      {std::string("\x3d\xd8\x00\xde", 4), "\xF0\x9F\x98\x80", 2},  // a surrogate pair
      {std::string("\x3d\xd8", 2), "\xEF\xBF\xBD", 1},              // a lone surrogate
      {"", "", 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that leaves it unset fails, even for empty
    // input.
    std::size_t units = 99;
    EXPECT_EQ(DecodePayload(Bytes(c.bytes), units), c.text);
    EXPECT_EQ(units, c.units);
  }
}

}  // namespace
