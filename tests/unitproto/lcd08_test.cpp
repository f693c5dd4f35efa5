// The 08LCD and XUB lines beyond their golden frames: the switch caches the window position needs, refusals,
// subtitles that do not fit, and closes that send nothing.
#include <gtest/gtest.h>

#include "unit_test_support.h"
#include "unitproto/lcd08_projector.h"
#include "unitproto/xub_projector.h"

namespace {

using unit_test::At;
using unit_test::Hex;

struct Outputs {
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  std::uint32_t timeout = 0;
  CUBE_BYTES request;
};

TEST(Lcd08, TheSwitchesFillTheCachesAsTheyAreBuilt) {
  CProjector08LCD unit(At(0, 1, "T-707"));
  Outputs out;
  out.request = Hex("EE");
  // The inner switch sends nothing; its input kind is known at once, with no batch flushed.
  ASSERT_TRUE(unit.SwitchInner(0, 0x1234, 1, 4, false, out.packets, out.request));
  EXPECT_TRUE(out.request.empty());
  EXPECT_EQ(out.packets, 0);
  std::int32_t kind = -1;
  ASSERT_TRUE(unit.GetCachedInputKind(1, kind));
  EXPECT_EQ(kind, 4);

  // The loop switch of the input is built from that cache...
  ASSERT_TRUE(unit.SwitchLoop(0, 0, 1, out.packets, out.request, out.code));
  EXPECT_EQ(out.request, Hex("D6 21 21 6A 01 D6"));
  EXPECT_EQ(out.packets, 1);

  // ...and the window position from the loop input's entry, which the engine writes as it records the loop.
  CUBE_UNIT_WND_PARAM window;
  window.inputNumber = 0x81;
  window.extent1 = 1;
  window.extent2 = 1;
  out.request.clear();
  EXPECT_FALSE(unit.SetWndPosition(0, window, out.packets, out.request, out.code));
  EXPECT_TRUE(out.request.empty());
  unit.LoopInputs()[0x81] = 1;
  ASSERT_TRUE(unit.SetWndPosition(0, window, out.packets, out.request, out.code));
  EXPECT_EQ(out.request, Hex("D6 21 21 20 01 D6"));
}

TEST(Lcd08, WindowAndLoopSwitchesRefuseWithoutTheirCaches) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> cachedKind;  // of input 1
    std::optional<std::int32_t> loopInput;   // real input of loop input 0x81
  };
  for (const Case& c : {Case{"nothing cached", {}, {}}, Case{"no loop entry", 0, {}}, Case{"loop to an unswitched input", {}, 1},
                        Case{"loop to another input", 0, 2}, Case{"kind above 9", 10, 1}, Case{"negative kind", -1, 1}}) {
    CProjector08LCD unit(At(0, 0, "T-702"));
    if (c.cachedKind) unit.InputKinds()[1] = *c.cachedKind;
    if (c.loopInput) unit.LoopInputs()[0x81] = *c.loopInput;
    CUBE_UNIT_WND_PARAM window;
    window.inputNumber = 0x81;
    Outputs out;
    out.request = Hex("EE");
    EXPECT_FALSE(unit.SetWndPosition(0, window, out.packets, out.request, out.code)) << c.name;
    EXPECT_EQ(out.request, Hex("EE")) << c.name;
  }
  CProjector08LCD unit(At(0, 0, "T-707"));
  Outputs out;
  EXPECT_FALSE(unit.SwitchLoop(0, 0, 3, out.packets, out.request, out.code));
  EXPECT_TRUE(out.request.empty());
}

TEST(Lcd08, ClosesBuildNoFrame) {
  // The line has no close frame: a close succeeds with nothing to send, and closing every window empties the
  // caches through the engine.
  CProjector08LCD unit(At(1, 1, "T-707"));
  unit.InputKinds()[1] = 4;
  unit.LoopInputs()[0x81] = 1;
  Outputs out;
  EXPECT_TRUE(unit.CloseWnd(0, 5, out.packets, out.request, out.code));
  EXPECT_TRUE(unit.CloseAllWnd(0, out.packets, out.request, out.code));
  EXPECT_TRUE(out.request.empty());
  EXPECT_EQ(out.packets, 0);
  unit.ClearSwitchCaches();
  EXPECT_TRUE(unit.InputKinds().empty());
  EXPECT_TRUE(unit.LoopInputs().empty());
}

TEST(Lcd08, RefusedParametersAppendNothing) {
  struct Case {
    std::int32_t id;
    const char* value;
    RESULT_PAIR result;
  };
  for (const Case& c : {Case{1003, "1", {0x1025, 0x30001}}, Case{12, "1", {0x1025, 0x30001}},
                        Case{0, "on", {0x1013, 0x30001}}, Case{1051, "", {0, 0x30001}}}) {
    CProjector08LCD unit(At(0, 0, "T-707"));
    Outputs out;
    out.request = Hex("EE");
    EXPECT_EQ(unit.SetCubeParam(c.id, {}, c.value, false, out.request, out.timeout), c.result) << c.id;
    EXPECT_EQ(out.timeout, 30000u);
    if (c.result.Failed()) {
      EXPECT_EQ(out.request, Hex("EE")) << c.id;
    }
  }
  // The cases where the line empties the caller's request.
  CProjector08LCD unit(At(0, 0, "T-707"));
  Outputs out;
  out.request = Hex("EE");
  EXPECT_EQ(unit.SetCubeParam(17, {}, "NO_SUCH_KEY", false, out.request, out.timeout), (RESULT_PAIR{0x1034, 0x30001}));
  EXPECT_TRUE(out.request.empty());
  out.request = Hex("EE");
  EXPECT_FALSE(unit.QueryPower({}, false, out.request));
  EXPECT_TRUE(out.request.empty());
}

TEST(Lcd08, SubtitlesLongerThanTheFramesAreRefusedWhole) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two code units
  struct Case {
    const char* name;
    std::string text;
    bool sent;
  };
  std::string twoUnitsShort;
  for (int i = 0; i < 32; ++i) twoUnitsShort += emoji;
  const Case cases[] = {
      {"65 code units", std::string(65, 'x'), true},
      {"66 code units", std::string(66, 'x'), false},
      {"64 code units in surrogate pairs", twoUnitsShort, true},
      {"a pair that would straddle the end", twoUnitsShort + "x" + emoji, false},
  };
  for (const Case& c : cases) {
    CProjector08LCD unit(At(0, 0, "T-707"));
    Outputs out;
    const RESULT_PAIR result = unit.SetCubeParam(1051, {}, c.text, true, out.request, out.timeout);
    EXPECT_EQ(result, (c.sent ? RESULT_PAIR{0, 0x30001} : RESULT_PAIR{0x1010, 0x30001})) << c.name;
    EXPECT_EQ(out.request.size(), c.sent ? 13u * 14u : 0u) << c.name;
  }
  // A text that fills the frames carries no padding.
  CProjector08LCD unit(At(0, 0, "T-707"));
  Outputs out;
  unit.SetCubeParam(1051, {}, std::string(65, 'x'), true, out.request, out.timeout);
  EXPECT_EQ(CUBE_BYTES(out.request.end() - 10, out.request.end()), Hex("78 00 78 00 78 00 78 00 78 00"));
}

TEST(Lcd08, RecordsItsModelAsTheCubeBoard) {
  std::string board;
  CProjector08LCD unit(At(0, 0, "T-702"));
  EXPECT_TRUE(unit.GetInfo("BoardType_Cube", board));
  EXPECT_EQ(board, "T-702");
}

TEST(Xub, PowerGoesOnlyToTheWholeLine) {
  ProjectorXUB unit(At(0, 0, "X"));
  Outputs out;
  EXPECT_FALSE(unit.SetPower({}, "ON", false, out.request));
  EXPECT_FALSE(unit.SetPower({}, "STANDBY", true, out.request));
  EXPECT_TRUE(out.request.empty());
  struct Case {
    std::int32_t id;
    const char* value;
    bool group;
    RESULT_PAIR result;
    std::size_t bytes;
  };
  for (const Case& c : {Case{0, "OFF", true, {0, 0x30001}, 15}, Case{0, "OFF", false, {1, 0x30001}, 0},
                        Case{1044, "1", true, {1, 0x30001}, 0}}) {
    Outputs each;
    EXPECT_EQ(unit.SetCubeParam(c.id, {}, c.value, c.group, each.request, each.timeout), c.result) << c.id;
    EXPECT_EQ(each.request.size(), c.bytes) << c.id;
  }
  EXPECT_EQ(unit.QueryCubeInfo(0, {}, true, out.request), (RESULT_PAIR{1, 0x30001}));
  EXPECT_EQ(unit.SetCubeParamGroup({{20, "1"}}, {}, true, out.request, out.timeout), (RESULT_PAIR{1, 0x30001}));
  EXPECT_TRUE(out.request.empty());
}

}  // namespace
