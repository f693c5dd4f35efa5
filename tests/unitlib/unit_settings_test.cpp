// Unit settings, the synchronisation cell and unit queries through the function table and the serial
// simulator; and the pauses that settings ask for, cut to what the caller can afford.
#include <gtest/gtest.h>

#include "unit_wall_fixture.h"
#include "unitlib/unit_info.h"
#include "unitlib/unit_settings.h"
#include "unitproto/lcd08_frames.h"

namespace {

using namespace unit_wall_test;


// Drives unit settings and unit queries on registered walls and checks where each outcome shows:
// in the returned pair, in the per-unit result items, in the bytes the line received or in the
// recorded pauses. Tests that look at bytes first call PointAt for their COM number and then
// register the wall on the same number. Apply sends one key and value through the function table,
// with an empty unit name meaning the whole wall, while queries go straight to QueryUnitInfo. The
// StepPause test needs only a settings object, so it runs without the fixture.
class UnitSettings : public UnitWallTest {
 protected:
  RESULT_PAIR Apply(const std::string& wall, const std::string& unit, const std::string& key, const std::string& value,
                    RESULT_LIST& results) {
    return funcs.SetUnitOptions(wall, unit, {{key, value}}, results);
  }
};

TEST_F(UnitSettings, TheSynchronizeModeSetsTheWallsCellAndIsAnsweredFromIt) {
  ASSERT_EQ(Register("S1", 4, 4, Grid(4, 4, "ZUK-70", SerialUrl(91))), kOk);
  struct Case {
    const char* value;
    const char* cell;
  };
  // The grid's cells run from 00-00 to 03-03. "02-03" is kept as given; "04-00" starts one past
  // the last index, so it is answered as 255-255, just like an empty value.
  const Case cases[] = {{"02-03", "02-03"}, {"04-00", "255-255"}, {"", "255-255"}, {"00-00", "00-00"}};
  for (const Case& c : cases) {
    RESULT_LIST results;
    // A 4x4 grid has units u00 to u33, so u05 names none of them. The setting belongs to the wall
    // and succeeds all the same, with the given name echoed as the target.
    EXPECT_EQ(Apply("S1", "u05", kSynchronizeModeKey, c.value, results), kOk) << c.value;
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].target, "u05");
    EXPECT_EQ(results[0].result, kOk);
    CUBE_INFO_REQUEST request{{}, kSynchronizeModeKey};
    RESULT_LIST answers;
    std::vector<CUBE_INFO_REQUEST> further;
    // The answer lands in request.answers under 00-01, the cell of u01, and the result list stays
    // empty.
    EXPECT_EQ(QueryUnitInfo(Library(), *Wall("S1"), request, "u01", answers, further), kOk);
    EXPECT_EQ(request.answers, (std::map<std::string, std::string>{{"00-01", c.cell}})) << c.value;
    EXPECT_TRUE(answers.empty());
  }
  EXPECT_TRUE(line_.Log().Frames().empty());
}

TEST_F(UnitSettings, KeysThatAreNoParameterNameReachNoUnit) {
  ASSERT_EQ(Register("S2", 1, 1, Grid(1, 1, "ZUK-70", SerialUrl(92))), kOk);
  RESULT_LIST results;
  // The returned pair only says that something failed; the reason, 0x1012, is in the item. The
  // query below has no such split and returns 0x1012 itself.
  EXPECT_EQ(Apply("S2", "u00", "NoSuchKey", "1", results), (RESULT_PAIR{2, 0x30001}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result, (RESULT_PAIR{0x1012, 0x30001}));
  CUBE_INFO_REQUEST request{{}, "NoSuchKey"};
  RESULT_LIST answers;
  std::vector<CUBE_INFO_REQUEST> further;
  EXPECT_EQ(QueryUnitInfo(Library(), *Wall("S2"), request, "u00", answers, further), (RESULT_PAIR{0x1012, 0x30001}));
  EXPECT_TRUE(answers.empty());
  // This key is known from the other tests, so the failure now comes from the unit name and has
  // its own code, 0x100c.
  request.key = "CubePower";
  EXPECT_EQ(QueryUnitInfo(Library(), *Wall("S2"), request, "nobody", answers, further),
            (RESULT_PAIR{0x100c, 0x30001}));
}

TEST_F(UnitSettings, AWholeWallSettingGoesOutOnceAsABroadcast) {
  PointAt(93);
  ASSERT_EQ(Register("S3", 1, 2, {Unit("B", 0, 0, "T-707", SerialUrl(93)), Unit("A", 0, 1, "T-707", SerialUrl(93))}),
            kOk);
  RESULT_LIST results;
  EXPECT_EQ(Apply("S3", "", "CubePower", "ON", results), kOk);
  // Broadcast address 0x11, wall size 1 row | 2 columns << 4.
  EXPECT_EQ(LineBytes(6), (std::vector<std::uint8_t>{0xD6, 0x11, 0x21, 0x10, 0x01, 0xD6}));
  // Two units share the line, but one frame gives one item. Its target is A, although B is
  // registered first and stands at column 0.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].target, "A");
  EXPECT_EQ(results[0].result, kLineOk);
}

TEST_F(UnitSettings, ANamedUnitGetsItsOwnFrame) {
  PointAt(94);
  ASSERT_EQ(Register("S4", 1, 2, Grid(1, 2, "T-707", SerialUrl(94))), kOk);
  RESULT_LIST results;
  EXPECT_EQ(Apply("S4", "u01", "CubePower", "OFF", results), kOk);
  // Compared with the broadcast, the address byte changes from 0x11 to 0x21 and the fifth byte
  // from 0x01 (ON) to 0x00 (OFF); the wall size byte stays 0x21.
  EXPECT_EQ(LineBytes(6), (std::vector<std::uint8_t>{0xD6, 0x21, 0x21, 0x10, 0x00, 0xD6}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result, kLineOk);
}

TEST_F(UnitSettings, ASubtitleSeriesStopsAtTheFirstFrameThatFails) {
  PointAt(95);
  ASSERT_EQ(Register("S5", 1, 1, Grid(1, 1, "T-707", SerialUrl(95))), kOk);
  {
    // RecordPause copies the hook under this lock and calls it after releasing it, so the hook may
    // block or take the lock itself.
    std::lock_guard lock(PauseLock());
    PauseHook() = [this](std::size_t pauses) {
      // The fifth pause comes after the fifth frame. Waiting until all five frames have arrived
      // before hanging up makes the byte count below exact; otherwise bytes still on their way
      // could be lost.
      if (pauses == 5) {
        ASSERT_TRUE(line_.Log().WaitForBytes(5 * lcd08_frame::kSubtitleFrameSize, 5s));
        line_.HangUp();
      }
    };
  }
  RESULT_LIST results;
  EXPECT_EQ(Apply("S5", "", "SubtitleDetails", "hello", results), (RESULT_PAIR{2, 0x30001}));
  ASSERT_EQ(results.size(), 1u);
  // The line is gone: the port cannot be written (or no longer configured).
  EXPECT_NE(results[0].result.code, 0u);
  EXPECT_EQ(results[0].result.module, 0x30004u);
  EXPECT_EQ(line_.Log().Bytes().size(), 5 * lcd08_frame::kSubtitleFrameSize);
  // Five pauses for five frames: the failing sixth frame ends the series before another pause.
  EXPECT_EQ(Pauses(), std::vector<std::chrono::milliseconds>(5, 100ms));
}

TEST_F(UnitSettings, QueriesOfSerialUnitsReportTheExchangeInTheirItems) {
  ASSERT_EQ(Register("S6", 1, 2, Grid(1, 2, "ZUK-70", SerialUrl(96))), kOk);
  CUBE_INFO_REQUEST request{{}, "CubePower"};
  RESULT_LIST results;
  std::vector<CUBE_INFO_REQUEST> further;
  // An empty unit name asks both units, one item each. The query as a whole answers kOk even
  // though the exchanges fail, so callers must look at the items.
  EXPECT_EQ(QueryUnitInfo(Library(), *Wall("S6"), request, "", results, further), kOk);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].target, "u00");
  EXPECT_EQ(results[1].result, (RESULT_PAIR{1, 0x30004}));
  EXPECT_TRUE(request.answers.empty());
  EXPECT_EQ(ExpectedReplyCount("T-707"), 0);
  EXPECT_EQ(ExpectedReplyCount("ZUK-70"), 1);
}

TEST_F(UnitSettings, CachedInformationIsNotAskedAgain) {
  ASSERT_EQ(Register("S7", 1, 1, Grid(1, 1, "T-707", SerialUrl(97))), kOk);
  const CProjector& unit = *UnitAt("S7", {0, 0});
  std::map<std::string, std::string> keys{{"BoardType_Cube", ""}};
  // The map is both question and answer: its keys say what is wanted and the values are filled in.
  // This one is answered with the unit's model.
  EXPECT_EQ(GetUnitInfoValues(Library(), unit, *Wall("S7"), keys), kOk);
  EXPECT_EQ(keys["BoardType_Cube"], "T-707");
  keys = {{"NotCached", ""}};
  EXPECT_EQ(GetUnitInfoValues(Library(), unit, *Wall("S7"), keys), (RESULT_PAIR{0x1012, 0x30001}));
}

TEST(SettingPauses, AreCutToWhatTheCallerCanAfford) {
  struct Case {
    std::optional<std::string> text;
    std::chrono::milliseconds pause;
  };
  // The value counts steps of 100 ms: "3" gives 300 ms and the default 10 gives 1000 ms. Negative
  // values become 0, and 100000 steps are cut to 5000 ms. Text that is no number also gives 0, not
  // the default.
  const Case cases[] = {{std::nullopt, 1000ms}, {"3", 300ms}, {"-5", 0ms}, {"100000", 5000ms}, {"x", 0ms}};
  for (const Case& c : cases) {
    CLibrarySettings settings;
    if (c.text) settings.Replace({{"SysDelayAfterOpenWnd", *c.text}});
    EXPECT_EQ(settings.StepPause("SysDelayAfterOpenWnd", 10), c.pause) << c.text.value_or("absent");
  }
}

TEST_F(UnitSettings, UnitPacingFromSettingsIsCutToo) {
  Library().Settings().Merge({{"SendCmdDelay", "100000"}});
  ASSERT_EQ(Register("S8", 1, 1, Grid(1, 1, "ZUK-70", SerialUrl(98))), kOk);
  CUBE_INFO_REQUEST request{{}, "CubePower"};
  RESULT_LIST results;
  std::vector<CUBE_INFO_REQUEST> further;
  // The outcome does not matter here, only the single pause the query asked for, which is held to
  // the same 5000 ms ceiling.
  QueryUnitInfo(Library(), *Wall("S8"), request, "u00", results, further);
  EXPECT_EQ(Pauses(), (std::vector<std::chrono::milliseconds>{5000ms}));
}

}  // namespace
