// The serial and controller-service reply readers on short, long and lying replies. Each case hands the reader
// a buffer of exactly the bytes received, so the sanitizers catch any read past them.
#include <gtest/gtest.h>

#include <optional>

#include "unit_test_support.h"
#include "unitproto/cube_packet.h"
#include "unitproto/zuk2_projector.h"

namespace {

using unit_test::Hex;

// The first number is the status, the second tells where it was decided. The readers use 0x30001
// for results of their own; a status sent by the unit carries another module, 0x30007 for module 7
// on the serial line and 0x30003 for a service reply.
constexpr RESULT_PAIR kTooShort{0x2002, 0x30001};
constexpr RESULT_PAIR kNoHeader{0x2004, 0x30001};

// A heap copy of exactly the given bytes (so a read past them is a read past the allocation).
std::vector<std::uint8_t> Exact(const CUBE_BYTES& bytes) { return {bytes.begin(), bytes.end()}; }

// The cases pin the order of the checks. The bytes are matched against 55 88 and the target as far
// as they were received, so a lone 55 is too short but a lone 00 is no header. The status in byte
// 4 comes next: status 3 is reported although no payload byte arrived. The payload size is judged
// last, from byte 6 on: twelve bytes need 6 + 12 = 18, and sixteen were received.
TEST(SerialReply, IsReadWithinTheBytesReceived) {
  struct Case {
    const char* name;
    std::string reply;
    std::uint8_t target, module;
    std::size_t payloadSize;
    RESULT_PAIR result;
    // Left empty, it demands that the caller's buffer keeps its fill. An empty CUBE_BYTES instead
    // stands for a success that had nothing to copy.
    std::optional<CUBE_BYTES> payload;  // copied out when expected
  };
  const Case cases[] = {
      {"empty", "", 8, 7, 1, kTooShort, {}},
      {"one byte of the header", "55", 8, 7, 1, kTooShort, {}},
      {"one wrong byte", "00", 8, 7, 1, kNoHeader, {}},
      {"header only", "55 88 08", 8, 7, 1, kTooShort, {}},
      {"status, no payload byte", "55 88 08 00 00 00", 8, 7, 1, kTooShort, {}},
      {"status, nothing asked of the payload", "55 88 08 00 00 00", 8, 7, 0, {0, 0x30007}, CUBE_BYTES{}},
      {"device status 3", "55 88 08 00 03 00", 8, 7, 1, {3, 0x30007}, {}},
      {"target of another line", "55 88 09 00 00 00 2A", 8, 7, 1, kNoHeader, {}},
      {"zeroes of an unread reply", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 8, 7, 1, kNoHeader, {}},
      {"whole reply", "55 88 08 21 00 00 2A 07 00 00 00 00 00 00 00 00", 8, 7, 1, {0, 0x30007}, Hex("2A")},
      {"two payload bytes", "55 88 08 21 00 00 2A 07", 8, 7, 2, {0, 0x30007}, Hex("2A 07")},
      {"twelve payload bytes from sixteen", "55 88 08 21 00 00 01 02 03 04 05 06 07 08 09 0A", 8, 7, 12, kTooShort, {}},
      {"LCD line status", "55 88 00 00 02 00", 0, 6, 1, {2, 0x30006}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> reply = Exact(Hex(c.reply));
    // No reply in the table contains 0xEE, so a byte written in spite of a refusal shows up in the
    // comparison of the whole buffer.
    CUBE_BYTES payload(c.payloadSize, 0xEE);
    EXPECT_EQ(ReadSerialReply(reply, c.target, c.module, payload), c.result) << c.name;
    EXPECT_EQ(payload, c.payload.value_or(CUBE_BYTES(c.payloadSize, 0xEE))) << c.name;
  }
}

// A unit at row 0, column 0 expects target 08 here, so the same bytes with target 00 count as no
// header. The return value is false for a device error and for a bad frame alike; only the result
// pair tells them apart.
TEST(SerialReply, CheckReplyOfTheSecondGenerationAcceptsStatusZeroOnly) {
  CProjectorZUK2 unit(unit_test::At(0, 0));
  struct Case {
    std::string reply;
    bool good;
    RESULT_PAIR result;
  };
  for (const Case& c : {Case{"55 88 08 00 00 00 01", true, {0, 0x30007}}, Case{"55 88 08 00 05 00 01", false, {5, 0x30007}},
                        Case{"55 88", false, kTooShort}, Case{"55 88 00 00 00 00 01", false, kNoHeader}}) {
    // No case expects 99, so the call has to fill in the result on refusal as well as on success.
    RESULT_PAIR result{99, 99};
    EXPECT_EQ(unit.CheckReply(0xFFFF, Exact(Hex(c.reply)), result), c.good) << c.reply;
    EXPECT_EQ(result, c.result) << c.reply;
  }
}

// The reply code is the request code plus one, low byte first: 0x6C00 is answered by 01 6C. The
// four-byte length after it counts the two status bytes and the payload, so length 5 means 3
// payload bytes and length 1 cannot hold even the status. With FF FF FF FF, adding the 6 bytes in
// front would wrap to 5 in 32 bits, so the size check must not overflow.
TEST(ServiceReply, CheckCodesComeFromTheReplyOrTheReader) {
  struct Case {
    const char* name;
    std::string reply;
    std::uint32_t status;
    bool statusPresent;
    std::size_t payloadLength;
  };
  const Case cases[] = {
      {"empty", "", 0x2002, false, 0},
      {"shorter than its length field", "01 6C 02 00", 0x2002, false, 0},
      {"the request's own code", "00 6C 02 00 00 00 05 00", 0x2001, false, 0},
      {"length 1", "01 6C 01 00 00 00 00", 0x2002, false, 0},
      {"length 2, status 0", "01 6C 02 00 00 00 00 00", 0, true, 0},
      {"status 9 with a payload", "01 6C 05 00 00 00 09 00 AA BB CC", 9, true, 3},
      {"length beyond the bytes received", "01 6C 40 00 00 00 00 00", 0x2002, false, 0},
      {"length of 4 GiB", "01 6C FF FF FF FF 00 00", 0x2002, false, 0},
  };
  for (const Case& c : cases) {
    const SERVICE_REPLY_CHECK check = CheckServiceReply(0x6C00, Exact(Hex(c.reply)));
    EXPECT_EQ(check.status, c.status) << c.name;
    EXPECT_EQ(check.statusPresent, c.statusPresent) << c.name;
    EXPECT_EQ(check.payloadLength, c.payloadLength) << c.name;
    // The module follows from whether a status was read from the reply, not from its value: status
    // 0 and status 9 both give 0x30003.
    EXPECT_EQ(ServiceReplyResult(check).module, c.statusPresent ? 0x30003u : 0x30001u) << c.name;
  }
}

// A list reply (code 0x6C01) of n unit records, record i carrying status i + 1 in its byte 4.
std::string ListReply(std::size_t records, std::string status = "00 00", std::string lengthOverride = "") {
  const std::size_t payload = records * 16;
  char head[64];
  // The length field covers the status, the payload length field and the payload. One record gives
  // 16 + 4 = 20, written as 14 00 00 00, followed by the status and the payload length 10 00. Only
  // the two low bytes are worked out, which suffices below 64 KiB.
  std::snprintf(head, sizeof head, "01 6C %02zX %02zX 00 00 %s %02zX %02zX", (payload + 4) & 0xFF, (payload + 4) >> 8,
                status.c_str(), payload & 0xFF, payload >> 8);
  std::string hex = head;
  if (!lengthOverride.empty()) hex = "01 6C " + lengthOverride + " " + status + hex.substr(hex.size() - 5);
  for (std::size_t i = 0; i < records; ++i) {
    char record[64];
    // The leading blank keeps the record apart from the text before it, since Hex splits at
    // blanks. Each record has 16 bytes.
    std::snprintf(record, sizeof record, " AA 88 08 00 %02zX 00 00 00 00 00 00 00 00 00 00 00", (i + 1) & 0xFF);
    hex += record;
  }
  return hex;
}

TEST(ServiceReply, PayloadIsReadWithinTheBytesReceived) {
  struct Case {
    const char* name;
    std::string reply;
    // When set, the status bytes inside the records count too. The result then carries module
    // 0x30005 and the status of the last record: 2 for two records, 64 for 64.
    bool checkItems;
    // Among these cases only the empty reply gives false. Malformed replies and device errors give
    // true, so a caller must look at the result before it uses the payload.
    bool read;
    RESULT_PAIR result;
    std::size_t payloadLength;
  };
  // Code 0x6C01 has stricter rules than 0x6C02: an empty list is 0x2003 rather than success, 8 and
  // 1040 bytes are refused while 16 and 1024 pass, and status 0x12 still yields the payload where
  // 0x13 does not. For both codes the payload length must fit the announced length: 5 announced
  // leaves 5 - 4 = 1 byte, so a payload length of 3 is refused.
  const Case cases[] = {
      {"empty", "", false, false, {0, 0x30001}, 0},
      {"one byte", "01", false, true, kTooShort, 0},
      {"three bytes", "01 6C 02", false, true, kTooShort, 0},
      {"six bytes", "01 6C 02 00 00 00", false, true, kTooShort, 0},
      {"length 1", "01 6C 01 00 00 00 00", false, true, kTooShort, 0},
      {"device status 5", "01 6C 02 00 00 00 05 00", false, true, {5, 0x30003}, 0},
      {"status 0 without a payload length", "02 6C 02 00 00 00 00 00", false, true, kTooShort, 0},
      {"empty payload of a plain reply", "02 6C 04 00 00 00 00 00 00 00", false, true, {0, 0x30001}, 0},
      {"empty list", "01 6C 04 00 00 00 00 00 00 00", false, true, {0x2003, 0x30001}, 0},
      {"payload of three bytes", "02 6C 07 00 00 00 00 00 03 00 AA BB CC", false, true, {0, 0x30003}, 3},
      {"payload length beyond the bytes received", "02 6C 07 00 00 00 00 00 40 00 AA BB CC", false, true, kTooShort, 0},
      {"payload length beyond the announced length", "02 6C 05 00 00 00 00 00 03 00 AA BB CC", false, true, kTooShort,
       0},
      {"list of one record", ListReply(1), false, true, {0, 0x30003}, 16},
      {"list of two records, records checked", ListReply(2), true, true, {2, 0x30005}, 32},
      {"list with status 0x12 is still read", ListReply(1, "12 00"), false, true, {0x12, 0x30003}, 16},
      {"list with status 0x13 is not", ListReply(1, "13 00"), false, true, {0x13, 0x30003}, 0},
      {"list of 8 bytes", "01 6C 0C 00 00 00 00 00 08 00 01 02 03 04 05 06 07 08", false, true, kTooShort, 0},
      {"list of 1024 bytes", ListReply(64), true, true, {64, 0x30005}, 1024},
      {"list of 1040 bytes", ListReply(65), true, true, kTooShort, 0},
      {"length of 4 GiB", ListReply(1, "00 00", "FF FF FF FF"), false, true, kTooShort, 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> reply = Exact(Hex(c.reply));
    RESULT_PAIR result{99, 99};
    std::span<const std::uint8_t> payload;
    EXPECT_EQ(ReadServiceReply(reply, c.checkItems, result, payload), c.read) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(payload.size(), c.payloadLength) << c.name;
    if (!payload.empty()) {
      // The payload is a view into the reply, behind code, length, status and payload length (2 +
      // 4 + 2 + 2 = 10 bytes). It must not outlive the reply buffer.
      EXPECT_EQ(payload.data(), reply.data() + 10) << c.name;
    }
  }
}

TEST(ServiceReply, ParameterItemsCarryTheCodeAndAZeroWord) {
  // The entry under key 9 is there to be dropped: the size of 3 below holds only if the map is
  // emptied before the three keys go in.
  CUBE_ITEM_MAP items{{9, {1}}};
  const std::uint16_t keys[] = {102, 1, 101};
  BuildParamItems(0x6684, keys, items);
  ASSERT_EQ(items.size(), 3u);
  for (const auto& [key, block] : items) EXPECT_EQ(block, Hex("84 66 00 00 00 00")) << key;
  EXPECT_EQ(items.begin()->first, 1);
}

}  // namespace
