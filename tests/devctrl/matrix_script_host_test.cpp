/*
 * Checks the functions a matrix script can call, first directly in C++ and then from inside
 * scripts. The direct tests walk tables of values with the exact bytes or text expected. The
 * script tests wrap one line in make_code, build and run it through a runner, and compare what
 * reaches a recording port.
 */
#include <gtest/gtest.h>

#include "devctrl/script_host/matrix_script_engine.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl_fixtures.h"

namespace {

using devctrl_test::Hex;

struct BYTES_CASE {
  std::uint64_t value;
  const char* mem;
  // Low byte first over all eight bytes, with the zero bytes at the front dropped: 0x0100 is 00 01
  // 00 00 00 00 00 00, which leaves seven bytes. Zero still gives one byte.
  const char* memr;
};

TEST(MatrixScriptHost, MemAndMemrGiveTheBytesOfAValue) {
  const BYTES_CASE cases[] = {
      {0, "00", "00"},
      {0x1234, "12 34", "34 12 00 00 00 00 00 00"},
      {0x0100, "01 00", "01 00 00 00 00 00 00"},
      {0xEB620202, "EB 62 02 02", "02 02 62 EB 00 00 00 00"},
      {0x96000104A0, "96 00 01 04 A0", "A0 04 01 00 96 00 00 00"},
      {0xFFFFFFFFFFFFFFFF, "FF FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FF"},
      {0x0100000000000000, "01 00 00 00 00 00 00 00", "01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(MatrixMem(c.value)), c.mem) << std::hex << c.value;
    EXPECT_EQ(Hex(MatrixMemReversed(c.value)), c.memr) << std::hex << c.value;
  }
}

struct FORMAT_CASE {
  std::int64_t value;
  const char* options;
  // A minimum that counts the sign, so -5 at width 4 gives "-005", while 123 at width 2 stays
  // whole.
  std::uint32_t width;
  const char* text;
};

TEST(MatrixScriptHost, FmtFormatsIntegersWithOptionLettersAndAWidth) {
  const FORMAT_CASE cases[] = {
      {7, "0", 2, "07"},      {123, "0", 2, "123"},  {26, "0H", 2, "1A"},  {26, "0h", 4, "001a"},
      {255, "H", 0, "FF"},    {5, "", 3, "  5"},     {5, "l", 3, "5  "},   {5, "+", 0, "+5"},
      {5, " ", 0, " 5"},      {-5, "0", 4, "-005"},  {0, "0", 0, "0"},     {-1, "H", 0, "FFFFFFFFFFFFFFFF"},
      {42, "0Hq", 3, "02A"},  // an unknown letter is ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatrixFormat(c.value, c.options, c.width), c.text) << c.value << " '" << c.options << "' " << c.width;
  }
}

// Runs make_code of a one-line body and returns the code it made (a script without sp sends it whole).
std::string RunBody(const std::string& body) {
  devctrl_test::ScopedHost host;
  CMatrixScriptRunner runner;
  const std::string script =
      "void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, string &out code) {" +
      body + "}";
  // The bracketed texts keep a script that does not build apart from one that runs but sends
  // nothing.
  if (!runner.Build(script)) return "<no build>";
  devctrl_test::RecordingPort port;
  // Input 3 to output 200 is what scripts see as inputs[0] and outputs[0][0].
  runner.MakeCode(port, {{3, {200}}}, nullptr, MATRIX_MODE::kSwitch);
  return port.sent.empty() ? "<nothing>" : port.sent.front();
}

TEST(MatrixScriptHost, ScriptsReachEveryHostFunction) {
  // memr(0x4645) yields "EF" and six zero bytes, hence the explicit length of 12: without it the
  // expected string would end at the first zero.
  EXPECT_EQ(RunBody("code = chr(0x41) + chr(ord(0x42)) + mem(0x4344) + memr(0x4645);"),
            std::string("ABCDEF\0\0\0\0\0\0", 12));
  EXPECT_EQ(RunBody("code = fmt(inputs[0], '0', 3) + fmt(outputs[0][0], '0H', 4);"), "00300C8");
  EXPECT_EQ(RunBody("uint t = GetSystemTime(); Print(''); code = 'x';"), "x");
  EXPECT_EQ(RunBody("int[] a = {1, 2}; code = 'n' + a.length();"), "n2");  // brackets mean array<T>
}

TEST(MatrixScriptHost, AnAbsurdFmtWidthStopsTheScript) {
  devctrl_test::DebugCapture debug;
  EXPECT_EQ(RunBody("code = fmt(1, '0', 100000000);"), "<nothing>");
  EXPECT_NE(debug.Text().find("fmt: the width is above 1024"), std::string::npos);
}

}  // namespace
