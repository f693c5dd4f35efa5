// Frames of the controller service against the documented examples, and the reading of length-prefixed
// replies.
#include <gtest/gtest.h>

#include <stdexcept>

#include "unit_test_support.h"
#include "unitproto/hestra_frames.h"

namespace {

using unit_test::Hex;

TEST(HestraFrames, MatchTheDocumentedBytes) {
  const CUBE_ITEM_MAP oneItem{{0x6684, Hex("01 02")}};
  CUBE_BYTES param;
  ASSERT_TRUE(BuildHestraParamFrame(param, 7, 30000, oneItem));
  EXPECT_EQ(param, Hex("00 00 00 07 | 00 00 | 00 00 00 14 | 00 00 75 30 | 00 00 00 01 | 66 84 | 00 00 00 02 | 01 02"));
  CUBE_BYTES prefixed = Hex("00 00 00 1A");
  // The prefix counts the frame without its own four bytes: 4 + 2 + 4 + 4 + 4 for the fixed fields
  // and 2 + 4 + 2 for the item make 26, or 0x1A.
  prefixed.insert(prefixed.end(), param.begin(), param.end());
  EXPECT_EQ(PrefixHestraFrame(param), prefixed);

  // With 1 in place of 30000 the same item goes out under command 1E instead of 14, so the third
  // argument also selects the command.
  CUBE_BYTES wordOne;
  BuildHestraParamFrame(wordOne, 7, 1, oneItem);
  EXPECT_EQ(wordOne, Hex("00 00 00 07 | 00 00 | 00 00 00 1E | 00 00 00 01 | 00 00 00 01 | 66 84 | 00 00 00 02 | 01 02"));

  CUBE_BYTES keyed;
  // The items are given out of order on purpose: they must come out by ascending key, 0x01 before
  // 0x10. An item without data still gets its key and a length of 0.
  BuildHestraParamFrame2(keyed, 3, 1, {{{0x10, 2}, Hex("AA")}, {{0x01, 9}, Hex("")}});
  EXPECT_EQ(keyed, Hex("00 00 00 03 | 00 00 | 00 00 00 16 | 00 00 00 01 | 00 00 00 02 |"
                       " 00 00 00 01 | 00 09 | 00 00 00 00 |"
                       " 00 00 00 10 | 00 02 | 00 00 00 01 | AA"));

  CUBE_BYTES power;
  // The 30000 (00 00 75 30) is not among the arguments; the builder supplies it.
  BuildPowerFrame(5, 2, {{101, Hex("14 60")}}, power);
  EXPECT_EQ(power, Hex("00 00 00 05 | 00 00 | 00 00 00 15 | 00 00 00 02 | 00 00 75 30 | 00 00 00 01 |"
                       " 00 65 | 00 00 00 02 | 14 60"));

  EXPECT_EQ(BuildHestraDataFrame(5, 207, 10000, Hex("AA 88")),
            Hex("00 00 00 05 | 00 CF | 00 00 00 0C | 00 00 27 10 | 00 00 00 02 | AA 88"));
  EXPECT_EQ(BuildHestraQueryFrame(), Hex("00 00 00 00 | 00 00 | 00 00 00 04"));
  EXPECT_EQ(BuildHestraSystemListFrame(), Hex("00 00 00 00 | 00 00 | 00 00 00 09"));

  // The prefix 0x1E is 30 bytes: a 10-byte header, the system number, the unit count and six
  // two-byte units.
  const std::uint16_t units[] = {0, 1, 2, 100, 101, 102};
  EXPECT_EQ(PrefixHestraFrame(BuildHestraRegistrationFrame(7, units)),
            Hex("00 00 00 1E | 00 00 00 00 00 00 00 00 00 08 | 00 00 00 07 | 00 00 00 06 |"
                " 00 00 00 01 00 02 00 64 00 65 00 66"));
}

TEST(HestraFrames, RepliesAreCutByTheirLength) {
  using S = HESTRA_CUT::STATE;
  struct Case {
    const char* name;
    std::string bytes;
    S state;
    std::size_t consumed;
  };
  // A length is judged as soon as its four bytes are there, so a bad one is refused without
  // waiting for data. The largest accepted is 0x4FFFFF. Only a whole frame consumes anything:
  // prefix 4 + body 4 = 8, leaving the start of the next one.
  const Case cases[] = {
      {"nothing", "", S::kNeedMore, 0},
      {"half a prefix", "00 00", S::kNeedMore, 0},
      {"announces 0 bytes", "00 00 00 00", S::kBadLength, 0},
      {"announces one byte over the limit", "00 50 00 00", S::kBadLength, 0},
      {"announces the limit", "00 4F FF FF", S::kNeedMore, 0},
      {"one byte of four", "00 00 00 04 00", S::kNeedMore, 0},
      {"whole, with the next one begun", "00 00 00 04 00 00 00 05 00 00", S::kWhole, 8},
  };
  for (const Case& c : cases) {
    const CUBE_BYTES bytes = Hex(c.bytes);
    const HESTRA_CUT cut = FindHestraFrame(bytes);
    EXPECT_EQ(cut.state, c.state) << c.name;
    EXPECT_EQ(cut.consumed, c.consumed) << c.name;
  }
}

TEST(HestraFrames, AStreamCutAnywhereGivesTheSameFrames) {
  const std::uint16_t units[] = {0, 1, 2, 100};
  const CUBE_BYTES first = BuildHestraRegistrationFrame(7, units);
  const CUBE_BYTES second = BuildHestraQueryFrame();
  CUBE_BYTES stream = PrefixHestraFrame(first);
  const CUBE_BYTES tail = PrefixHestraFrame(second);
  stream.insert(stream.end(), tail.begin(), tail.end());
  // Both ends are included, so the 44-byte stream is also tried with an empty first or second
  // piece. A cut at 30 falls exactly between the two frames.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::vector<CUBE_BYTES> frames;
    CUBE_BYTES pending;
    for (const auto piece : {std::span(stream).first(cut), std::span(stream).subspan(cut)}) {
      pending.insert(pending.end(), piece.begin(), piece.end());
      // One piece can complete both frames, so cutting goes on until no whole frame is left; an
      // unfinished rest stays in pending for the next piece.
      for (HESTRA_CUT found = FindHestraFrame(pending); found.state == HESTRA_CUT::STATE::kWhole;
           found = FindHestraFrame(pending)) {
        // The frame is copied out before the erase, which shifts or removes the bytes it was found
        // in.
        frames.emplace_back(found.frame.begin(), found.frame.end());
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(found.consumed));
      }
    }
    EXPECT_EQ(frames, (std::vector<CUBE_BYTES>{first, second})) << "cut at " << cut;
    EXPECT_TRUE(pending.empty()) << "cut at " << cut;
  }
}

TEST(HestraFrames, RegistrationStatusNeedsFourBytes) {
  // Bytes after the first four are ignored, and the four are read as a signed number, so all FF
  // means -1.
  EXPECT_EQ(ReadRegistrationStatus(Hex("00 00 00 00 FF")), 0);
  EXPECT_EQ(ReadRegistrationStatus(Hex("FF FF FF FF")), -1);
  EXPECT_EQ(ReadRegistrationStatus(Hex("00 00 00 05")), 5);
  EXPECT_EQ(ReadRegistrationStatus(Hex("00 00 00")), std::nullopt);
  EXPECT_EQ(ReadRegistrationStatus(Hex("")), std::nullopt);
  // Written as try and catch because the message is checked as well as the type.
  try {
    ParseBe16(Hex("01"), 0);
    FAIL() << "read past the end";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "protocol_parse failed");
  }
  EXPECT_THROW(ParseBe32(Hex("00 00 00 01"), 1), std::out_of_range);
  // An offset beyond the end needs its own check: 4 - 9 in unsigned arithmetic would wrap to a
  // huge count of remaining bytes.
  EXPECT_THROW(ParseBe32(Hex("00 00 00 01"), 9), std::out_of_range);
}

TEST(HestraFrames, TheServiceReadsWhatTheLibraryWrites) {
  const std::uint16_t units[] = {0, 1, 100};
  // The parser takes the frame without its length prefix, just as FindHestraFrame hands it out.
  const CUBE_BYTES frame = BuildHestraRegistrationFrame(12, units);
  const auto request = ParseHestraRequest(frame);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, 8u);
  std::int32_t system = 0;
  std::vector<std::uint16_t> read;
  ASSERT_TRUE(ParseRegistrationBody(request->body, system, read));
  EXPECT_EQ(system, 12);
  EXPECT_EQ(read, (std::vector<std::uint16_t>{0, 1, 100}));
  // The body still announces three units, but only five of their six bytes are left, so it must be
  // refused.
  EXPECT_FALSE(ParseRegistrationBody(std::span(request->body).first(request->body.size() - 1), system, read));
  // Nine bytes are one short of the 10-byte header.
  EXPECT_FALSE(ParseHestraRequest(Hex("00 00 00 00 00 00 00 00 00")));
}

}  // namespace
