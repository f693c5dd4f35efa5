// The matrix scripts the schema seeds, each wrapped in the script frame as the one-to-one and the
// one-to-more test of the script editor wraps it, run through the script runner.
#include <gtest/gtest.h>

#include <algorithm>

#include "devctrl/matrix_script_runner.h"
#include "devctrl/matrix_script_template.h"
#include "devctrl_fixtures.h"

namespace {

using devctrl_test::Hex;

// Pauses are not what these tests look at.
MATRIX_SCRIPT_LIMITS NoPauses() {
  MATRIX_SCRIPT_LIMITS limits;
  limits.maxCmdDelayMs = 0;
  return limits;
}

std::string SeedScript(const std::string& model) {
  for (auto& [name, script] : devctrl_test::SeedMatrixScripts()) {
    if (name == model) return script;
  }
  return {};
}

// The commands the model's fragment makes for the route: the one-to-more fragment when more is set.
std::vector<std::string> Commands(const std::string& model, bool more, const SWITCH_ROUTES& routes) {
  const std::string seed = SeedScript(model);
  if (seed.empty()) return {"<no seed>"};
  devctrl_test::ScopedHost host;
  CMatrixScriptRunner runner(NoPauses());
  if (!runner.Build(BuildMatrixScriptText(ReadMatrixScriptFields(seed), more))) return {"<no build>"};
  devctrl_test::RecordingPort port;
  runner.MakeCode(port, routes, nullptr, MATRIX_MODE::kSwitch);
  return port.sent;
}

std::vector<std::string> HexAll(const std::vector<std::string>& commands) {
  std::vector<std::string> hex;
  std::transform(commands.begin(), commands.end(), std::back_inserter(hex), Hex);
  return hex;
}

struct GOLDEN {
  const char* model;
  bool more;
  SWITCH_ROUTES routes;
  std::vector<std::string> hex;  // one entry per command
};

TEST(SeedScripts, ProduceTheBytesTheirBodiesSay) {
  const GOLDEN table[] = {
      // text commands
      {"AD", false, {{1, {2}}}, {Hex("2Ma1#a")}},
      {"AiWeiSheng", false, {{1, {2}}}, {"0D 47 30 32 3C 30 31 0D"}},                 // "\rG02<01\r"
      {"KeDi 96x96++", false, {{1, {2}}}, {Hex("*001R002#")}},
      {"KeDi 96x96++", true, {{1, {2, 3, 4}}}, {Hex("*001R002,003,004#")}},
      {"Creator", true, {{1, {2, 3, 4}}}, {Hex("1V2,3,4.")}},
      {"EXTRON", true, {{1, {2, 3}}}, {Hex("1*2&\r1*3&\r")}},
      // binary commands with checksums
      {"BoXinZhiYuan RGB1608", false, {{1, {2}}}, {"EB 62 02 02 00 01 67"}},
      {"YHT-RGB", false, {{1, {2}}}, {"FC 10 10 C1 02 01 02 E6"}},
      {"KARMER VP-82ETH", false, {{1, {2}}}, {"01 81 82 81"}},
      {"SilMicro", false, {{1, {2}}}, {"23 41 03 04 02 01 56 FF"}},
      {"SilMicro", true, {{1, {2, 3, 4}}}, {"23 41 09 04 01 00 46 02 00 46 03 00 46 FF"}},
      {"ShiTiao", true, {{1, {2, 3, 4}}}, {"41 02 01 03 01 04 01 3C 23"}},
      {"redApple", false, {{1, {2}}}, {"96 00 01 04 A0 01 00 3C"}},
      {"redApple", false, {{1, {92}}}, {"96 00 01 04 A0 5B 00 6A"}},  // a checksum of 0x96 is sent as 0x6A
      {"redApple", true, {{1, {2, 3, 4}}}, {"96 01 01 08 A0 01 00 02 00 03 00 46"}},
      // hexadecimal text with an exclusive-or checksum: "AS01V" 1A 0A "T", check 0x10
      {"JieCheng", false, {{11, {27}}}, {"01 " + Hex("AS01V1A0AT10") + " 04"}},
      {"KD2800", false, {{1, {2}}}, {"01 " + Hex("WRNx01y004B") + " 04"}},
      // one command per input and output, inputs ascending
      {"Quelt", false, {{3, {5, 4}}, {1, {2}}}, {Hex("1*2!"), Hex("3*4!"), Hex("3*5!")}},
  };
  for (const auto& g : table) {
    EXPECT_EQ(HexAll(Commands(g.model, g.more, g.routes)), g.hex) << g.model << (g.more ? " one-to-more" : "");
  }
}

TEST(SeedScripts, EveryOneCompilesInTheFrameAndMakesCommands) {
  const auto seeds = devctrl_test::SeedMatrixScripts();
  ASSERT_EQ(seeds.size(), 25u);
  for (const auto& [model, script] : seeds) {
    const auto oneToOne = Commands(model, false, {{1, {2, 3}}});
    ASSERT_EQ(oneToOne.size(), 2u) << model;
    for (const auto& command : oneToOne) EXPECT_FALSE(command.empty()) << model;
    if (ReadMatrixScriptFields(script).oneToMore.empty()) continue;
    const auto oneToMore = Commands(model, true, {{1, {2, 3, 4}}});
    ASSERT_EQ(oneToMore.size(), 1u) << model;
    EXPECT_FALSE(oneToMore.front().empty()) << model;
  }
}

TEST(SeedScripts, KeepTheirPausesDeclaredAsUnsignedConstants) {
  devctrl_test::ScopedHost host;
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(SeedScript("KARMER VP-82ETH")));
  const auto globals = runner.Globals();
  EXPECT_EQ(globals.sp, "^-^");
  EXPECT_EQ(globals.cmdDelayMs, 500u);
  EXPECT_EQ(globals.switchDelayMs, 10u);
  EXPECT_EQ(globals.repeat, 1);
}

}  // namespace
