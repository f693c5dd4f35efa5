// The reply parsers of the LCD and third-generation unit lines on untrusted bytes: every LCD reading and the
// channel reads (the input cut into 16-byte replies), every third-generation reading, and the reply
// operations on the input as one reply item and as several. The first byte picks the parameter id and code;
// the only exception a parser may raise is the short-item parse failure.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "unitproto/projector_host.h"
#include "unitproto/qeb_lcd_projector.h"
#include "unitproto/zuk3_projector.h"

namespace {

// A trap ends the process at once, so a failed check counts as a crash on this input and no catch
// block below can swallow it.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// These writers succeed whatever values they are given, so a channel read that fails here did not
// fail because a writer refused.
class FuzzWriters final : public IQebChannelWriters {
 public:
  bool ApplyChannelParams(const CUBE_TEXT_PAIR_LIST&, std::int32_t, CUBE_PACKET&) const override { return true; }
  bool WriteChannelPropertyXml(QEB_CHANNEL_GROUP, const QEB_CHANNEL_VALUES&, std::string& xml) const override {
    xml = "x";
    return true;
  }
  bool WriteChannelParamValues(QEB_CHANNEL_GROUP, const QEB_CHANNEL_VALUES&, CUBE_TEXT_PAIR_LIST&) const override {
    return true;
  }
};

class FuzzHost final : public IProjectorHost {
 public:
  std::optional<std::string> FindSetting(std::string_view) const override { return std::nullopt; }
  void Pause(std::chrono::milliseconds) const override {}
  // Only 0x21 is a known code; any other takes the not-found path, so the input bytes can reach
  // both outcomes.
  std::optional<std::string> FindLcdModelByCode(std::int32_t code) const override {
    if (code == 0x21) return "QEB-55";
    return std::nullopt;
  }
  // The pointer is to a member, so it is good for as long as this host lives.
  const IQebChannelWriters* QebChannelWriters() const override { return &writers_; }

 private:
  FuzzWriters writers_;
};

constexpr std::int32_t kLcdIds[] = {0,  12, 13, 18, 19, 20, 23, 24, 27, 30, 31, 37, 38, 41, 43, 44,
                                    45, 71, 101, 104, 302, 305, 405, 605, 709, 902, 907, 908, 909, 915, 917};
// One code is used per input, chosen by the first byte modulo the 23 entries: byte 25 gives index
// 2, 0x6668. Adding or moving entries changes which code a saved input reaches.
constexpr std::uint16_t kZuk3Codes[] = {0x6002, 0x6004, 0x6668, 0x6684, 0x6664, 0x6634, 0x6682, 0x665e, 0x6923,
                                        0x6802, 0x7008, 0x6852, 0x7116, 0x6008, 0x600a, 0x6030, 0x6638, 0x669c,
                                        0x66c8, 0x6950, 0x6952, 0x663a, 0x1234};
constexpr std::int32_t kZuk3Ids[] = {0, 1, 15, 101, 102, 301, 302, 304, 501, 601, 901};

// Runs the call and lets it return or throw std::out_of_range with exactly this text. Another text
// traps, and another exception type is not caught here, so it leaves the fuzz entry and ends the
// process.
template <typename CALL>
void ExpectOnlyParseFailure(CALL&& call) {
  try {
    call();
  } catch (const std::out_of_range& error) {
    Check(std::string(error.what()) == "protocol_parse failed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  // Built once and shared by all inputs. It is const and keeps nothing between calls, so one input
  // cannot affect the next through it.
  static const FuzzHost host;

  CProjectorQEBLCD lcd({"fuzz", 1, 2, "QEB-55", {}});
  lcd.SetHost(host);
  RESULT_PAIR result;
  std::string text;
  CUBE_TEXT_PAIR_LIST extra;
  for (const std::int32_t id : kLcdIds) lcd.GetCubeInfo(0, bytes, id, result, text, extra);
  CUBE_REPLY_LIST replies;
  // The last reply may be shorter than 16 bytes: 40 bytes give replies of 16, 16 and 8, and an
  // empty input gives an empty list.
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    replies.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 16, bytes.size())));
  }
  std::uint8_t packets = 0;
  CUBE_BYTES ignored;
  // Runs from 0 to 9; the inner switch and both channel reads below get the same value.
  const std::int32_t kind = choice % 10;
  lcd.SwitchInner(0, 0, 0, kind, false, packets, ignored);
  std::string xml;
  CUBE_TEXT_PAIR_LIST values;
  lcd.GetChannelPropertyXml(kind, 0, replies, {}, xml);
  lcd.GetChannelParamValues(kind, 0, replies, values);

  // The low bit decides whether the second text is filled. Because 23 is odd, each code index
  // below 23 is reached with both settings: bytes 2 and 25 both pick 0x6668, one even and one odd.
  CProjectorZUK3 zuk3({"fuzz", 1, 1, "ZUK3", {"", (choice & 1) ? "1.0.7" : "", "", ""}});
  const std::uint16_t code = kZuk3Codes[choice % std::size(kZuk3Codes)];
  for (const std::int32_t id : kZuk3Ids) zuk3.GetCubeInfo(code, bytes, id, result, text, extra);
  std::span<const std::uint8_t> payload;
  // A payload must be a view into the input, never outside it. An empty one is left out because
  // its pointer need not point into the input.
  if (zuk3.ReadReplyPayload(bytes, (choice & 2) != 0, result, payload) && !payload.empty()) {
    Check(payload.data() >= bytes.data() && payload.data() + payload.size() <= bytes.data() + bytes.size());
  }
  zuk3.CheckReply(code, bytes, result);

  // The input as one item, and cut into items at the offsets its second byte names.
  CUBE_UNIT_REPLY_MAP items{{101, CUBE_BYTES(bytes.begin(), bytes.end())}};
  // The modulus is size + 1, so the cut can fall at either end and leave one part empty: five
  // bytes starting with 0x0B give 11 % 6 = 5, all of them in item 102 and none in 103. The test
  // for empty input comes first because bytes[0] would not exist.
  const std::size_t cut = bytes.empty() ? 0 : bytes[0] % (bytes.size() + 1);
  items[102] = CUBE_BYTES(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
  items[103] = CUBE_BYTES(bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.end());
  // Each item goes in alone, with fresh result containers, so nothing read from one item is still
  // there for the next.
  for (const auto& entry : items) {
    const CUBE_BYTES& item = entry.second;
    const CUBE_UNIT_REPLY_MAP one{entry};
    CUBE_UNIT_RESULT_MAP results;
    CUBE_BATCH_RESULT_MAP batch;
    CUBE_INFO_REQUEST answers;
    RESULT_LIST list;
    // Each call is wrapped on its own; in a shared wrapper, a parse failure in the first would
    // skip the others.
    ExpectOnlyParseFailure([&] { zuk3.ParseReplyList(one, code, results); });
    ExpectOnlyParseFailure([&] { zuk3.ParseCommandReply(one, results); });
    ExpectOnlyParseFailure([&] { zuk3.ParseBatchReply({{1, {0x6c00, item}}}, batch); });
    ExpectOnlyParseFailure([&] { zuk3.QueryStatus(one, kZuk3Ids[choice % std::size(kZuk3Ids)], code, answers, list); });
  }
  return 0;
}
