// The main road end to end, on a realistic installation over the real layers: a window opened on the wall
// searches its routes, occupies them, switches the matrix over TCP with its model's script and places the
// window on the serial units, in the engine's order and with its pauses; closing gives everything back.
// Once with the signal-path finder, once with a route finder of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/type_codes.h"
#include "main_road_installation.h"

namespace {

using namespace std::chrono_literals;
using Road = MainRoadInstallation;

constexpr RESULT_PAIR kNoRoute{0x1003, result_module::kSignalPath};

// The engine has written what a check expects before the check runs; a busy machine may still let the
// simulator read it long after.
constexpr auto kReadLate = 60s;

// What a simulator recorded, once nothing more has come for a while.
std::vector<sim::SIM_FRAME> MainRoadSettled(const sim::FrameLog& log) {
  std::size_t seen = log.Frames().size();
  while (log.WaitForFrames(seen + 1, 150ms)) seen = log.Frames().size();
  return log.Frames();
}

std::string MainRoadHex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", byte);
    text += hex;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string MainRoadEnd(const SPATH_ROAD_END& end) {
  return end.oid + " " + std::to_string(end.type) + " " + std::to_string(end.channel) + " " +
         std::to_string(end.channeloutput) + " " + end.model.str();
}

// Roads as text, so that a difference shows.
std::vector<std::string> MainRoadTexts(const SPATH_ROAD_LIST& roads) {
  std::vector<std::string> texts;
  for (const SPATH_ROAD& road : roads) {
    std::string text = "{" + MainRoadEnd(road.src) + "}";
    for (const SPATH_ROUTING& hop : road.routing) {
      text += " [" + hop.oid + " " + std::to_string(hop.type) + " " + std::to_string(hop.inport) + "/" +
              std::to_string(hop.inportoutput) + ">" + std::to_string(hop.outport) + "/" +
              std::to_string(hop.outportoutput) + " " + hop.model.str() + "]";
    }
    texts.push_back(text + " {" + MainRoadEnd(road.dest) + "}");
  }
  return texts;
}

// A pause of the road, and what had reached each simulator (since the test's mark) when it came.
struct MAIN_ROAD_STEP {
  std::string pause;               // "engine <ms>" or "units <ms>"
  std::string matrix;              // the matrix's bytes as text
  std::vector<std::string> units;  // the unit frames in hexadecimal

  friend bool operator==(const MAIN_ROAD_STEP&, const MAIN_ROAD_STEP&) = default;
  friend std::ostream& operator<<(std::ostream& out, const MAIN_ROAD_STEP& step) {
    out << "{" << step.pause << ", matrix \"" << step.matrix << "\", units";
    for (const std::string& frame : step.units) out << " [" << frame << "]";
    return out << "}";
  }
};

class MainRoadTest : public ::testing::Test {
 protected:
  explicit MainRoadTest(MAIN_ROAD_SETUP setup = {}) : road(std::move(setup)) {}

  void SetUp() override {
    ASSERT_TRUE(road.Started());
    road.clock.onPause = [this](std::int32_t ms) { Step("engine " + std::to_string(ms)); };
    Road::HookUnitPauses([this](std::chrono::milliseconds ms) { Step("units " + std::to_string(ms.count())); });
  }

  // What reached the simulators from now on is what the next checks see.
  void Mark() {
    const auto matrixFrames = MainRoadSettled(road.matrix.Log());
    matrixMark_ = matrixFrames.size();
    matrixMarkBytes_ = 0;
    for (const auto& frame : matrixFrames) matrixMarkBytes_ += frame.bytes.size();
    unitMark_ = MainRoadSettled(road.units.Log()).size();
    steps.clear();
    awaitedSteps.clear();
  }
  // What reached the matrix since the mark, once at least the bytes the check expects came.
  std::string MatrixSinceMark(std::size_t awaitedBytes = 0) {
    road.matrix.Log().WaitForBytes(matrixMarkBytes_ + awaitedBytes, kReadLate);
    std::string text;
    const auto frames = MainRoadSettled(road.matrix.Log());
    for (std::size_t i = matrixMark_; i < frames.size(); ++i) text.append(frames[i].bytes.begin(), frames[i].bytes.end());
    return text;
  }
  // The unit frames since the mark, once at least the frames the check expects came.
  std::vector<std::string> UnitsSinceMark(std::size_t awaitedFrames = 0) {
    road.units.Log().WaitForFrames(unitMark_ + awaitedFrames, kReadLate);
    std::vector<std::string> texts;
    const auto frames = MainRoadSettled(road.units.Log());
    for (std::size_t i = unitMark_; i < frames.size(); ++i) texts.push_back(MainRoadHex(frames[i].bytes));
    return texts;
  }
  // At a pause of the engine: what had come by then, awaited as far as the check's step of that number expects.
  void Step(const std::string& pause) {
    const MAIN_ROAD_STEP* awaited = steps.size() < awaitedSteps.size() ? &awaitedSteps[steps.size()] : nullptr;
    steps.push_back({pause, MatrixSinceMark(awaited ? awaited->matrix.size() : 0),
                     UnitsSinceMark(awaited ? awaited->units.size() : 0)});
  }

  // An opening's road: the matrix is switched and the engine waits the script's switch delay; the units
  // place the window and the library pauses after the command; the engine waits before showing it.
  static std::vector<MAIN_ROAD_STEP> OpeningSteps(const std::string& matrix, const std::string& window) {
    return {{"engine 10", matrix, {}}, {"units 50", matrix, {window}}, {"engine 100", matrix, {window}}};
  }
  // A window's routes in the graph: the matrix output, the unit's interface and loop, per unit.
  static std::size_t UsedOutputs(std::size_t units) { return 3 * units; }

  Road road;
  std::vector<MAIN_ROAD_STEP> steps;
  std::vector<MAIN_ROAD_STEP> awaitedSteps;  // what the check expects of the steps after the mark

 private:
  std::size_t matrixMark_ = 0, matrixMarkBytes_ = 0;
  std::size_t unitMark_ = 0;
};

struct OPENING_CASE {
  const char* name;
  int signal;
  WND_RECT rect;
  std::size_t units;
  std::string matrix;  // the "Creator" script's one-to-more command: input "V" outputs "."
  std::string window;  // the window-position frame: D6, top-left and bottom-right unit, 0x20, input code, D6
};

TEST_F(MainRoadTest, OpeningOnOneFourAndAllUnitsSwitchesTheMatrixAndPlacesTheWindowAndClosingFreesAll) {
  const OPENING_CASE cases[] = {
      {"one unit", 1, Road::Cells(0, 0, 1, 1), 1, "1V1.", "D6 11 11 20 03 D6"},
      {"four units", 2, Road::Cells(1, 1, 2, 2), 4, "2V6,7,10,11.", "D6 22 33 20 03 D6"},
      {"the whole wall", 3, Road::Cells(0, 0, 4, 4), 16, "3V1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16.",
       "D6 11 44 20 03 D6"},
  };
  for (const OPENING_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Mark();
    awaitedSteps = OpeningSteps(c.matrix, c.window);
    const WND_RESULT_LIST opened = road.Open(c.signal, c.rect);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(opened[0].status.Succeeded()) << std::hex << opened[0].status.code;
    EXPECT_EQ(steps, awaitedSteps);
    SPATH_ROAD_LIST expected;
    for (int row = c.rect.top / Road::kUnitHeight; row < (c.rect.top + c.rect.height) / Road::kUnitHeight; ++row) {
      for (int column = c.rect.left / Road::kUnitWidth; column < (c.rect.left + c.rect.width) / Road::kUnitWidth; ++column) {
        expected.push_back(Road::UnitRoad(c.signal, row, column));
      }
    }
    ASSERT_EQ(expected.size(), c.units);
    EXPECT_EQ(MainRoadTexts(road.Roads()), MainRoadTexts(expected));
    EXPECT_EQ(road.UseCounts().size(), UsedOutputs(c.units));
    for (const auto& [output, count] : road.UseCounts()) EXPECT_EQ(count, 1) << output;
    // The window stays open: nothing more reaches the devices and the wall keeps it.
    EXPECT_EQ(road.WindowIds(), (std::vector<std::int32_t>{opened[0].handle}));
    EXPECT_EQ(MatrixSinceMark(c.matrix.size()), c.matrix);
    EXPECT_EQ(UnitsSinceMark(1), (std::vector<std::string>{c.window}));

    // An ordinary matrix model has no release, and the units' line has no close frame.
    Mark();
    const WND_RESULT_LIST closed = road.Close(opened[0].handle);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(closed[0].status.Succeeded());
    EXPECT_TRUE(steps.empty()) << steps.front();
    EXPECT_EQ(MatrixSinceMark(), "");
    EXPECT_EQ(UnitsSinceMark(), std::vector<std::string>{});
    EXPECT_TRUE(road.WindowIds().empty());
    EXPECT_TRUE(road.UseCounts().empty());
  }
}

TEST_F(MainRoadTest, ASecondSignalForAUnitInputInUseIsRefusedByTheSearchAndChangesNothing) {
  const WND_RESULT_LIST first = road.Open(1, Road::Cells(0, 0, 2, 2));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(first[0].status.Succeeded());
  const auto counts = road.UseCounts();
  const SPATH_ROAD_LIST roads = road.Roads();
  Mark();

  // Unit (1, 1) takes only input 2, which carries signal 1 now.
  const WND_RESULT_LIST second = road.Open(2, Road::Cells(1, 1, 1, 1));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].status, kNoRoute);
  EXPECT_EQ(road.WindowIds(), (std::vector<std::int32_t>{first[0].handle}));
  EXPECT_EQ(MainRoadTexts(road.Roads()), MainRoadTexts(roads));
  EXPECT_EQ(road.UseCounts(), counts);
  EXPECT_EQ(MatrixSinceMark(), "");
  EXPECT_EQ(UnitsSinceMark(), std::vector<std::string>{});

  ASSERT_TRUE(road.Close(first[0].handle).at(0).status.Succeeded());
  EXPECT_TRUE(road.UseCounts().empty());
}

// A window moved onto 2 x 2 units and back: the matrix switches the window's outputs at the new place (the
// model has no release, so the old ones are not given up and their switching not spared), and the units place
// the window by its window channel, as its opening did. A unit that refuses the frame fails the move: the
// window stays where it was, with its roads, and the same move goes through once the unit takes frames.
TEST_F(MainRoadTest, AMovedWindowIsPlacedOnItsUnitsAndAUnitThatRefusesThePlaceLeavesItWhereItWas) {
  const WND_RESULT_LIST opened = road.Open(1, Road::Cells(0, 0, 1, 1));
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(opened[0].status.Succeeded()) << std::hex << opened[0].status.code;
  const std::int32_t id = opened[0].handle;
  const RESULT_PAIR moved{0, result_module::kServer};
  const struct {
    const char* name;
    WND_RECT to;
    std::string matrix;
    std::string window;
  } moves[] = {
      {"onto 2 x 2 units", Road::Cells(0, 0, 2, 2), "1V1,2,5,6.", "D6 11 22 20 03 D6"},
      {"back onto one unit", Road::Cells(0, 0, 1, 1), "1V1.", "D6 11 11 20 03 D6"},
  };
  for (const auto& c : moves) {
    SCOPED_TRACE(c.name);
    Mark();
    const WND_RESULT_LIST results = road.Move(id, c.to);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, moved) << std::hex << results[0].status.code;
    EXPECT_EQ(road.Places(), (std::map<std::int32_t, WND_RECT>{{id, c.to}}));
    EXPECT_EQ(MatrixSinceMark(c.matrix.size()), c.matrix);
    EXPECT_EQ(UnitsSinceMark(1), std::vector<std::string>{c.window});
    EXPECT_EQ(road.UseCounts().size(), UsedOutputs(road.Roads().size()));
  }

  const auto counts = road.UseCounts();
  const std::vector<std::string> roads = MainRoadTexts(road.Roads());
  road.units.RefuseFrames();
  Mark();
  const WND_RESULT_LIST refused = road.Move(id, Road::Cells(0, 0, 2, 2));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].status, (RESULT_PAIR{0x3009, result_module::kServer})) << std::hex << refused[0].status.code;
  EXPECT_EQ(road.Places(), (std::map<std::int32_t, WND_RECT>{{id, Road::Cells(0, 0, 1, 1)}}));
  EXPECT_EQ(MainRoadTexts(road.Roads()), roads);
  EXPECT_EQ(road.UseCounts(), counts);
  EXPECT_EQ(UnitsSinceMark(), std::vector<std::string>{});

  road.units.TakeFrames();
  Mark();
  const WND_RESULT_LIST again = road.Move(id, Road::Cells(0, 0, 2, 2));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].status, moved);
  EXPECT_EQ(UnitsSinceMark(1), std::vector<std::string>{"D6 11 22 20 03 D6"});
  ASSERT_TRUE(road.Close(id).at(0).status.Succeeded());
  EXPECT_TRUE(road.UseCounts().empty());
}

// Built before the road, which uses it from its start.
struct ScriptedRoadGraph {
  ScriptedRoutes graph;
};

// The route finder of the test knows signal 5's road to every unit, as the signal-path finder finds it, and
// fills the owner's view as the graph's switch callbacks do.
class ScriptedRoadTest : protected ScriptedRoadGraph, public MainRoadTest {
 protected:
  ScriptedRoadTest() : MainRoadTest(Setup(graph)) {
    for (int row = 0; row < Road::kSide; ++row) {
      for (int column = 0; column < Road::kSide; ++column) {
        graph.AddRoad(Road::Signal(5), Road::UnitOid(row, column), Road::UnitRoad(5, row, column));
      }
    }
  }
  static MAIN_ROAD_SETUP Setup(ScriptedRoutes& graph) {
    MAIN_ROAD_SETUP setup;
    setup.finder = &graph;
    setup.routes = &graph;
    return setup;
  }
};

TEST_F(ScriptedRoadTest, AWindowOnFourUnitsReachesTheMatrixAndTheUnitsInOrderWithThePausesAndClosingFreesAll) {
  Mark();
  // Units (2, 0), (2, 1), (3, 0), (3, 1) on outputs 9, 10, 13, 14; the block from A = 0x13 to B = 0x24.
  awaitedSteps = OpeningSteps("5V9,10,13,14.", "D6 13 24 20 03 D6");
  const WND_RESULT_LIST opened = road.Open(5, Road::Cells(2, 0, 2, 2));
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(opened[0].status.Succeeded()) << std::hex << opened[0].status.code;
  EXPECT_EQ(graph.searches, 1);
  EXPECT_EQ(steps, awaitedSteps);
  EXPECT_EQ(road.clock.slept, (std::vector<std::int32_t>{10, 100}));
  EXPECT_EQ(graph.Uses(Road::MatrixOid(), 5, 13), 1);
  EXPECT_EQ(graph.made.size(), 4u * 3u) << "a matrix, an inner and a loop switch per unit";

  // This finder gives the matrix pairs back to the release view when their use ends, as the graph does for a
  // matrix model with a release: the controller runs the model's script for them, which makes the same
  // command. The units' line has no close frame.
  Mark();
  ASSERT_TRUE(road.Close(opened[0].handle).at(0).status.Succeeded());
  EXPECT_TRUE(steps.empty()) << steps.front();
  const std::string release = "5V9,10,13,14.";
  EXPECT_EQ(MatrixSinceMark(release.size()), release);
  EXPECT_EQ(UnitsSinceMark(), std::vector<std::string>{});
  EXPECT_TRUE(road.WindowIds().empty());
  EXPECT_TRUE(graph.AllFree());
}

}  // namespace
