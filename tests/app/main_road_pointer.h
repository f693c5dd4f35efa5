#pragma once
// The built zemb on a virtual X display with the main road's installation, driven with the real pointer: the
// fixture of the tests that move and press the display's pointer through the XTEST extension and read what
// reached the simulated devices (main_road_pointer_test.cpp tells what each gesture must send).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bad_matrix_scripts.h"
#include "core/group_record.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "display_pointer.h"
#include "main_road_installation.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "road_probe_link.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "spath/wall_units.h"
#include "test_support.h"
#include "timed_end.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "zemb_process.h"

namespace main_road_pointer {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using road_probe::Numbers;
using road_probe::ProbeLink;
using road_probe::SCREEN_POINT;
using road_probe::SCREEN_RECT;

using test_support::Hex;

// What reached the devices in one gesture.
struct ROAD_TRAFFIC {
  std::string matrix;              // the matrix's bytes as one stream, however TCP cut them
  std::vector<std::string> units;  // the units' frames in hexadecimal
  Clock::duration pause{};         // from the matrix's last bytes to the units' first frame
};

// Three matrices in a chain, stored into the Resource.db at file over the road's records: "first" (firstModel,
// on firstControl) with the signals on its inputs, "second" (firstModel, on secondControl) with first's output
// 1 on its input 1, and the wall's matrix "main" made the chain's last (lastModel, on lastControl) with
// second's output 1 on its input 1; adjustLast may change the last one's record before it is stored.
inline void StoreMatrixChain(const std::string& file, const std::string& firstModel, const std::string& lastModel,
                             const std::string& firstControl, const std::string& secondControl,
                             const std::string& lastControl,
                             const std::function<void(MATRIX_RESOURCE&)>& adjustLast = {}) {
  constexpr int kPorts = MainRoadInstallation::kSignals;
  ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, lastControl, lastModel));
  std::vector<std::string> cameras;
  for (int n = 1; n <= kPorts; ++n) cameras.push_back(MainRoadInstallation::Signal(n));
  auto middle = MakeCabledMatrix("ZEMB_MATRIX.second", "second", firstModel, secondControl, kPorts, {});
  middle->inport[0].headwater = {{"ZEMB_MATRIX.first", restype::kMatrix, 1}};
  ASSERT_TRUE(MainRoadInstallation::StoreIntoGroup(
      file, "", {MakeCabledMatrix("ZEMB_MATRIX.first", "first", firstModel, firstControl, kPorts, cameras), middle}));
  const auto provider = CResDB::CreateBuiltIn(&file);
  ASSERT_TRUE(provider);
  const auto& table = provider->Table();
  auto* db = table.ResDBOpenConnection();
  auto last = MakeCabledMatrix(MainRoadInstallation::MatrixOid(), "main", lastModel, lastControl, kPorts, {});
  last->inport[0].headwater = {{"ZEMB_MATRIX.second", restype::kMatrix, 1}};
  if (adjustLast) adjustLast(*last);
  RESULT_PAIR result;
  std::string group;
  table.ResDBModRes(db, last, result, group);
  EXPECT_FALSE(result.Failed());
  EXPECT_TRUE(table.ResDBCloseConnection(db).Succeeded());
}

class MainRoadPointer : public ::testing::Test {
 protected:
  static constexpr int kSide = MainRoadInstallation::kSide;

  void SetUp() override {
    work = zemb_process::MakeRunFolders(temp.Path());
    const std::string file = (work / "Resource.db").string();
    ASSERT_EQ(resdb::CreateResourceDatabase(file, "583920").outcome, resdb::SchemaCreation::kCreated);
    ASSERT_NO_FATAL_FAILURE(StoreInstallation(file));
  }
  // The installation's records: by default the road's, its matrix on the TCP simulator.
  virtual void StoreInstallation(const std::string& file) {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    ASSERT_NO_FATAL_FAILURE(LengthenSwitchDelay(file));
  }

  // The units' first frame is stamped when the simulator reads it, as are the matrix's bytes, and a busy
  // machine may read one later than the other: the matrix's switch delay is made long enough (its
  // command delay stays 5 ms) that a reader's lateness cannot hide it.
  static constexpr auto kSwitchDelay = 1000ms;
  static constexpr std::chrono::seconds kQuietPeriod{2};
  static void LengthenSwitchDelay(const std::string& file) {
    EditCreatorScript(file, "const uint nSwitchDelay = 10;",
                      "const uint nSwitchDelay = " + std::to_string(kSwitchDelay.count()) + ";");
  }
  // Puts replacement in place of the seeded line of the "Creator" script in the store.
  static void EditCreatorScript(const std::string& file, const std::string& seeded, const std::string& replacement) {
    const auto provider = CResDB::CreateBuiltIn(&file);
    ASSERT_TRUE(provider);
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
    KEYED_TEXT_LIST scripts{{"Creator", ""}};
    table.ResDBGetMatrixScript(db, scripts);
    std::string& script = scripts.at(0).second;
    const std::size_t at = script.find(seeded);
    EXPECT_NE(at, std::string::npos) << script;
    if (at != std::string::npos) {
      script.replace(at, seeded.size(), replacement);
      RESULT_PAIR result;
      table.ResDBSetMatrixScript(db, "Creator", script, result);
      EXPECT_FALSE(result.Failed());
    }
    table.ResDBCloseConnection(db);
  }
  // The debug output (a script's failures among it) goes to zemb's standard error.
  void WriteDebugConsoleOption() const {
    test_support::WriteBytes(work / "SERVERCONFIG.xml", "<?xml version=\"1.0\"?>\n<serverconfig><config>"
                                                        "<item oid=\"DEBUG\" value=\"DEBUG_CONSOLE\"/>"
                                                        "</config></serverconfig>\n");
  }

  void TearDown() override {
    pointer.reset();  // before its display goes
    if (pid_ > 0) zemb_process::StopProcess(pid_, 30s);
  }

  // Starts zemb on the display with the probe; true once its main window is up.
  bool StartZemb(const zemb_process::VirtualDisplay& display) {
    std::vector<std::string> settings = display.ProgramSettings();
    settings.insert(
        settings.end(),
        {"XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(), "ZEMB_WORK_DIR=" + work.string(),
         "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
         "ZEMB_COM" + std::to_string(MainRoadInstallation::kCom) + "=" + units.SlavePath()});
    const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
    settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
    settings.insert(settings.end(), moreSettings.begin(), moreSettings.end());
    pid_ = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), temp.Path() / "stderr.txt");
    if (pid_ <= 0 || !probe.Accept(120s)) return false;
    return zemb_process::WaitUntil([&] { return probe.Ask("ready") == "yes"; });
  }
  // The display, its pointer and zemb on it, up.
  void StartWithPointer() {
    ASSERT_NO_FATAL_FAILURE(zemb_process::ConnectPointer(display, pointer));
    ASSERT_TRUE(StartZemb(display)) << ZembErrors();
  }
  std::string ZembErrors() const { return test_support::ReadBytes(temp.Path() / "stderr.txt"); }
  // How often zemb has written the text on its standard error (and the debug log it copies there).
  std::size_t Told(const std::string& text) const { return test_support::Occurrences(ZembErrors(), text); }
  // Sends zemb the signal and waits (a generous while) for it to end: false, with zemb killed, when it does not.
  bool SignalZembAndWait(int signal, int& status) {
    kill(pid_, signal);
    const bool ended = zemb_process::AwaitEnd(pid_, status);
    pid_ = -1;
    return ended;
  }

  // Ends zemb with SIGTERM and starts it again on the display, with its store as it left it.
  void Restart() {
    int status = 0;
    ASSERT_TRUE(SignalZembAndWait(SIGTERM, status)) << ZembErrors();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ZembErrors();
    ASSERT_TRUE(StartZemb(display)) << ZembErrors();
  }

  // SIGTERM ends zemb normally, and within the stop's bound; a stop that the busy machine held up too long to
  // judge is not judged (timed_end.h).
  void ExpectStopWithinBound() {
    const timed_end::TIMED_END end = timed_end::SignalAndTimeEnd(pid_, SIGTERM, 120s);
    pid_ = -1;
    ASSERT_TRUE(end.ended) << "zemb did not end within 120 s of SIGTERM\n" << ZembErrors();
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status << "\n" << ZembErrors();
    timed_end::ExpectWithinBound(end);
  }

  SCREEN_POINT Item(const std::string& name) { return probe.Point("item " + name); }
  void ClickOn(const std::string& request) {
    const SCREEN_POINT at = probe.Point(request);
    pointer->Click(at.x, at.y, 1);
  }
  SCREEN_RECT Cell(int row, int column) { return road_probe::Cell(probe, kSide, row, column); }
  std::vector<SCREEN_RECT> Windows() { return probe.Windows(); }
  bool WaitForWindows(std::size_t count) {
    return zemb_process::WaitUntil([&] { return Windows().size() == count; });
  }
  // Whether a window child lies over the cells from first to last (both included), to a pixel or two.
  bool WindowOver(SCREEN_RECT first, SCREEN_RECT last) {
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    for (const SCREEN_RECT& window : Windows()) {
      if (near(window.x, first.x) && near(window.y, first.y) && near(window.x + window.width, last.x + last.width) &&
          near(window.y + window.height, last.y + last.height)) {
        return true;
      }
    }
    return false;
  }
  bool WaitForWindowOver(SCREEN_RECT first, SCREEN_RECT last) {
    return zemb_process::WaitUntil([&] { return WindowOver(first, last); });
  }
  void Picture(const std::string& name) { EXPECT_EQ(probe.Ask("picture " + name), "saved") << name; }

  // Closes every message box with the pointer on its button (with no window manager a box may lie under
  // the main window: the probe raises it); their texts.
  std::vector<std::string> CloseMessageBoxes() { return road_probe::CloseMessageBoxes(probe, *pointer); }
  bool WaitForMessageBox() {
    return zemb_process::WaitUntil([&] { return probe.Ask("boxes") != "0"; });
  }

  // From now on, what reaches the devices is the next gesture's.
  void Mark() {
    Settle();
    matrixMark_ = matrix.Log().Frames().size();
    unitMark_ = units.Log().Frames().size();
  }
  // Waits until nothing more has come for longer than the engine's longest pause in a gesture, the switch
  // delay before the units are told: a gesture whose units must hear nothing is watched past that delay.
  void Settle() {
    const auto heard = [&] { return matrix.Log().Frames().size() + units.Log().Frames().size(); };
    for (std::size_t seen = heard(); zemb_process::WaitUntil([&] { return heard() != seen; }, kQuietPeriod);
         seen = heard()) {
    }
  }
  // What the gesture sent, once its bytes came and nothing more follows.
  ROAD_TRAFFIC Traffic(std::size_t matrixBytes, std::size_t unitFrames) {
    const auto bytesSinceMark = [&] {
      std::size_t bytes = 0;
      const auto frames = matrix.Log().Frames();
      for (std::size_t i = matrixMark_; i < frames.size(); ++i) bytes += frames[i].bytes.size();
      return bytes;
    };
    zemb_process::WaitUntil([&] { return bytesSinceMark() >= matrixBytes; });
    units.Log().WaitForFrames(unitMark_ + unitFrames, 120s);
    Settle();
    ROAD_TRAFFIC traffic;
    const auto matrixFrames = matrix.Log().Frames();
    const auto unitFramesSeen = units.Log().Frames();
    for (std::size_t i = matrixMark_; i < matrixFrames.size(); ++i) {
      traffic.matrix.append(matrixFrames[i].bytes.begin(), matrixFrames[i].bytes.end());
    }
    for (std::size_t i = unitMark_; i < unitFramesSeen.size(); ++i) traffic.units.push_back(Hex(unitFramesSeen[i].bytes));
    if (matrixFrames.size() > matrixMark_ && unitFramesSeen.size() > unitMark_) {
      traffic.pause = unitFramesSeen[unitMark_].time - matrixFrames.back().time;
    }
    matrixMark_ = matrixFrames.size();
    unitMark_ = unitFramesSeen.size();
    return traffic;
  }

  // Presses on the signal's item, moves away from it as a hand does to start a drag, and lets go over the
  // point; a fatal failure when the press missed the item.
  void DragSignalTo(const std::string& signal, SCREEN_POINT target) {
    ASSERT_TRUE(road_probe::DragItem(probe, *pointer, signal, target));
  }
  // Drags signal n onto the cell of the matrix's output n: the command the matrix gets for it ("3V3.").
  std::string DropOnItsOutput(int n) {
    DragSignalTo("cam" + std::to_string(n), Cell((n - 1) / kSide, (n - 1) % kSide).Centre());
    return std::to_string(n) + "V" + std::to_string(n) + ".";
  }
  // A press, a move and a release on the wall view: the rubber band.
  void DrawBand(SCREEN_POINT from, SCREEN_POINT to) {
    pointer->GlideTo(from.x, from.y);
    std::this_thread::sleep_for(100ms);
    pointer->Press(1);
    std::this_thread::sleep_for(100ms);
    pointer->GlideTo(to.x, to.y);
    std::this_thread::sleep_for(150ms);
    pointer->Release(1);
  }
  void ClickItem(const std::string& signal) {
    const SCREEN_POINT at = Item(signal);
    pointer->Click(at.x, at.y, 1);
  }
  // Opens the scene tab and double-clicks the scene's item in the tree.
  void RecallScene(const std::string& name) {
    ClickOn("tab leftTabs 场景");
    const std::string item = "treeitem sceneTree " + name;
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask(item) != "none"; }));
    const SCREEN_POINT at = probe.Point(item);
    pointer->DoubleClick(at.x, at.y, 1);
  }
  // Right-clicks the wall view at the point and chooses the command in the menu that comes up.
  void ChooseFromWallMenu(SCREEN_POINT at, int command) {
    pointer->Click(at.x, at.y, 3);
    std::string where;
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return (where = probe.Ask("menu " + std::to_string(command))) != "none"; }))
        << "no command " << command << " in the wall's menu";
    const std::vector<int> point = Numbers(where);
    ASSERT_EQ(point.size(), 2u) << where;
    pointer->Click(point[0], point[1], 1);
  }

  test_support::TempFolder temp;
  zemb_process::VirtualDisplay display{temp.Path()};
  fs::path work;
  sim::SerialUnitSimulator units{sim::FixedLengthFrames(6)};
  sim::MatrixTcpSimulator matrix;
  ProbeLink probe{temp.Path() / "probe"};
  std::unique_ptr<XTestPointer> pointer;
  // "NAME=value" settings zemb is started with besides the fixture's own.
  std::vector<std::string> moreSettings;

 protected:
  pid_t pid_ = -1;

 private:
  std::size_t matrixMark_ = 0, unitMark_ = 0;
};

}  // namespace main_road_pointer
