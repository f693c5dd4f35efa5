// The frames between the program and its script process: what one side encodes, the other decodes alike,
// and a payload cut short or carrying more than it should is refused.
#include <gtest/gtest.h>

#include "devctrl/matrix_script_messages.h"

namespace {

std::span<const std::uint8_t> Payload(const std::vector<std::uint8_t>& frame) {
  return std::span(frame).subspan(kScriptFrameHeaderBytes);
}

// Every limit differs from its default and from the others, so that one read into the wrong field shows.
TEST(MatrixScriptMessages, ABuildRequestCarriesEveryLimitAndTheScriptWhole) {
  SCRIPT_BUILD_REQUEST sent;
  sent.sequence = 0xA1B2C3D4;
  sent.model = 0x0F0E0D0C;
  // The times are the program's and are not sent: they stay at their defaults on both sides.
  sent.limits.maxRepeat = -3;
  sent.limits.maxCmdDelayMs = 11;
  sent.limits.maxSwitchDelayMs = 12;
  sent.limits.maxCodeBytes = std::size_t{13} << 33;
  sent.limits.maxTextBytes = 14;
  sent.limits.maxBracketNesting = 15;
  sent.limits.maxTypeNesting = 16;
  sent.limits.maxConditionals = 17;
  sent.limits.maxOperators = 18;
  sent.limits.maxControls = 19;
  sent.limits.maxMemoryBytes = std::size_t{20} << 34;
  sent.limits.maxScriptObjects = 21;
  sent.limits.maxCallDepth = 22;
  sent.script = std::string("void make_code() {}\0tail", 24);

  const std::vector<std::uint8_t> frame = Encode(sent);
  SCRIPT_BUILD_REQUEST received;
  ASSERT_TRUE(Decode(Payload(frame), received));
  EXPECT_EQ(received.sequence, sent.sequence);
  EXPECT_EQ(received.model, sent.model);
  EXPECT_EQ(received.limits, sent.limits);
  EXPECT_EQ(received.script, sent.script);

  const auto payload = Payload(frame);
  EXPECT_FALSE(Decode(payload.first(payload.size() - 1), received)) << "cut short";
  std::vector<std::uint8_t> longer(payload.begin(), payload.end());
  longer.push_back(0);
  EXPECT_FALSE(Decode(longer, received)) << "a byte more";
}

}  // namespace
