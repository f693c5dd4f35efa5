/*
 * Checks the parser of serial mode strings and the transmit time worked out from a line's
 * settings. Accepted texts are parsed over one common base, so a setting the text leaves out shows
 * as the base's value. A refused text must give no line at all, not a partly changed one.
 */
#include <gtest/gtest.h>

#include "platform/serial_mode.h"

namespace {

using platform::ParseSerialMode;
using platform::SERIAL_LINE;
using platform::STOP_BITS;

// Differs from 9600,N,8,1 in every field, so a kept setting cannot pass for a parsed one.
const SERIAL_LINE kBase{115200, 'E', 7, STOP_BITS::kTwo};

struct MODE_CASE {
  const char* text;
  SERIAL_LINE expected;
};

class SerialModeParses : public ::testing::TestWithParam<MODE_CASE> {};

TEST_P(SerialModeParses, OverTheBaseSettings) {
  const auto line = ParseSerialMode(GetParam().text, kBase);
  ASSERT_TRUE(line.has_value()) << GetParam().text;
  EXPECT_EQ(*line, GetParam().expected) << GetParam().text;
}

// Empty fields keep the base: "9600,,8" changes speed and data bits but leaves E and two stop
// bits. 96 and 19 are short for 9600 and 19200.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialModeParses,
    ::testing::Values(MODE_CASE{"", kBase}, MODE_CASE{"  ", kBase},
                      MODE_CASE{"9600", {9600, 'E', 7, STOP_BITS::kTwo}},
                      MODE_CASE{"9600,N,8,1", {9600, 'N', 8, STOP_BITS::kOne}},
                      MODE_CASE{"115200,n,8,1", {115200, 'N', 8, STOP_BITS::kOne}},
                      MODE_CASE{" 19200 , o , 8 , 1 ", {19200, 'O', 8, STOP_BITS::kOne}},
                      MODE_CASE{"9600,,8", {9600, 'E', 8, STOP_BITS::kTwo}},
                      MODE_CASE{"96,M,8,1", {9600, 'M', 8, STOP_BITS::kOne}},
                      MODE_CASE{"19,S,8,1", {19200, 'S', 8, STOP_BITS::kOne}},
                      MODE_CASE{"1200,N,5,1.5", {1200, 'N', 5, STOP_BITS::kOnePointFive}},
                      MODE_CASE{"baud=9600 parity=N data=8 stop=1", {9600, 'N', 8, STOP_BITS::kOne}},
                      MODE_CASE{"BAUD=38400  DATA=8", {38400, 'E', 8, STOP_BITS::kTwo}}));

class SerialModeRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(SerialModeRefuses, TextsNoLineTakes) { EXPECT_FALSE(ParseSerialMode(GetParam(), kBase).has_value()) << GetParam(); }

// Stop bits depend on data bits: 1.5 is refused with 8 and 2 with 5, though each is taken the
// other way round.
INSTANTIATE_TEST_SUITE_P(Table, SerialModeRefuses,
                         ::testing::Values("abc", "9600,X,8,1", "9600,N,9,1", "9600,N,4,1", "9600,N,8,3",
                                           "9600,N,8,1.5", "9600,N,5,2", "9600,N,8,1,x", "14400,N,8,1",
                                           "-9600", "9600a", "baud=9600 xon=on", "baud=", "parity=NN"));

TEST(SerialMode, TransmitTimeCountsStartParityAndStopBits) {
  // 96 bytes of 10 bits are 960 bits, a tenth of a second at 9600 baud.
  EXPECT_EQ(platform::TransmitMs({9600, 'N', 8, STOP_BITS::kOne}, 96), 100u);   // 10 bits a byte
  EXPECT_EQ(platform::TransmitMs({9600, 'E', 8, STOP_BITS::kTwo}, 96), 120u);   // 12 bits a byte
  // Ten bits at 115200 baud take about 0.09 ms.
  EXPECT_EQ(platform::TransmitMs({115200, 'N', 8, STOP_BITS::kOne}, 1), 1u);    // rounded up
  EXPECT_EQ(platform::TransmitMs({9600, 'N', 8, STOP_BITS::kOne}, 0), 0u);
}

}  // namespace
