// The example installation as "scripts/run.sh --example" starts it, once the tree is built: scripts/start.sh
// with --example on a private virtual X display, the real pointer moved through the X server's XTEST
// extension, and a plug-in preloaded into zemb that only tells where things are on the screen. The main
// window must show the example's wall, signals, scenes, plan and matrix; a caption loaded from the subtitle
// dialog, a signal dragged onto the wall's last cell and a scene recalled must reach the simulated devices,
// which the traffic log the script names shows, one line per frame or matrix command; a stop request ends the
// program and its devices. The matrix's reader is held until the commands of the drag and the scene are all
// written, as behind a reader that lags: the log still has one line per command, with its text.
//
// What the drag must send, from the device rules: signal n of the example is on matrix input n, and unit
// (row, column) on matrix output 4 row + column + 1, so the "Creator" matrix's script sends "<input>V<outputs>."
// (one-to-more); a "T-707" wall places the window with one frame to the block's top-left unit: D6, the
// unit's address ((column + 1) << 4 | (row + 1)), the block's far corner, 0x20, 03 for input 2, D6.
// What loading a caption must send: the units' infrared address to every unit of the wall (D6, 0x11, the
// wall's size rows | columns << 4, the command 0x1F2 low byte first, D6), then the caption as UTF-16LE in 130
// bytes padded with FF, in thirteen frames of FF 0E 1A, the frame's number from 1, and ten bytes each.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "example_devices.h"
#include "example_installation.h"
#include "road_probe_link.h"
#include "test_support.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using road_probe::SCREEN_POINT;
using zemb_process::ChildNamed;
using zemb_process::Ended;

// The line of the script's output that starts with the label, without the label; empty when there is none.
std::string LineAfter(const std::string& output, const std::string& label) {
  const std::size_t at = output.find(label);
  if (at == std::string::npos) return "";
  const std::size_t start = at + label.size();
  return output.substr(start, output.find('\n', start) - start);
}

bool Lists(const std::string& texts, const std::string& name) { return texts.find(name + "|") != std::string::npos; }

// Processes that a killed script left running, asked to stop (and killed when they do not) when it dies.
struct LeftRunning {
  std::vector<pid_t> pids;
  ~LeftRunning() { End(); }
  void End() {
    for (const pid_t pid : pids) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      if (!zemb_process::WaitUntil([&] { return Ended(pid); }, std::chrono::seconds(60))) kill(pid, SIGKILL);
    }
    pids.clear();
  }
};

// The lines of a traffic log without their times, each checked to start with one ("12:04:31.250 ").
std::vector<std::string> Untimed(const std::string& log) {
  static const std::regex time("^[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} ");
  std::vector<std::string> lines;
  std::istringstream text(log);
  for (std::string line; std::getline(text, line);) {
    EXPECT_TRUE(std::regex_search(line, time)) << line;
    lines.push_back(line.substr(std::min<std::size_t>(line.size(), 13)));
  }
  return lines;
}

// The last of the caption's frames: padding only.
const std::string kCaptionEnd = "FF 0E 1A 0D FF FF FF FF FF FF FF FF FF FF";

class ExampleInstallation : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.Path() / "data");
    fs::create_directory(temp.Path() / "runtime");
    fs::permissions(temp.Path() / "runtime", fs::perms::owner_all);
  }
  void TearDown() override {
    pointer.reset();  // before its display goes
    if (second_ > 0) zemb_process::StopProcess(second_, 60s);
    if (pid_ > 0) zemb_process::StopProcess(pid_, 60s);
  }

  // The built tree seen through a folder of the test's own, in which the scripts make the example's folder,
  // so that runs of the suite side by side do not make it over each other.
  fs::path Tree() {
    const fs::path built = fs::path(ZEMB_EXE).parent_path().parent_path();
    const fs::path tree = temp.Path() / "tree";
    fs::create_directory(tree);
    for (const char* part : {"app", "tests"}) fs::create_directory_symlink(built / part, tree / part);
    return tree;
  }
  // Starts the script on the built tree, as run.sh does once it has built; true once zemb's main window is up.
  bool Start() {
    const fs::path tree = Tree();
    const std::vector<std::string> settings = {
        "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Display(), "XAUTHORITY=" + display.Authority().string(),
        "XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(), "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
        std::string("LD_PRELOAD=") + ZEMB_ROAD_PROBE, "ZEMB_ROAD_PROBE=" + (temp.Path() / "probe").string(),
        "ZEMB_EXAMPLE_HOLD_MATRIX=1",
        std::string("ZEMB_ROAD_PICTURES=") + ZEMB_TEST_PICTURES,
        zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"};
    fs::create_directories(ZEMB_TEST_PICTURES);
    pid_ = zemb_process::Spawn({"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/start.sh", tree.string(), "--example"},
                               zemb_process::EnvironmentWith(settings), temp.Path() / "stderr.txt", -1,
                               temp.Path() / "stdout.txt");
    if (pid_ <= 0 || !probe.Accept(180s)) return false;
    return zemb_process::WaitUntil([&] { return probe.Ask("ready") == "yes"; });
  }
  std::string Output() const { return test_support::ReadBytes(temp.Path() / "stdout.txt"); }
  std::string Errors() const { return test_support::ReadBytes(temp.Path() / "stderr.txt"); }
  std::string Traffic() const { return test_support::ReadBytes(trafficFile); }
  // Waits until the traffic log holds the line's end (time apart).
  bool WaitForTraffic(const std::string& frame) {
    return zemb_process::WaitUntil([&] { return Traffic().find(" " + frame + "\n") != std::string::npos; });
  }
  // The bytes of each line of the device in the traffic log, in order.
  std::vector<std::string> Logged(const std::string& device) const {
    std::vector<std::string> frames;
    std::istringstream lines(Traffic());
    const std::string mark = " " + device + " ";
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find(mark);
      if (at != std::string::npos) frames.push_back(line.substr(at + mark.size()));
    }
    return frames;
  }
  bool WaitForWindows(std::size_t count) {
    return zemb_process::WaitUntil([&] { return probe.Windows().size() == count; });
  }
  void ClickOn(const std::string& request) {
    const SCREEN_POINT at = probe.Point(request);
    pointer->Click(at.x, at.y, 1);
  }

  test_support::TempFolder temp;
  zemb_process::VirtualDisplay display{temp.Path()};
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  std::unique_ptr<XTestPointer> pointer;
  fs::path trafficFile;
  pid_t pid_ = -1;     // the script's
  pid_t second_ = -1;  // a second start's
};

TEST_F(ExampleInstallation, ShowsItsWallSignalsAndScenesAndADragAndASceneReachTheSimulatedDevices) {
  ASSERT_FALSE(display.Display().empty()) << "the virtual display (Xvfb) did not start\n" << display.Log();
  pointer = std::make_unique<XTestPointer>(display.Display(), display.Authority().string());
  ASSERT_TRUE(pointer->Ok()) << pointer->Problem();
  // What an earlier run left in the example's folder, beside its store: options, the unit log's switch, a
  // day's unit log, a file the display-unit library wrote, the traffic. The start makes the folder anew.
  const fs::path exampleFolder = temp.Path() / "tree" / "example";
  const char* const leftovers[] = {"SERVERCONFIG.xml", "Config.ini", "cubecode2027-1-5.log",
                                   "CubeSDK_XML/AutoScreenProtects.xml", "traffic.log"};
  fs::create_directories(exampleFolder / "CubeSDK_XML");
  for (const char* leftover : leftovers) test_support::WriteBytes(exampleFolder / leftover, "an earlier run's\n");
  ASSERT_TRUE(Start()) << Output() << Errors();
  for (const char* leftover : leftovers) {
    const fs::path file = exampleFolder / leftover;
    EXPECT_TRUE(!fs::exists(file) || test_support::ReadBytes(file).find("earlier") == std::string::npos) << file;
  }

  // The script says where the devices are and where their traffic goes.
  const std::string output = Output();
  trafficFile = LineAfter(output, "tail -f ");
  ASSERT_FALSE(trafficFile.empty()) << output;
  const std::string unitLine = LineAfter(output, "on the pseudo-terminal ");
  const std::size_t comma = unitLine.find(',');
  const fs::path unitPath = unitLine.substr(0, comma);
  EXPECT_TRUE(fs::exists(unitPath)) << output;

  // The main window shows the example: its signal groups and matrix, and in the tabs not chosen at the start
  // (which read the store when first opened) its scenes and plan.
  const std::string groups = probe.Ask("texts signalGroupTree");
  for (const auto& group : example::SignalGroups()) EXPECT_TRUE(Lists(groups, group.name)) << groups;
  EXPECT_EQ(probe.Ask("texts matrixList"), std::string(example::kMatrixName) + "|");
  ClickOn("tab leftTabs 场景");
  std::string scenes;
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Lists(scenes = probe.Ask("texts sceneTree"), example::SceneNames().back()); }))
      << scenes;
  for (const std::string& scene : example::SceneNames()) EXPECT_TRUE(Lists(scenes, scene)) << scenes;
  ClickOn("tab bottomTabs 轮询");
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Lists(probe.Ask("texts schemeTree"), example::kPlanName); }))
      << probe.Ask("texts schemeTree");
  ClickOn("tab leftTabs 信号源");
  ClickOn("tab bottomTabs 矩阵配置");

  // The subtitle dialog from the tool bar loads its caption ("Welcome!") into the units with "加载", and
  // Escape closes it.
  ClickOn("button 飞行字幕");
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("dialog") == "飞行字幕"; })) << probe.Ask("dialog");
  ClickOn("button 加载");
  EXPECT_TRUE(WaitForTraffic("COM3 " + kCaptionEnd)) << Traffic();
  ASSERT_TRUE(pointer->TypeKey("Escape"));
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("dialog") == "-"; })) << probe.Ask("dialog");

  // The first group's signals, and one of them dragged onto the wall's last cell: the matrix switches its
  // input 1 to output 16, and the unit at row 4, column 4 places the window.
  const example::EXAMPLE_GROUP& cameras = example::SignalGroups().front();
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("treeitem signalGroupTree " + cameras.name) != "none"; }));
  ClickOn("treeitem signalGroupTree " + cameras.name);
  std::string signals;
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return Lists(signals = probe.Ask("texts signalList"), cameras.signals[5]); }))
      << signals;
  const road_probe::SCREEN_RECT last = road_probe::Cell(probe, example::kSide, example::kSide - 1, example::kSide - 1);
  ASSERT_TRUE(road_probe::DragItem(probe, *pointer, cameras.signals[0], last.Centre()));
  ASSERT_TRUE(WaitForWindows(1)) << Errors();
  EXPECT_TRUE(WaitForTraffic("COM3 D6 44 44 20 03 D6")) << Traffic();
  // The log has one line per frame the units received, each whole, in order.
  std::vector<std::string> unitFrames = {"D6 11 44 F2 01 D6", "FF 0E 1A 01 57 00 65 00 6C 00 63 00 6F 00",
                                         "FF 0E 1A 02 6D 00 65 00 21 00 FF FF FF FF"};
  for (const char* n : {"03", "04", "05", "06", "07", "08", "09", "0A", "0B", "0C"}) {
    unitFrames.push_back(std::string("FF 0E 1A ") + n + " FF FF FF FF FF FF FF FF FF FF");
  }
  unitFrames.push_back(kCaptionEnd);
  unitFrames.push_back("D6 44 44 20 03 D6");
  EXPECT_EQ(Logged("COM3"), unitFrames) << Traffic();

  // The first scene, recalled from the scene tree, puts four cameras on the wall's upper half; the last
  // one's window covers two units of the second row from its third column.
  ClickOn("tab leftTabs 场景");
  const std::string scene = "treeitem sceneTree " + example::SceneNames().front();
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask(scene) != "none"; }));
  const SCREEN_POINT sceneItem = probe.Point(scene);
  pointer->DoubleClick(sceneItem.x, sceneItem.y, 1);
  ASSERT_TRUE(WaitForWindows(4)) << Errors();
  EXPECT_TRUE(WaitForTraffic("COM3 D6 32 42 20 03 D6")) << Traffic();
  EXPECT_EQ(probe.Ask("notice"), "-") << "no device fault";

  // The drag's and the scene's matrix commands, each written before its window's unit frame, wait behind
  // the held reader; let go, it reads them all at once, and the log still has a line per command with its
  // text: the drag's input 1 to output 16, then the scene's windows in its order.
  EXPECT_TRUE(Logged("matrix").empty()) << Traffic();
  const pid_t devices = ChildNamed(pid_, "zemb_example");
  ASSERT_GT(devices, 0);
  kill(devices, SIGUSR2);
  const std::vector<std::string> commands = {R"(31 56 31 36 2E  "1V16.")", R"(31 56 31 2C 32 2C 35 2C 36 2E  "1V1,2,5,6.")",
                                             R"(32 56 33 2E  "2V3.")", R"(33 56 34 2E  "3V4.")",
                                             R"(35 56 37 2C 38 2E  "5V7,8.")"};
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Logged("matrix").size() >= commands.size(); })) << Traffic();
  EXPECT_EQ(Logged("matrix"), commands) << Traffic();
  ClickOn("tab leftTabs 信号源");
  std::this_thread::sleep_for(500ms);  // the tab's repaint, for the picture only
  EXPECT_EQ(probe.Ask("window example_main_window"), "saved");

  // A stop request ends the program through its shut-down, and its devices after it.
  kill(pid_, SIGTERM);
  int status = -1;
  ASSERT_TRUE(zemb_process::WaitForExit(pid_, status, 120s));
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Errors();
  EXPECT_NE(Output().find("zemb has stopped."), std::string::npos) << Output();
  EXPECT_FALSE(fs::exists(unitPath)) << "the unit simulator's line is gone with it";
}

// A second start of the example from the same tree while the first runs would make the first's folder anew
// under it: it refuses, saying which start runs and how to stop it, and leaves the first's store and traffic
// log as they were, its devices still logging into that log. Once the first has stopped, its lock is gone.
TEST_F(ExampleInstallation, ASecondStartWhileOneRunsLeavesItsFolderAndSaysWhichRunsAndHowToStopIt) {
  ASSERT_FALSE(display.Display().empty()) << "the virtual display (Xvfb) did not start\n" << display.Log();
  pointer = std::make_unique<XTestPointer>(display.Display(), display.Authority().string());
  ASSERT_TRUE(pointer->Ok()) << pointer->Problem();
  ASSERT_TRUE(Start()) << Output() << Errors();
  trafficFile = LineAfter(Output(), "tail -f ");
  ASSERT_FALSE(trafficFile.empty()) << Output();
  const fs::path folder = trafficFile.parent_path();
  // What the first start made, by file identity: a folder made anew holds other files of those names.
  const auto identity = [](const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) : "";
  };
  const std::string store = identity(folder / "Resource.db"), log = identity(trafficFile);
  ASSERT_FALSE(store.empty());
  ASSERT_FALSE(log.empty());
  const std::string logged = Traffic();

  const std::vector<std::string> settings = {
      "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Display(), "XAUTHORITY=" + display.Authority().string(),
      "XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(), "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
      "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  second_ = zemb_process::Spawn({"bash", std::string(ZEMB_SOURCE_DIR) + "/scripts/start.sh",
                                 (temp.Path() / "tree").string(), "--example"},
                                zemb_process::EnvironmentWith(settings), temp.Path() / "second-stderr.txt", -1,
                                temp.Path() / "second-stdout.txt");
  ASSERT_GT(second_, 0);
  int status = -1;
  const bool refused = zemb_process::WaitForExit(second_, status, 120s);
  EXPECT_TRUE(refused) << "the second start runs\n" << test_support::ReadBytes(temp.Path() / "second-stdout.txt");
  if (!refused) zemb_process::StopProcess(second_, 60s);
  second_ = -1;
  EXPECT_TRUE(refused && WIFEXITED(status) && WEXITSTATUS(status) == 75) << status;
  const std::string refusal = test_support::ReadBytes(temp.Path() / "second-stderr.txt");
  const std::string first = std::to_string(pid_);
  EXPECT_EQ(refusal, "start.sh: 示例安装已在运行（进程号 " + first + "），文件夹 " + folder.string() +
                         "；再启动一个会清空该文件夹，本次启动不再继续；请先停止它：在它的终端按 Ctrl+C，或 kill -TERM " +
                         first + "\n");
  EXPECT_EQ(test_support::ReadBytes(temp.Path() / "second-stdout.txt"), "");

  EXPECT_EQ(identity(folder / "Resource.db"), store);
  EXPECT_EQ(identity(trafficFile), log);
  EXPECT_EQ(Traffic().substr(0, logged.size()), logged);
  // The first's devices still write into its log: the whole wall switched on from the tool bar.
  ClickOn("button 整墙开机");
  EXPECT_TRUE(WaitForTraffic("COM3 D6 11 44 10 01 D6")) << Traffic();
  EXPECT_EQ(identity(trafficFile), log);

  kill(pid_, SIGTERM);
  ASSERT_TRUE(zemb_process::WaitForExit(pid_, status, 120s));
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Errors();
  EXPECT_TRUE(zemb_process::RunToEnd({"flock", "-n", (temp.Path() / "tree" / "example.lock").string(), "true"},
                                     temp.Path() / "flock.txt"))
      << "the lock went with the run";
}

// Two starts of the example by run.sh from one clone, the second while the first still builds (a build that
// a stand-in for cmake holds until the test lets it go): the second refuses at once, naming the first, and
// builds nothing; the first builds once and starts, and a start while it runs refuses as well. When the
// first's script is killed (SIGKILL), the program it started goes on in the folder, on the virtual display
// the script started, and holds the lock: the next start names that program, not the dead script. A start
// killed while it builds likewise leaves the lock to its build alone, which the next start names.
TEST_F(ExampleInstallation, TwoStartsOfOneCloneRunOneBuildAndARefusalNamesWhatHoldsTheFolder) {
  // A clone whose installation of packages has nothing to do.
  const fs::path clone = temp.Path() / "clone";
  fs::create_directory(clone);
  fs::copy(fs::path(ZEMB_SOURCE_DIR) / "scripts", clone / "scripts", fs::copy_options::recursive);
  test_support::WriteBytes(clone / "scripts" / "install-deps.sh", "exit 0\n");
  const fs::path tree = Tree();
  const fs::path bin = temp.Path() / "bin", calls = temp.Path() / "calls", gate = temp.Path() / "gate";
  fs::create_directory(bin);
  test_support::WriteBytes(bin / "cmake",
                           "#!/bin/sh\n"
                           "echo \"cmake $*\" >>\"$STUB_LOG\"\n"
                           "if [ \"$1\" = -S ]; then : >\"$4/build.ninja\"; exit 0; fi\n"
                           "echo \"begin $$\" >>\"$STUB_LOG\"\n"
                           "while [ ! -e \"$STUB_GATE\" ] && [ -d \"${STUB_GATE%/*}\" ]; do sleep 0.05; done\n");
  fs::permissions(bin / "cmake", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  // No display: the script starts its own.
  const std::vector<std::string> env = zemb_process::EnvironmentWithout(
      zemb_process::EnvironmentWith(
          {"PATH=" + bin.string() + ":" + (path ? path : ""), "ZEMB_BUILD_DIR=" + tree.string(),
           "STUB_LOG=" + calls.string(), "STUB_GATE=" + gate.string(), "QT_QPA_PLATFORM=xcb",
           "XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(), "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
           "TMPDIR=" + temp.Path().string(), zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"}),
      {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
  const auto builds = [&] { return test_support::Occurrences(test_support::ReadBytes(calls), "cmake --build"); };
  const auto start = [&](const std::string& name) {
    return zemb_process::Spawn({"bash", (clone / "scripts" / "run.sh").string(), "--example"}, env,
                               temp.Path() / (name + "-stderr.txt"), -1, temp.Path() / (name + "-stdout.txt"));
  };
  // What a later start says as it refuses; it must end (with 75) and write nothing on its standard output. A
  // start that waits for the build instead is ended.
  const auto refusal = [&](const std::string& name) {
    second_ = start(name);
    EXPECT_GT(second_, 0);
    int status = -1;
    const bool ended = zemb_process::WaitUntil([&] {
      return waitpid(second_, &status, WNOHANG) == second_ ||
             test_support::ReadBytes(temp.Path() / (name + "-stderr.txt")).find("waiting") != std::string::npos;
    });
    if (!ended || !WIFEXITED(status)) zemb_process::StopProcess(second_, 60s);
    second_ = -1;
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 75) << name << ": " << status;
    EXPECT_EQ(test_support::ReadBytes(temp.Path() / (name + "-stdout.txt")), "") << name;
    return test_support::ReadBytes(temp.Path() / (name + "-stderr.txt"));
  };
  const std::string folder = (tree / "example").string();

  pid_ = start("first");
  ASSERT_GT(pid_, 0);
  std::smatch begun;
  std::string log;
  ASSERT_TRUE(zemb_process::WaitUntil([&] {
    log = test_support::ReadBytes(calls);
    return std::regex_search(log, begun, std::regex("begin ([0-9]+)"));
  })) << log;
  // The build holds the example's lock, as the program will.
  const fs::path lock = tree / "example.lock";
  bool held = false;
  for (const auto& fd : fs::directory_iterator("/proc/" + begun[1].str() + "/fd")) {
    std::error_code error;
    held = held || fs::equivalent(fd.path(), lock, error);
  }
  EXPECT_TRUE(held);
  const std::string first = std::to_string(pid_);
  // The refusal's words, after the line's first: the folder, what a second start would do, and the advice.
  const std::string emptied = "，文件夹 " + folder + "；再启动一个会清空该文件夹，本次启动不再继续；请先停止它：在它的终端按 "
                              "Ctrl+C，或 kill -TERM " + first + "\n";
  EXPECT_EQ(refusal("building"), "run.sh: 示例安装正在启动（进程号 " + first + "，仍在构建）" + emptied);
  EXPECT_EQ(builds(), 1u) << test_support::ReadBytes(calls);

  test_support::WriteBytes(gate, "");
  LeftRunning left;
  pid_t zemb = 0;
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return (zemb = ChildNamed(pid_, "zemb")) > 0; }, 180s))
      << test_support::ReadBytes(temp.Path() / "first-stderr.txt");
  left.pids = {zemb, ChildNamed(pid_, "zemb_example"), ChildNamed(pid_, "Xvfb")};
  EXPECT_EQ(refusal("running"), "run.sh: 示例安装已在运行（进程号 " + first + "）" + emptied);

  // Killed, the script lets go of its devices' input, and they end; zemb runs on.
  kill(pid_, SIGKILL);
  int status = -1;
  ASSERT_TRUE(zemb_process::WaitForExit(pid_, status, 60s));
  pid_ = -1;
  ASSERT_GT(left.pids[1], 0);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Ended(left.pids[1]); }));
  ASSERT_FALSE(Ended(zemb));
  const std::string program = std::to_string(zemb);
  EXPECT_EQ(refusal("killed"), "run.sh: 示例安装的文件夹 " + folder + " 仍被先前一次启动（进程号 " + first +
                                   "，已结束）留下的进程使用：进程号 " + program + "：" + (tree / "app" / "zemb").string() +
                                   "，本次启动不再继续；请先停止它：kill -TERM " + program + "\n");
  EXPECT_EQ(builds(), 1u) << test_support::ReadBytes(calls);

  left.End();
  EXPECT_TRUE(zemb_process::RunToEnd({"flock", "-n", lock.string(), "true"}, temp.Path() / "flock.txt"))
      << "the lock went with the program";

  // A start killed while it builds leaves no copy of its script holding the lock: the refusal names the build,
  // and the lock goes with it.
  fs::remove(gate);
  pid_ = start("third");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(zemb_process::WaitUntil([&] {
    return test_support::Occurrences(test_support::ReadBytes(calls), "begin ") == 2;
  })) << test_support::ReadBytes(calls);
  const pid_t build = ChildNamed(pid_, "bash");
  ASSERT_GT(build, 0);
  left.pids = {build};
  const std::string third = std::to_string(pid_);
  kill(pid_, SIGKILL);
  ASSERT_TRUE(zemb_process::WaitForExit(pid_, status, 60s));
  pid_ = -1;
  EXPECT_EQ(refusal("killed building"), "run.sh: 示例安装的文件夹 " + folder + " 仍被先前一次启动（进程号 " + third +
                                            "，已结束）留下的进程使用：进程号 " + std::to_string(build) + "：bash " +
                                            (clone / "scripts" / "build.sh").string() +
                                            " zemb zemb_example，本次启动不再继续；请先停止它：kill -TERM " +
                                            std::to_string(build) + "\n");
  test_support::WriteBytes(gate, "");
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Ended(build); }));
  EXPECT_TRUE(zemb_process::RunToEnd({"flock", "-n", lock.string(), "true"}, temp.Path() / "flock-built.txt"))
      << "the lock went with the build";
}

// zemb_example makes anew only a folder that is new, empty or one it made before (it holds the traffic log):
// another folder is refused with its reason, and nothing in it is touched.
TEST(ExampleDevices, AFolderThatNoEarlierRunMadeIsRefusedAndKept) {
  test_support::TempFolder temp;
  const fs::path folder = temp.Path() / "documents";
  fs::create_directory(folder);
  test_support::WriteBytes(folder / "notes.txt", "mine");
  const pid_t pid = zemb_process::Spawn({ZEMB_EXAMPLE, folder.string()}, zemb_process::EnvironmentWith({}),
                                        temp.Path() / "stderr.txt");
  ASSERT_GT(pid, 0);
  int status = -1;
  ASSERT_TRUE(zemb_process::WaitForExit(pid, status, 60s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(test_support::ReadBytes(temp.Path() / "stderr.txt"),
            "zemb_example: " + folder.string() + " is not empty and holds no traffic.log of an earlier run: name a "
            "new or empty folder\n");
  EXPECT_EQ(test_support::ReadBytes(folder / "notes.txt"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A command's text beside its bytes in the log: printable ASCII as it is, a quote and a backslash escaped, line
// ends and tabs as C writes them, every other byte in hexadecimal.
TEST(ExampleDevices, ACommandsTextShowsBesideItsBytes) {
  const struct {
    std::string bytes;
    std::string quoted;
  } cases[] = {
      {"1V16.", R"("1V16.")"},
      {"", R"("")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"PWR\r\n\tON", R"("PWR\r\n\tON")"},
      {std::string("\x96\x00\x01\x7F\xFF ~", 7), R"("\x96\x00\x01\x7F\xFF ~")"},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(example::QuotedBytes(bytes), c.quoted) << c.bytes;
  }
  const sim::SIM_FRAME frame{sim::Clock::now(), sim::Bytes("1V16."), 0};
  EXPECT_EQ(Untimed(example::TrafficLine("matrix", frame, example::TRAFFIC_TEXT::kBytesAndText) + "\n"),
            std::vector<std::string>{R"(matrix 31 56 31 36 2E  "1V16.")"});
  EXPECT_EQ(Untimed(example::TrafficLine("COM3", {sim::Clock::now(), {0xD6, 0x44}, 0}) + "\n"),
            std::vector<std::string>{"COM3 D6 44"});
}

// The example's matrix as zemb_example runs it: its reader held until every command is written, so that
// they all wait in the connection and come in one read, one command written in two pieces, a command of
// bytes that are not text, and bytes that end no command when the connection ends. The log has one line per
// command with its text, in the order they were written, and the bytes that ended none last: nothing is lost.
TEST(ExampleDevices, TheMatrixsCommandsAreLoggedOneByOneWithTheirTextAlsoAfterTheReaderWasHeld) {
  test_support::TempFolder temp;
  const fs::path trafficFile = temp.Path() / "traffic.log";
  {
    example::ExampleDevices devices(trafficFile);
    ASSERT_TRUE(devices.Ok());
    sim::MatrixTcpSimulator& matrix = devices.Matrix();
    matrix.StopReading();
    asio::io_context io;
    asio::ip::tcp::socket program(io);
    program.connect({asio::ip::make_address("127.0.0.1"), matrix.Port()});
    for (const std::string piece : {"1V1,2,5,6.", "2V3.", "3V4.", "5V", "7,8.", "A\r\n\x01.", "6V9"}) {
      asio::write(program, asio::buffer(piece));
    }
    // Every byte is in the connection before the reader reads one.
    matrix.ResumeReading();
    ASSERT_TRUE(matrix.Log().WaitForFrames(5, 60s));
    program.close();
    ASSERT_TRUE(matrix.Log().WaitForFrames(6, 60s));
  }  // the log writes what waits for it before it goes
  EXPECT_EQ(Untimed(test_support::ReadBytes(trafficFile)),
            (std::vector<std::string>{R"(matrix 31 56 31 2C 32 2C 35 2C 36 2E  "1V1,2,5,6.")",
                                      R"(matrix 32 56 33 2E  "2V3.")", R"(matrix 33 56 34 2E  "3V4.")",
                                      R"(matrix 35 56 37 2C 38 2E  "5V7,8.")", R"(matrix 41 0D 0A 01 2E  "A\r\n\x01.")",
                                      R"(matrix 36 56 39  "6V9")"}));
}

}  // namespace
