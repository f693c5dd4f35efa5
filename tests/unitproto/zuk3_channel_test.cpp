// Third-generation channel parameters: parameter lists into records, records into load, set and query
// packets byte for byte, reply blocks into records and value lists.
#include <gtest/gtest.h>

#include "unit_test_support.h"
#include "unitproto/zuk3_channel_frames.h"
#include "unitproto/zuk3_channel_lists.h"
#include "unitproto/zuk3_projector.h"

namespace {

using unit_test::Hex;

// The packet with its checksum from bytes 0..14 given as hex.
CUBE_BYTES ChannelPacket(const std::string& head) {
  CUBE_BYTES bytes = Hex(head);
  // Cuts or pads to 15 bytes, so a head may stop at its last byte of interest. The checksum then
  // makes it 16; for the query packet further down, the bytes add up to 0x14D, and the low byte 4D
  // is the checksum.
  bytes.resize(15, 0);
  bytes.push_back(CubeChecksum(bytes));
  return bytes;
}

// Several packets, one after the other.
CUBE_BYTES ChannelPackets(std::initializer_list<std::string> heads) {
  CUBE_BYTES bytes;
  // Every head gets its own padding and checksum, as each 16-byte packet is complete in itself.
  for (const std::string& head : heads) AppendBytes(bytes, ChannelPacket(head));
  return bytes;
}

TEST(Zuk3ChannelConversion, NumbersAreCutToTheFieldWidthAndCodesFollowTheirTable) {
  struct CASE {
    const char* name;
    CUBE_TEXT_PAIR_LIST params;
    bool result;
    // Null where the return value is all there is to check.
    std::function<void(const ZUK3_VIDEO_PARAM&)> check;
  };
  const CASE cases[] = {
      {"negative offset",
       {{"LspOffset", "-3"}, {"Z3.SigIndex", "1"}},
       true,
       [](const ZUK3_VIDEO_PARAM& r) { EXPECT_EQ(static_cast<std::uint16_t>(r.offsets.lsp), 0xFFFD); }},
      {"level cut to 8 bits",
       {{"Luminance", "300"}, {"Z3.SigIndex", "1"}},
       true,
       [](const ZUK3_VIDEO_PARAM& r) { EXPECT_EQ(r.luminance, 44); }},
      {"leading blanks and trailing text",
       {{"ManualGainValue", "  +12abc"}, {"Z3.SigIndex", "x"}},
       true,
       [](const ZUK3_VIDEO_PARAM& r) {
         EXPECT_EQ(r.manualGainValue, 12);
         EXPECT_EQ(r.sigIndex, 0);
       }},
      {"unknown gain word stops at once",
       {{"Gain", "Manual"}, {"Z3.SigIndex", "1"}, {"Luminance", "5"}},
       false,
       [](const ZUK3_VIDEO_PARAM& r) {
         EXPECT_EQ(r.sigIndex, 0xFF);
         EXPECT_EQ(r.luminance, 127);
       }},
      {"unknown format word keeps the field",
       {{"Format", "PAL"}, {"Format", "SECAM-L"}, {"Z3.SigIndex", "2"}},
       true,
       [](const ZUK3_VIDEO_PARAM& r) { EXPECT_EQ(r.format, 2); }},
      {"decoloration words",
       {{"Z3.Decoloration", "Manual-2"}, {"Gain", "ManualGain"}, {"Z3.SigIndex", "0"}},
       true,
       [](const ZUK3_VIDEO_PARAM& r) {
         EXPECT_EQ(r.decoloration, 0x81);
         EXPECT_EQ(r.gain, 1);
       }},
      {"unknown decoloration stops", {{"Z3.SigIndex", "1"}, {"Z3.Decoloration", "Manual-4"}}, false, nullptr},
      {"no signal index named: the record's own", {{"Luminance", "1"}}, false, nullptr},
      {"later pairs overwrite, unknown keys skipped",
       {{"Contrast", "1"}, {"Bogus", "9"}, {"Contrast", "2"}, {"Z3.SigIndex", "4"}},
       true,
       [](const ZUK3_VIDEO_PARAM& r) { EXPECT_EQ(r.contrast, 2); }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // The not-sent values mark untouched fields: 0xFF for the signal index, 127 for the luminance.
    // A video list that names no signal index leaves 0xFF there, and the conversion answers false.
    ZUK3_VIDEO_PARAM record = Zuk3UnsentVideo();
    EXPECT_EQ(ParseVideoChannelParams(c.params, record), c.result);
    if (c.check) c.check(record);
  }
}

TEST(Zuk3ChannelConversion, ColourSpacesThreeDModesAndTheOffsetMask) {
  ZUK3_YCRCB_PARAM ycrcb = Zuk3UnsentYcrcb();
  // The same colour space words go through a different vocabulary for each input group. YCrCb
  // knows RGB as 0 and refuses ZUK3.COLORSPACE.YCRCB, while HDMI takes that word as 2.
  EXPECT_TRUE(ParseYcrcbChannelParams(
      {{"Z3.ColorSpace", "ZUK3.COLORSPACE.RGB"}, {"CbGain", "900"}, {"Z3.SigIndex", "3"}}, ycrcb));
  EXPECT_EQ(ycrcb.colorSpace, 0);
  EXPECT_EQ(ycrcb.colour.gain3, 900);
  EXPECT_FALSE(ParseYcrcbChannelParams({{"Z3.ColorSpace", "ZUK3.COLORSPACE.YCRCB"}, {"Z3.SigIndex", "3"}}, ycrcb));

  ZUK3_HDMI_PARAM hdmi = Zuk3UnsentHdmi();
  EXPECT_TRUE(ParseHdmiChannelParams(
      {{"Z3.ColorSpace", "ZUK3.COLORSPACE.YCRCB"}, {"Z3.3DMode", "3dmode_2d"}, {"Z3.SigIndex", "0"}}, hdmi));
  EXPECT_EQ(hdmi.colorSpace, 2);
  EXPECT_EQ(hdmi.mode3D, 5) << "words compare with case";

  ZUK3_DRGB_PARAM drgb = Zuk3UnsentDrgb();
  // Digital RGB converts without a signal index, unlike a video list. 70000 is cut to 16 bits:
  // 70000 - 65536 = 4464.
  EXPECT_TRUE(ParseDrgbChannelParams({{"Z3.3DMode", "3DMODE_TOPANDBOTTOM"}, {"Z3.FTPAbsVal", "70000"}}, drgb));
  EXPECT_EQ(drgb.mode3D, 4);
  EXPECT_EQ(drgb.fTpAbsVal, static_cast<std::uint16_t>(70000));

  ZUK3_ARGB_PARAM argb = Zuk3UnsentArgb();
  EXPECT_TRUE(ParseArgbChannelParams({{"RGain", "1"}, {"Z3.LDESpAbs", "33"}, {"Z3.SigIndex", "1"}}, argb));
  EXPECT_EQ(argb.colour.gain1, 1);
  EXPECT_EQ(argb.lDeSpAbs, 33);
  // A gain that the list does not name keeps its not-sent value, by which the load builder can
  // leave it out.
  EXPECT_EQ(argb.colour.gain2, zuk3_channel::kNotSentGain);

  ZUK3_OFFSETS_PARAM offsets;
  // Stale bits are put in on purpose. The mask must be rebuilt from the keys of this list alone,
  // so the two named offsets leave exactly two bits, 0x09.
  offsets.presentMask = 0xF0;
  EXPECT_TRUE(ParseOffsetChannelParams({{"FwdOffset", "4"}, {"LspOffset", "1"}}, offsets));
  EXPECT_EQ(offsets.presentMask, 0x09);
}

// From board version 1 on, a load sends only fields that differ from their not-sent values. Bytes
// 10 and 11 hold a 16-bit flag word, high byte first, and the data of the flagged fields follows
// from byte 12 in ascending bit order. Sender and unit agree on the meaning of a data byte only
// through these flags.
TEST(Zuk3ChannelFrames, QueryAndFlaggedLoadsMatchTheUnitsLayout) {
  const CUBE_PACKET query = BuildZuk3ChannelQuery(0, 2);
  EXPECT_EQ(CUBE_BYTES(query.begin(), query.end()), Hex("AA 88 08 00 10 00 01 00 02 00 00 00 00 00 00 4D"));

  // Nothing but the signal index differs from the not-sent values: one packet, flag bit 11 alone.
  ZUK3_VIDEO_PARAM video = Zuk3UnsentVideo();
  video.sigIndex = 3;
  CUBE_BYTES request;
  EXPECT_EQ(AppendZuk3VideoLoad(video, 1, 0, 1, request), 1);
  EXPECT_EQ(request, Hex("AA 88 08 00 10 00 00 01 00 01 08 00 03 00 00 57"));

  // Offsets travel as sign and magnitude, not two's complement: -300 is 0x8000 + 300 = 0x812C.
  // Flag bit 0 joins bit 11, giving 08 01, and the offset goes in front of the signal index 03.
  video.offsets.lsp = -300;
  // The builders append to the request, so what the previous call left must be removed first.
  request.clear();
  EXPECT_EQ(AppendZuk3VideoLoad(video, 1, 0, 1, request), 1);
  EXPECT_EQ(request, ChannelPacket("AA 88 08 00 10 00 00 01 00 01 08 01 81 2C 03"));

  // A list naming only the signal index sends every other field as not sent.
  ZUK3_YCRCB_PARAM ycrcb = Zuk3UnsentYcrcb();
  ASSERT_TRUE(ParseYcrcbChannelParams({{"Z3.SigIndex", "2"}}, ycrcb));
  request.clear();
  EXPECT_EQ(AppendZuk3YcrcbLoad(ycrcb, 2, 0, 2, request), 1);
  // In the YCrCb group the signal index has flag bit 14 (40 00), not bit 11 as in the video group,
  // so flag words cannot be shared between groups.
  EXPECT_EQ(request, ChannelPacket("AA 88 08 00 10 00 00 01 00 02 40 00 02"));

  // Manual gain value: gain bit 7 and the value's bits 14..8, then its low byte.
  video = Zuk3UnsentVideo();
  video.sigIndex = 0;
  video.gain = 1;
  // Gain and value share flag bit 10: 0x0123 with gain 1 becomes 0x80 + 0x01 = 81, then 23. The
  // signal index 0 is sent as well, because only 0xFF means not sent; the flags are therefore 0C
  // 00.
  video.manualGainValue = 0x0123;
  request.clear();
  EXPECT_EQ(AppendZuk3VideoLoad(video, 3, 0, 0, request), 1);
  EXPECT_EQ(request, ChannelPacket("AA 88 08 00 10 00 00 01 00 00 0C 00 81 23 00"));
}

// The first packet has room for data in bytes 12 to 14 only; later ones carry no flag word and use
// bytes 6 to 14. Thirteen bytes split into 3 + 9 + 1, hence three packets, and an empty block
// still takes one. Byte 5 numbers the packets from 0, and byte 7 of the first gives their count.
TEST(Zuk3ChannelFrames, FlaggedBlocksTakeOnePacketPerNineBytesAfterTheFirstThree) {
  const struct {
    std::size_t bytes;
    std::uint8_t packets;
  } cases[] = {{0, 1}, {3, 1}, {4, 2}, {12, 2}, {13, 3}, {21, 3}, {22, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<std::uint8_t> data(c.bytes);
    // Counting up from 1 makes each data byte name its own position and keeps it distinct from
    // zero padding.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    CUBE_BYTES request;
    EXPECT_EQ(AppendZuk3FlaggedBlock(data, 0x1234, 3, 2, request), c.packets);
    ASSERT_EQ(request.size(), c.packets * 16u);
    EXPECT_EQ(request[7], c.packets);
    EXPECT_EQ(request[10], 0x12);
    EXPECT_EQ(request[11], 0x34);
    if (c.bytes == 13) {
      EXPECT_EQ(request[16 + 5], 1);
      EXPECT_EQ(request[32 + 5], 2);
      // Third packet, first data place: the thirteenth byte, after 3 in the first packet and 9 in
      // the second.
      EXPECT_EQ(request[32 + 6], 13);
      EXPECT_EQ(request[32 + 7], 0) << "zero after the last data byte";
    }
  }
}

// Version 0 has no flag word. Every field has a fixed place and is sent, not-sent values included,
// such as 7F for the luminance; the number of packets depends on the group alone: 3 for video, 2
// for digital RGB and HDMI, 5 for YCrCb.
TEST(Zuk3ChannelFrames, FixedLayoutsOfOlderBoards) {
  ZUK3_VIDEO_PARAM video = Zuk3UnsentVideo();
  video.offsets = {-1, 2, -3, 4};
  video.format = 2;
  video.gain = 1;
  video.manualGainValue = 0x0A05;
  CUBE_BYTES request;
  EXPECT_EQ(AppendZuk3VideoLoad(video, 0, 0, 1, request), 3);
  // A field may straddle two packets: -3 is 80 03, with 80 in byte 14 of the first packet and 03
  // in byte 6 of the second. The last packet joins gain and value as 0x80 + 0x0A = 8A, then 05.
  EXPECT_EQ(request, ChannelPackets({"AA 88 08 00 10 00 00 03 00 01 80 01 00 02 80",
                                     "AA 88 08 00 10 01 03 00 04 7F 7F 00 7F 00 02", "AA 88 08 00 10 02 8A 05"}));

  // Digital RGB: channel byte 0 whatever the channel; HDMI: window 0, channel 3.
  ZUK3_DRGB_PARAM drgb;
  drgb.offsets.fwd = 5;
  request.clear();
  EXPECT_EQ(AppendZuk3DrgbLoad(drgb, 0, 3, 2, request), 2);
  EXPECT_EQ(request, ChannelPackets({"AA 88 08 00 10 00 00 02 03 00 00 00 00 00 00", "AA 88 08 00 10 01 00 00 05"}));
  ZUK3_HDMI_PARAM hdmi;
  request.clear();
  EXPECT_EQ(AppendZuk3HdmiLoad(hdmi, 0, 0, 5, request), 2);
  EXPECT_EQ(request[8], 0);
  EXPECT_EQ(request[9], 3);

  // YCrCb: bytes without a field repeat the previous packet's bytes at those places.
  ZUK3_YCRCB_PARAM ycrcb = Zuk3UnsentYcrcb();
  ycrcb.offsets.lwd = 0x0102;
  ycrcb.colour.tpOffsetPerline = 7;
  request.clear();
  // The slices below reach to byte 80, so a wrong packet count has to end the test before they are
  // taken.
  ASSERT_EQ(AppendZuk3YcrcbLoad(ycrcb, 0, 0, 2, request), 5);
  EXPECT_EQ(CUBE_BYTES(request.begin() + 16, request.begin() + 32), ChannelPacket("AA 88 08 00 10 01 02 00 00 00 07"));
  // Bytes 6 to 9 are 02 00 00 00 as in the packet before, so the 02 here is no new field. The gain
  // that ends this packet with 03 goes on with FF at the start of the next.
  EXPECT_EQ(CUBE_BYTES(request.begin() + 32, request.begin() + 48),
            ChannelPacket("AA 88 08 00 10 02 02 00 00 00 03 FF 03 FF 03"));
  EXPECT_EQ(CUBE_BYTES(request.begin() + 48, request.begin() + 64),
            ChannelPacket("AA 88 08 00 10 03 FF 03 38 03 38 03 38 FF 03"));
  EXPECT_EQ(CUBE_BYTES(request.begin() + 64, request.begin() + 80), ChannelPacket("AA 88 08 00 10 04 FF 03 10 00"));
}

// The key decides the command in byte 4 and the selector in byte 10, while window and channel
// decide which group's selectors apply. Selector 0A is the manual gain value on channel 0 of
// window 0 but the 3D mode on channel 2 of window 3, so a selector means nothing without its
// input.
TEST(Zuk3ChannelFrames, SetPacketsByTheirFirstKey) {
  struct CASE {
    const char* name;
    CUBE_TEXT_PAIR_LIST params;
    std::int32_t window;
    std::int32_t channel;
    // A refused list must also leave the request empty, which the comparison below checks.
    std::string packet;  // empty: refused
  };
  // One packet is filled for the whole list, and each entry overwrites the value bytes of the one
  // before. Luminance 80 followed by LspOffset -2 leaves 80 02, the sign and magnitude of the
  // offset, and no trace of the luminance. A single key without a writer refuses the whole list,
  // even after a good one.
  const CASE cases[] = {
      {"single optimize key sets its mode",
       {{"ImageOptimize_Sharpen", "40"}},
       0,
       1,
       "AA 88 08 00 02 00 01 00 01 03 28"},
      {"a second entry keeps mode 0",
       {{"ImageOptimize_Sharpen", "40"}, {"Luminance", "1"}},
       0,
       1,
       "AA 88 08 00 02 00 01 00 01 00 28"},
      {"enhance word",
       {{"ImageEnhance", "Defrog"}, {"ImageOptimize_Defrogging", "9"}},
       3,
       0,
       "AA 88 08 00 02 00 01 03 00 02 09"},
      {"unknown enhance word", {{"ImageEnhance", "Blur"}}, 0, 0, ""},
      {"odd/even", {{"OddEvenSwitch", "ZUK3.4K3D.Even"}}, 0, 5, "AA 88 08 00 06 00 01 00 05 01"},
      {"white balance", {{"AutoWhiteBalance", ""}}, 3, 1, "AA 88 08 00 13 00 03 01"},
      {"3D mode on HDMI 5", {{"Z3.3DMode", "3DMODE_FRAMEPACKING"}}, 0, 5, "AA 88 08 00 11 00 00 00 05 08 00 02"},
      {"3D mode on digital RGB 2", {{"Z3.3DMode", "nothing"}}, 3, 2, "AA 88 08 00 11 00 00 03 02 0A 00 05"},
      {"last entry's bytes remain",
       {{"Luminance", "80"}, {"LspOffset", "-2"}},
       0,
       0,
       "AA 88 08 00 11 00 00 00 00 00 80 02"},
      {"manual gain value", {{"ManualGainValue", "513"}}, 0, 0, "AA 88 08 00 11 00 00 00 00 0A 82 01"},
      {"colour offset on a newer board", {{"CrOffset", "1000"}}, 0, 2, "AA 88 08 00 11 00 00 00 02 05 03 E8"},
      {"HDMI colour space", {{"Z3.ColorSpace", "ZUK3.COLORSPACE.RGB"}}, 0, 3, "AA 88 08 00 11 00 00 00 03 04 00 01"},
      {"key without a writer", {{"Luminance", "80"}, {"Brightness", "1"}}, 0, 0, ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    CUBE_BYTES request;
    const bool ok = AppendZuk3ChannelSet(c.params, 1, c.window, c.channel, request);
    EXPECT_EQ(ok, !std::string(c.packet).empty());
    EXPECT_EQ(request, ok ? ChannelPacket(c.packet) : CUBE_BYTES());
  }
  CUBE_BYTES older;
  // The same function serves all board versions and the version changes the selector, so callers
  // have to pass the version of the board they address.
  ASSERT_TRUE(AppendZuk3ChannelSet({{"PumpCurrent", "3"}}, 0, 3, 1, older));
  EXPECT_EQ(older[9], 20) << "older boards take the second selector";
}

// Which key may be queried depends on the board name as well as on the input: ImageEnhance works
// on GH60PA09 but not on GH60LUK7, and OddEvenSwitch on GH60BOZ09 but not on GH60PA09. A key such
// as Gain has no query of its own and is refused.
TEST(Zuk3ChannelFrames, ExtraQueriesAndTheServiceLoad) {
  CUBE_PACKET packet{};
  EXPECT_TRUE(BuildZuk3KeyQuery("ImageEnhance", "GH60PA09", 3, 3, packet));
  EXPECT_EQ(CUBE_BYTES(packet.begin(), packet.end()), ChannelPacket("AA 88 08 00 02 00 00 03 03"));
  EXPECT_FALSE(BuildZuk3KeyQuery("ImageEnhance", "GH60PA09", 0, 5, packet));
  EXPECT_FALSE(BuildZuk3KeyQuery("ImageEnhance", "GH60LUK7", 0, 0, packet));
  EXPECT_TRUE(BuildZuk3KeyQuery("OddEvenSwitch", "GH60BOZ09", 0, 7, packet));
  EXPECT_FALSE(BuildZuk3KeyQuery("OddEvenSwitch", "GH60PA09", 0, 7, packet));
  EXPECT_FALSE(BuildZuk3KeyQuery("Gain", "GH60BOZ09", 0, 0, packet));

  CUBE_BYTES payload;
  EXPECT_TRUE(BuildZuk3ServiceLoad({{"FwdOffset", "-2"}, {"LwdOffset", "3"}}, 1, payload));
  // The service path writes offsets as two's complement, low byte first: -2 is FE FF, where a
  // serial packet has 80 02. The two forms must not be mixed. Offsets that are not named go out as
  // 0.
  EXPECT_EQ(payload, Hex("01 02 00 00 FE FF 00 00 03 00"));
  EXPECT_TRUE(BuildZuk3ServiceLoad({{"LspOffset", "1"}, {"FspOffset", "2"}, {"LwdOffset", "3"}, {"FwdOffset", "4"}}, 0,
                                   payload));
  // Naming all four offsets gives 100 in byte 1, a value of its own rather than a further step in
  // the numbering. Finding it at index 1 also shows that the payload is rebuilt by each call, not
  // appended to.
  EXPECT_EQ(payload[1], 100);
  EXPECT_FALSE(BuildZuk3ServiceLoad({{"Luminance", "1"}}, 0, payload)) << "no offset: nothing to load";
}

// A reply block of `packets` 16-byte replies, status bytes 0, count at byte 6, the given bytes set.
CUBE_BYTES ReplyBlock(std::size_t packets, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  CUBE_BYTES block(packets * 16, 0);
  block[6] = static_cast<std::uint8_t>(packets);
  // Set last, so that a case can also replace the packet count in byte 6.
  for (const auto& [at, value] : bytes) block[at] = value;
  return block;
}

// A block is accepted only with the exact size for its group and board version, a fitting count in
// byte 6 and a zero status in byte 4 of every packet. That is why the bad statuses sit at 20 = 16
// + 4, 36 = 32 + 4 and 52 = 48 + 4: an error in any packet spoils the block.
TEST(Zuk3ChannelReplies, BlocksAreCheckedBeforeTheyAreRead) {
  ZUK3_HDMI_PARAM hdmi;
  EXPECT_TRUE(ReadZuk3HdmiReply(ReplyBlock(2, {}), 1, 3, hdmi));
  EXPECT_FALSE(ReadZuk3HdmiReply(ReplyBlock(3, {}), 1, 3, hdmi)) << "48 bytes";
  EXPECT_FALSE(ReadZuk3HdmiReply(ReplyBlock(2, {{20, 2}}), 1, 3, hdmi)) << "status byte 20";
  EXPECT_FALSE(ReadZuk3HdmiReply(ReplyBlock(2, {{6, 1}}), 1, 3, hdmi)) << "too few packets";
  ZUK3_VIDEO_PARAM video;
  EXPECT_FALSE(ReadZuk3VideoReply(ReplyBlock(3, {{36, 1}}), 1, video));
  ZUK3_YCRCB_PARAM ycrcb;
  EXPECT_TRUE(ReadZuk3YcrcbReply(ReplyBlock(5, {}), 0, ycrcb));
  EXPECT_FALSE(ReadZuk3YcrcbReply(ReplyBlock(4, {}), 0, ycrcb)) << "older boards send five packets";
  EXPECT_FALSE(ReadZuk3YcrcbReply(ReplyBlock(4, {{52, 7}}), 1, ycrcb));
  ZUK3_OFFSETS offsets;
  // Four 16-bit offsets need 8 bytes, so 7 are refused, while a ninth byte is ignored. F4 FF reads
  // as -12, low byte first.
  EXPECT_FALSE(ReadZuk3OffsetsReply(Hex("01 00 02 00 03 00 04"), offsets));
  EXPECT_TRUE(ReadZuk3OffsetsReply(Hex("F4 FF 02 00 03 00 04 00 99"), offsets));
  EXPECT_EQ(offsets, (ZUK3_OFFSETS{-12, 2, 3, 4}));
}

TEST(Zuk3ChannelReplies, VideoReplyBecomesItsValueList) {
  // The reply mirrors the load's number forms: 81 2C is -300. The manual gain spans two packets,
  // 0x83 in byte 30 and 0x10 in byte 38; bit 7 gives the gain, and the rest gives 0x0310 = 784.
  // Byte 31 between them belongs to the first of the two packets and is no data.
  const CUBE_BYTES block = ReplyBlock(3, {{9, 0x81},
                                          {10, 0x2C},
                                          {22, 0x00},
                                          {23, 0x05},
                                          {24, 50},
                                          {25, 60},
                                          {29, 0x80},
                                          {30, 0x83},
                                          {38, 0x10},
                                          {39, 2},
                                          {40, 9},
                                          {42, 0x20}});
  ZUK3_VIDEO_PARAM video;
  ASSERT_TRUE(ReadZuk3VideoReply(block, 1, video));
  EXPECT_EQ(video.offsets.lsp, -300);
  EXPECT_EQ(video.gain, 1);
  EXPECT_EQ(video.manualGainValue, 0x0310);
  // The pair put in beforehand must survive, because the listing functions add to the caller's
  // list and do not clear it.
  CUBE_TEXT_PAIR_LIST list = {{"kept", "pair"}};
  ASSERT_TRUE(ListVideoChannelValues(list, 1, video));
  // The order of the pairs is part of the check. A format code without a word is still listed, as
  // UNKNOWN TYPE with its number, so one odd value does not cost the caller the other fields.
  const CUBE_TEXT_PAIR_LIST expected = {{"kept", "pair"},
                                        {"LspOffset", "-300"},
                                        {"FspOffset", "0"},
                                        {"LwdOffset", "0"},
                                        {"FwdOffset", "5"},
                                        {"Luminance", "50"},
                                        {"Contrast", "60"},
                                        {"Acutance", "0"},
                                        {"Saturation", "0"},
                                        {"Chrominance", "0"},
                                        {"Gain", "ManualGain"},
                                        {"ManualGainValue", "784"},
                                        {"Format", "UNKNOWN TYPE: 9"},
                                        {"Z3.Decoloration", "Manual-1"},
                                        {"Z3.LPixels", "32"},
                                        {"Z3.FPixels", "0"},
                                        {"Z3.SigIndex", "2"}};
  EXPECT_EQ(list, expected);

  // Older boards: twelve pairs at most, ending with the format read from byte 29; no signal index in the reply.
  ZUK3_VIDEO_PARAM older;
  // Byte 29 depends on the board version: a version 0 reply has the format there, a newer one the
  // decoloration. Reading with the wrong version gives plausible but wrong values.
  ASSERT_TRUE(ReadZuk3VideoReply(ReplyBlock(3, {{29, 1}, {30, 0x00}}), 0, older));
  CUBE_TEXT_PAIR_LIST olderList;
  ASSERT_TRUE(ListVideoChannelValues(olderList, 0, older));
  ASSERT_EQ(olderList.size(), 12u);
  EXPECT_EQ(olderList.back(), (std::pair<std::string, std::string>{"Format", "NTSC"}));
}

TEST(Zuk3ChannelReplies, ValueListsOfTheOtherGroups) {
  ZUK3_DRGB_PARAM drgb;
  CUBE_TEXT_PAIR_LIST list;
  EXPECT_TRUE(ListDrgbChannelValues(list, 0, drgb));
  EXPECT_EQ(list.size(), 4u) << "older boards: the offsets only";

  ZUK3_HDMI_PARAM hdmi;
  hdmi.mode3D = 4;
  hdmi.colorSpace = 7;
  list.clear();
  ASSERT_TRUE(ListHdmiChannelValues(list, 5, 3, hdmi));
  EXPECT_EQ(list.back().first, "Z3.FPixels") << "input 3 has no 3D mode";
  EXPECT_EQ(list[4].second, "UNKNOWN TYPE: 7");
  list.clear();
  ASSERT_TRUE(ListHdmiChannelValues(list, 5, 5, hdmi));
  // The 3D mode is listed as its bare number, not as the word that the load and set lists use.
  EXPECT_EQ(list.back(), (std::pair<std::string, std::string>{"Z3.3DMode", "4"}));

  ZUK3_SDI_PARAM sdi;
  // A signal index of 0xFF means there is nothing to list. The call answers false and must not
  // leave half a list behind, hence the pair that has to remain alone.
  sdi.sigIndex = 0xFF;
  list = {{"kept", "pair"}};
  EXPECT_FALSE(ListSdiChannelValues(list, 5, 7, sdi));
  EXPECT_EQ(list.size(), 1u);

  ZUK3_YCRCB_PARAM ycrcb;
  list.clear();
  ASSERT_TRUE(ListYcrcbChannelValues(list, 0, ycrcb));
  EXPECT_EQ(list.size(), 15u);
  EXPECT_EQ(list.back().first, "Z3.FPixels");
}

// The window selects the transport: window 10 uses the service codes 0x7120 for queries and 0x7122
// for loads with a short payload, while window 0 sends serial packets under code 0x6c00. The
// caller must send the request with the code returned beside it.
TEST(Zuk3ChannelOperations, TheUnitBuildsRequestsOnlyForItsGroups) {
  CProjectorZUK3 unit(unit_test::At(0, 1, "ZUK3-70"));
  std::uint8_t packets = 0;
  CUBE_BYTES request;
  std::uint16_t code = 0;
  ASSERT_TRUE(unit.QueryChannelParam(1, 4, 10, packets, request, code));
  EXPECT_EQ(code, 0x7120);
  EXPECT_EQ(request, Hex("04"));

  // A list that does not convert answers true with nothing to send.
  request.clear();
  packets = 9;
  // True alone does not mean that there is something to send. The list lacks Z3.SigIndex and does
  // not convert, so the request stays empty and the packet count keeps its old 9; a caller has to
  // test the request.
  ASSERT_TRUE(unit.LoadChannelParam(1, 0, 0, {{"Luminance", "3"}}, packets, request, code));
  EXPECT_TRUE(request.empty());
  EXPECT_EQ(packets, 9);
  EXPECT_EQ(code, 0x6c00);
  ASSERT_TRUE(unit.LoadChannelParam(1, 0, 0, {{"Luminance", "3"}, {"Z3.SigIndex", "1"}}, packets, request, code));
  EXPECT_EQ(packets, 1);
  EXPECT_EQ(request.size(), 16u);

  request.clear();
  ASSERT_TRUE(unit.LoadChannelParam(1, 2, 10, {{"LspOffset", "5"}}, packets, request, code));
  EXPECT_EQ(code, 0x7122);
  EXPECT_EQ(request, Hex("02 00 00 00 00 00 05 00 00 00"));
  // An empty list is refused outright, unlike the list above that merely does not convert.
  EXPECT_FALSE(unit.LoadChannelParam(1, 2, 10, {}, packets, request, code));

  // Old bytes are put in to show that a refused set clears the request, so a caller that misses
  // the false cannot send them again.
  request = Hex("01 02");
  EXPECT_FALSE(unit.SetChannelParam(1, 0, 0, {{"Luminance", "3"}, {"Nope", "1"}}, packets, request, code));
  EXPECT_TRUE(request.empty());
  EXPECT_FALSE(unit.SetChannelParam(1, 0, 0, {}, packets, request, code));

  request = Hex("01");
  EXPECT_FALSE(unit.QueryChannelParamByKey("OddEvenSwitch", 1, 5, 0, packets, request));
  EXPECT_TRUE(request.empty());
  EXPECT_EQ(packets, 0);

  // Replies are read only for the input kind last switched to on that window.
  CUBE_TEXT_PAIR_LIST values;
  const CUBE_REPLY_LIST replies = {ReplyBlock(2, {{25, 1}})};
  EXPECT_FALSE(unit.GetChannelParamValues(4, 0, replies, values));
  // Index 0 is the window. Channel 4 is asked for, so kind 6 refuses the very replies that are
  // accepted once the kind is 4; a switch of input in between thus keeps replies from being read
  // with the wrong layout.
  unit.InputKinds()[0] = 6;
  EXPECT_FALSE(unit.GetChannelParamValues(4, 0, replies, values));
  unit.InputKinds()[0] = 4;
  ASSERT_TRUE(unit.GetChannelParamValues(4, 0, replies, values));
  EXPECT_EQ(values.size(), 7u);
  unit.InputKinds()[10] = 4;
  // Window 10 gives no value list here even with the matching kind and the eight bytes that the
  // offsets reader needs.
  EXPECT_FALSE(unit.GetChannelParamValues(4, 10, {Hex("01 00 02 00 03 00 04 00")}, values));
}

}  // namespace
