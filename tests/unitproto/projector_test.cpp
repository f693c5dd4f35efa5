// The protocol object base and the second-generation parameter dispatch.
#include <gtest/gtest.h>

#include "unit_test_support.h"
#include "unitproto/zuk2_projector.h"

namespace {

using namespace std::chrono_literals;
using unit_test::At;
using unit_test::Hex;

// An empty text adds no entry to the info map, and a version counts only as three numbers split by
// dots: "123" and "1.2" both leave the map empty and the version bytes at 0, 0, 0. The parts are
// read as decimal, so "2.10.0" gives 2, 10, 0.
TEST(Projector, ConstructionRecordsTheVersionsThatParse) {
  struct Case {
    const char* name;
    CUBE_VERSION_INFO version;
    std::map<std::string, std::string> info;
    CUBE_VERSION_BYTES main, proc;
    std::string procBoard;
  };
  const Case cases[] = {
      {"nothing given", {}, {}, {0, 0, 0}, {0, 0, 0}, ""},
      {"everything",
       {"GH60WEF-T", "1.2.3", "2.10.0", "GH60PA07"},
       {{"BoardType_Main", "GH60WEF-T"},
        {"softwareVersion_MainMCU", "1.2.3"},
        {"softwareVersion_procMcu", "2.10.0"},
        {"BoardType_Proc", "GH60PA07"}},
       {1, 2, 3},
       {2, 10, 0},
       "GH60PA07"},
      {"versions without dots are not recorded",
       {"", "123", "1.2", ""},
       {},
       {0, 0, 0},
       {0, 0, 0},
       ""},
      {"processing version without a board type", {"", "", "3.1.4", ""}, {{"softwareVersion_procMcu", "3.1.4"}},
       {0, 0, 0}, {3, 1, 4}, ""},
  };
  for (const Case& c : cases) {
    // The version has to be in the arguments before the unit is built, because the constructor
    // parses it. Row 0x102 and column 0x203 do not fit in a byte, which is why 2 and 3 are
    // expected.
    PROJECTOR_ARGS args = At(0x102, 0x203);
    args.version = c.version;
    const CProjector unit(args);
    EXPECT_EQ(unit.Info(), c.info) << c.name;
    EXPECT_EQ(unit.MainVersion(), c.main) << c.name;
    EXPECT_EQ(unit.ProcVersion(), c.proc) << c.name;
    EXPECT_EQ(unit.ProcBoardType(), c.procBoard) << c.name;
    EXPECT_EQ(unit.Row(), 2) << c.name;  // low bytes
    EXPECT_EQ(unit.Column(), 3) << c.name;
  }
}

TEST(Projector, InputKindCacheKeepsTheLastKindOfEachInput) {
  CProjector unit(At(0, 0));
  CUBE_BYTES request = Hex("01 02");
  std::uint8_t packets = 9;
  // The base switch empties the caller's request but leaves the packet count alone, so the 9
  // survives. A caller must not rely on this call to reset the count.
  EXPECT_TRUE(unit.SwitchInner(0, 7, 3, 1, false, packets, request));
  EXPECT_TRUE(request.empty());
  EXPECT_EQ(packets, 9);
  // A second switch of input 3 replaces kind 1 with kind 6, so the map keeps one entry per input
  // and no history.
  unit.SwitchInner(0, 7, 3, 6, false, packets, request);
  EXPECT_EQ(unit.InputKinds(), (CUBE_INPUT_KIND_MAP{{3, 6}}));

  std::int32_t kind = -1;
  EXPECT_TRUE(unit.GetCachedInputKind(3, kind));
  EXPECT_EQ(kind, 6);
  kind = -1;
  // A miss is told by the return value alone: the output keeps the caller's -1, so it must not be
  // read without checking the result.
  EXPECT_FALSE(unit.GetCachedInputKind(4, kind));
  EXPECT_EQ(kind, -1);

  // The loop map is filled by hand, while the kind of input 3 is still there from the switches
  // above, so one clear is checked against two filled maps.
  unit.LoopInputs()[0x85] = 3;
  unit.ClearSwitchCaches();
  EXPECT_TRUE(unit.InputKinds().empty());
  EXPECT_TRUE(unit.LoopInputs().empty());
}

TEST(Projector, InfoWithAnEmptyTextCountsAsAbsent) {
  PROJECTOR_ARGS args = At(0, 0);
  args.version.boardTypeMain = "B";
  const CProjector unit(args);
  std::string value = "old";
  EXPECT_TRUE(unit.GetInfo("BoardType_Main", value));
  EXPECT_EQ(value, "B");
  value = "old";
  // The constructor was given no processing board type. The lookup then fails and leaves "old" in
  // place instead of overwriting it with an empty text.
  EXPECT_FALSE(unit.GetInfo("BoardType_Proc", value));
  EXPECT_EQ(value, "old");
}

TEST(Projector, BaseOperationsBuildNothing) {
  CProjector unit(At(0, 0));
  const CUBE_BYTES before = Hex("AA");
  CUBE_BYTES request = before;
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  CUBE_UNIT_WND_PARAM window;
  // Unlike the inner switch, these operations report success and leave the request as it was: the
  // 0xAA and the count of 0 must outlive the whole run of calls.
  EXPECT_TRUE(unit.SwitchLoop(0, 1, 2, packets, request, code));
  EXPECT_TRUE(unit.SetWndPosition(0, window, packets, request, code));
  EXPECT_TRUE(unit.CommitWndPosition(0, window, packets, request));
  EXPECT_TRUE(unit.CloseWnd(0, 5, packets, request, code));
  EXPECT_TRUE(unit.CloseAllWnd(0, packets, request, code));
  EXPECT_TRUE(unit.SetPower({}, "ON", true, request));
  EXPECT_FALSE(unit.QueryChannelParamByKey("Luminance", 0, 0, 0, packets, request));
  std::uint32_t timeout = 0;
  // The timeout is an output even when no bytes are built, so 30000 is expected from the base as
  // well.
  EXPECT_EQ(unit.SetCubeParam(0, {}, "ON", false, request, timeout), (RESULT_PAIR{0, 0x30001}));
  EXPECT_EQ(timeout, 30000u);
  EXPECT_EQ(request, before);
  EXPECT_EQ(packets, 0);
}

TEST(SecondGeneration, LoopsWithoutAByteInThePacketAreRefused) {
  // Loops 0..7 map to bytes 7..14; a larger number would overwrite the checksum and beyond.
  for (const std::int32_t loop : {-1, 8, 9, 0x7F, 0x80, 1 << 30}) {
    CProjectorZUK2 unit(At(0, 0));
    CUBE_BYTES request = Hex("EE");
    std::uint8_t packets = 0;
    std::uint16_t code = 0;
    // The loop has to be checked at its full width. Cut to a byte, 1 << 30 would become 0 and pass
    // for loop 0, while loop 8 would land on byte 15, the last of the 16. A refusal leaves the
    // request and the count as they were.
    EXPECT_FALSE(unit.SwitchLoop(0, loop, 5, packets, request, code)) << loop;
    EXPECT_EQ(request, Hex("EE")) << loop;
    EXPECT_EQ(packets, 0) << loop;
  }
}

TEST(SecondGeneration, SetCubeParamDispatchesById) {
  struct Case {
    std::int32_t id;
    const char* value;
    RESULT_PAIR result;
    std::size_t bytes;
  };
  // Success does not imply a packet: ids such as 13 and 30 return 0 with no bytes. Values are
  // matched with their case, so "ON" builds 16 bytes and "on" gives 0x1013, while an id outside
  // the dispatch gives 0x1025.
  const Case cases[] = {
      {0, "ON", {0, 0x30001}, 16},     {0, "on", {0x1013, 0x30001}, 0},  {12, "5", {0, 0x30001}, 16},
      {13, "5", {0, 0x30001}, 0},      {14, "5", {0, 0x30001}, 0},       {17, "OSDMENU_MENU", {0x1034, 0x30001}, 0},
      {18, "x", {0, 0x30001}, 0},      {19, "x", {0, 0x30001}, 0},       {30, "1", {0, 0x30001}, 0},
      {44, "1", {0, 0x30001}, 0},      {916, "1", {0, 0x30001}, 0},      {1, "1", {0x1025, 0x30001}, 0},
      {1051, "text", {0x1025, 0x30001}, 0},
  };
  for (const Case& c : cases) {
    CProjectorZUK2 unit(At(0, 0));
    CUBE_BYTES request;
    std::uint32_t timeout = 0;
    EXPECT_EQ(unit.SetCubeParam(c.id, {}, c.value, false, request, timeout), c.result) << c.id;
    EXPECT_EQ(request.size(), c.bytes) << c.id;
    EXPECT_EQ(timeout, 30000u) << c.id;
  }
}

TEST(SecondGeneration, QueriesArePacedBySendCmdDelay) {
  struct Case {
    std::int32_t id;
    std::optional<std::string> delay;
    RESULT_PAIR result;
    std::size_t bytes;
    std::vector<std::chrono::milliseconds> pauses;
  };
  // The setting counts in steps of 100 ms: "3" pauses 300 ms and a missing setting acts like "1".
  // Zero and negative values skip the pause but still build the query.
  const Case cases[] = {
      {0, "3", {0, 0x30001}, 16, {300ms}},
      {0, std::nullopt, {0, 0x30001}, 16, {100ms}},
      {12, "0", {0, 0x30001}, 16, {}},
      {12, "-2", {0, 0x30001}, 16, {}},
      {30, std::nullopt, {0, 0x30001}, 0, {100ms}},  // the LCD query of this family builds nothing here
      {13, "3", {1, 0x30001}, 0, {}},                 // no builder on this line: refused before the pause
      {28, "3", {0x1024, 0x30001}, 0, {}},
  };
  for (const Case& c : cases) {
    unit_test::RecordingHost host;
    if (c.delay) host.settings["SendCmdDelay"] = *c.delay;
    CProjectorZUK2 unit(At(0, 0));
    // The host must be attached before the query, since both the delay setting and the pause go
    // through it.
    unit.SetHost(host);
    CUBE_BYTES request;
    EXPECT_EQ(unit.QueryCubeInfo(c.id, {}, false, request), c.result) << c.id;
    EXPECT_EQ(request.size(), c.bytes) << c.id;
    EXPECT_EQ(host.pauses, c.pauses) << c.id;
  }
}

TEST(SecondGeneration, GroupSettersAreChosenByTheSmallestId) {
  struct Case {
    CUBE_PARAM_VALUES values;
    RESULT_PAIR result;
  };
  // The smallest id alone selects the setter. Ids 20 and 21 go to the setter of 20, but 10 with 45
  // is refused although 45 is accepted when it is the smallest. An empty set has no id to choose
  // by and gets the same 0x1025.
  for (const Case& c : {Case{{{21, "1"}, {20, "LCDPANEL_COLORTEMP_MODE_6500"}}, {0, 0x30001}},
                        Case{{{38, "1"}}, {0, 0x30001}}, Case{{{45, "1"}, {46, "2"}}, {0, 0x30001}},
                        Case{{}, {0x1025, 0x30001}}, Case{{{10, "1"}, {45, "1"}}, {0x1025, 0x30001}}}) {
    CProjectorZUK2 unit(At(0, 0));
    CUBE_BYTES request;
    std::uint32_t timeout = 0;
    EXPECT_EQ(unit.SetCubeParamGroup(c.values, {}, false, request, timeout), c.result);
    EXPECT_EQ(timeout, 30000u);
  }
}

TEST(SecondGeneration, RepliesAreReadById) {
  struct Case {
    std::int32_t id;
    std::string reply;
    bool read;
    RESULT_PAIR result;
    std::string text;
  };
  const Case cases[] = {
      {0, "", false, {0x1011, 0x30001}, ""},
      {0, "55 88 08 00 00 00 01", true, {0, 0x30007}, "ON"},
      {0, "55 88 08 00 04 00 01", false, {4, 0x30007}, "OFF"},
      {12, "55 88 08 00 00 00 01 07", true, {0, 0x30007}, "7"},
      {12, "55 88 08 00 00 00 01", false, {0x2002, 0x30001}, ""},
      {305, "55 88 08 00 00 00 01", false, {99, 99}, ""},  // a plain second-generation unit has no board code
      {5, "55 88 08 00 00 00 01", false, {99, 99}, ""},
  };
  for (const Case& c : cases) {
    CProjectorZUK2 unit(At(0, 0));
    // The 99s show whether a parser ran at all: ids 305 and 5 leave them untouched, while a reply
    // that is too short sets 0x2002. A device status of 4 makes the read fail, yet the text "OFF"
    // is still filled in.
    RESULT_PAIR result{99, 99};
    std::string text;
    CUBE_TEXT_PAIR_LIST extra;
    EXPECT_EQ(unit.GetCubeInfo(0, Hex(c.reply), c.id, result, text, extra), c.read) << c.id << " " << c.reply;
    EXPECT_EQ(result, c.result) << c.id << " " << c.reply;
    EXPECT_EQ(text, c.text) << c.id << " " << c.reply;
  }
}

// A line whose board code reply reads as the given code.
class BoardCodeUnit : public CProjectorZUK2 {
 public:
  explicit BoardCodeUnit(std::string code) : CProjectorZUK2(At(0, 0)), code_(std::move(code)) {}
  // The reply bytes are ignored, so the test can pass a single byte and still reach the step that
  // turns a board code into a model name.
  bool ParseModelCode(std::span<const std::uint8_t>, RESULT_PAIR& result, std::string& text) override {
    result = {0, 0x30007};
    text = code_;
    return true;
  }

 private:
  std::string code_;
};

TEST(SecondGeneration, ModelComesFromTheWholeBoardCode) {
  struct Case {
    const char* code;
    const char* model;
  };
  // The code must match in full and in case: "GH4060MB1" lacks one character and "gh4022nw"
  // differs only in case, so both give an empty model. The read still succeeds then, and "old" is
  // replaced by the empty text. Two of the names hold the full-width plus U+FF0B and one the ASCII
  // plus, so they must not be unified.
  for (const Case& c : {Case{"GH4060MB11", "T-JB8905(ZUK2)"}, Case{"GH4060MB1", ""}, Case{"K946TMM", "ZUK-R2+"},
                        Case{"K946TMMQR", "ZUK-R2\uFF0B(6600Q85)"}, Case{"gh4022nw", ""},
                        Case{"GH4022NW", "ZUK-R2\uFF0B(Q84)"}}) {
    BoardCodeUnit unit(c.code);
    RESULT_PAIR result;
    std::string text = "old";
    CUBE_TEXT_PAIR_LIST extra;
    EXPECT_TRUE(unit.GetCubeInfo(0, Hex("55"), 305, result, text, extra)) << c.code;
    EXPECT_EQ(text, c.model) << c.code;
  }
}

}  // namespace
