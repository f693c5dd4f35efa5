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

TEST(MatrixScriptMessages, ABuildReplySaysWhetherItsFailureWasNoDoingOfTheScript) {
  SCRIPT_BUILD_REPLY sent;
  sent.sequence = 7;
  sent.outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  sent.failure = "no thread to compile the script on";
  sent.transient = true;
  sent.notes = {"first", "second"};
  const std::vector<std::uint8_t> frame = Encode(sent);
  SCRIPT_BUILD_REPLY received;
  ASSERT_TRUE(Decode(Payload(frame), received));
  EXPECT_EQ(received.failure, sent.failure);
  EXPECT_TRUE(received.transient);
  EXPECT_EQ(received.notes, sent.notes);
  EXPECT_EQ(ImpossibleInReply(received, {}), "");

  // The byte after the reason's text is no or yes, and nothing else.
  std::vector<std::uint8_t> payload(Payload(frame).begin(), Payload(frame).end());
  payload[4 + 1 + 4 + sent.failure.size()] = 2;
  EXPECT_FALSE(Decode(payload, received));

  SCRIPT_BUILD_REPLY built;
  built.outcome = MATRIX_SCRIPT_OUTCOME::kDone;
  built.transient = true;
  EXPECT_EQ(ImpossibleInReply(built, {}), "an outcome that its reason contradicts");
}

}  // namespace
