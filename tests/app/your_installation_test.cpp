// docs/your-installation.md followed as a technician follows it, through the built program with the real
// pointer and keyboard (the X server's XTEST extension) from an empty store: scripts/start.sh (what
// scripts/run.sh starts once it has built) on a work folder of its own named by ZEMB_WORK_DIR, the units' port
// named in Config.INI's [SerialPorts], the debug console and the units' traffic record switched on as the
// page says. A signal group and two signals, the matrix added from the modifier-key menu of 矩阵配置 with its
// inputs cabled in 通道配置, the wall made in 拼墙配置 with 默认配置并保存, a drag, a scene saved; after a
// restart on the store's online backup, moved into a folder of its own, the wall view is empty and the scene
// recalled puts the window back. A plug-in preloaded into zemb only tells where things are on the screen and
// saves the page's pictures.
//
// What the devices must get, from the device rules: the signals are on the matrix's inputs 1 and 2; the
// default cabling gives unit k of the wall (row by row) the matrix's output k on its input for the matrix's
// type, which for DRGB is the "T-707" unit's input 2; so the first signal dropped on the first cell makes the
// "Creator" script send "1V1." and the unit at row 1, column 1 get D6 11 11 20 03 D6 (03: input 2).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "road_probe_link.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "virtual_display.h"
#include "x_pointer.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using road_probe::SCREEN_POINT;

constexpr std::size_t kNotFound = std::string::npos;
constexpr int kWallSide = 2;  // units per row and column
constexpr const char* kGroupName = "Cameras";
constexpr const char* kMatrixName = "Matrix";
constexpr const char* kSceneName = "Scene1";

std::vector<std::string> FramesReceived(const sim::FrameLog& log) {
  std::vector<std::string> frames;
  for (const auto& frame : log.Frames()) frames.push_back(test_support::Hex(frame.bytes));
  return frames;
}

// The 设备型号 of the page's models table, in its order, each followed by "|".
std::string PagesMatrixModels() {
  const std::string page = test_support::ReadBytes(fs::path(ZEMB_SOURCE_DIR) / "docs" / "your-installation.md");
  const std::size_t table = page.find("| 设备型号 |");
  std::string models;
  std::istringstream lines(page.substr(table == kNotFound ? page.size() : table));
  for (std::string line; std::getline(lines, line) && line.rfind("|", 0) == 0;) {
    const std::size_t open = line.find("| `");
    const std::size_t close = open == 0 ? line.find('`', 3) : kNotFound;
    if (close != kNotFound) models += line.substr(3, close - 3) + "|";
  }
  return models;
}

class YourInstallation : public testing::Test {
 protected:
  void SetUp() override {
    work = temp.Path() / "wall";
    fs::create_directories(work);
    fs::create_directories(temp.Path() / "data" / "ZEMB");
    fs::create_directory(temp.Path() / "runtime");
    fs::permissions(temp.Path() / "runtime", fs::perms::owner_all);
    // The page's section on what reaches the devices: the debug console and the units' traffic record.
    test_support::WriteBytes(work / "SERVERCONFIG.xml", "<?xml version=\"1.0\"?>\n<serverconfig><config>"
                                                        "<item oid=\"DEBUG\" value=\"DEBUG_CONSOLE\"/>"
                                                        "</config></serverconfig>\n");
    test_support::WriteBytes(work / "Config.ini", "[cfg]\nbRecord=1\n");
    // A USB adapter's line as the page names it, here the units' simulator.
    test_support::WriteBytes(temp.Path() / "data" / "ZEMB" / "Config.INI",
                             "[SerialPorts]\nCOM3=" + units.SlavePath() + "\n");
    const fs::path built = fs::path(ZEMB_EXE).parent_path().parent_path();
    fs::create_directory(temp.Path() / "tree");
    fs::create_directory_symlink(built / "app", temp.Path() / "tree" / "app");
  }
  void TearDown() override {
    pointer.reset();  // before its display goes
    if (pid_ > 0) zemb_process::StopProcess(pid_, 60s);
  }

  // Starts scripts/start.sh on the built tree with the work folder in ZEMB_WORK_DIR; true once the main window
  // is up. Each start has a probe of its own.
  bool Start(const std::string& name) {
    probe = std::make_unique<road_probe::ProbeLink>(temp.Path() / ("probe-" + name));
    std::vector<std::string> settings = display.ProgramSettings();
    const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / ("probe-" + name));
    settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
    settings.insert(settings.end(), {"XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(),
                                     "ZEMB_WORK_DIR=" + work.string(),
                                     "ZEMB_DATA_DIR=" + (temp.Path() / "data").string()});
    const std::string script = std::string(ZEMB_SOURCE_DIR) + "/scripts/start.sh";
    pid_ = zemb_process::Spawn({"bash", script, (temp.Path() / "tree").string()},
                               zemb_process::EnvironmentWith(settings), temp.Path() / ("stderr-" + name + ".txt"), -1,
                               temp.Path() / ("stdout-" + name + ".txt"));
    if (pid_ <= 0 || !probe->Accept(180s)) return false;
    return zemb_process::WaitUntil([&] { return probe->Ask("ready") == "yes"; });
  }
  // Stops the script as the page says (kill -TERM) and waits for it; true when it ended normally.
  bool Stop() {
    kill(pid_, SIGTERM);
    int status = -1;
    const bool ended = zemb_process::WaitForExit(pid_, status, 120s);
    if (ended) pid_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string Errors(const std::string& name) const {
    return test_support::ReadBytes(temp.Path() / ("stderr-" + name + ".txt"));
  }
  std::string Output(const std::string& name) const {
    return test_support::ReadBytes(temp.Path() / ("stdout-" + name + ".txt"));
  }

  void ClickAt(const std::string& request, int button = 1) {
    const SCREEN_POINT at = probe->Point(request);
    pointer->Click(at.x, at.y, button);
  }
  void DoubleClickAt(const std::string& request) {
    const SCREEN_POINT at = probe->Point(request);
    pointer->DoubleClick(at.x, at.y, 1);
  }
  // Waits until the probe names a place for the request ("none": nothing there yet; "": no answer).
  bool Shows(const std::string& request) {
    return zemb_process::WaitUntil([&] {
      const std::string answer = probe->Ask(request);
      return answer != "none" && !answer.empty();
    });
  }
  // Waits for the modal dialog of that title ("-": none) to be the one up.
  bool DialogIs(const std::string& title) {
    return zemb_process::WaitUntil([&] { return probe->Ask("dialog") == title; });
  }
  // The command of the popup menu that is up.
  void ChooseFromMenu(int command) {
    const std::string request = "menu " + std::to_string(command);
    ASSERT_TRUE(Shows(request)) << "no command " << command << " in the menu";
    ClickAt(request);
  }
  // A right click with the key held (empty: none) on what the probe names, the menu then up.
  void RightClickWith(const std::string& key, const std::string& request) {
    RightClickWith(key, probe->Point(request));
  }
  void RightClickWith(const std::string& key, SCREEN_POINT at) {
    if (!key.empty()) pointer->HoldKey(key);
    pointer->Click(at.x, at.y, 3);
    if (!key.empty()) {
      ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe->Ask("menu 32783") != "none"; })) << "no menu";
      pointer->ReleaseKey(key);
    }
  }
  // Clicks into the field of the dialog, selects what it holds and types the text in its place.
  void Type(const std::string& field, const std::string& text) {
    ClickAt("widget " + field);
    // The keys go where the X server's focus is: into the field once its window is the active one.
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe->Ask("focused " + field) == "yes"; }))
        << field << " does not take the keys";
    pointer->HoldKey("Control_L");
    pointer->TypeKey("a");
    pointer->ReleaseKey("Control_L");
    ASSERT_TRUE(pointer->TypeText(text));
    std::string shown;
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return (shown = probe->Ask("text " + field)) == text; }))
        << field << " shows \"" << shown << "\"";
  }
  // Opens the drop-down list of the dialog and clicks its item.
  void Choose(const std::string& field, const std::string& item) {
    ClickAt("widget " + field);
    ASSERT_TRUE(Shows("popupitem " + item)) << field << " offers no " << item;
    ClickAt("popupitem " + item);
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe->Ask("text " + field) == item; })) << field;
  }
  // A point of the empty list of that object name, a third into its view.
  SCREEN_POINT InEmptyList(const std::string& list) {
    const std::vector<int> view = road_probe::Numbers(probe->Ask("listview " + list));
    EXPECT_EQ(view.size(), 4u) << list;
    return view.size() == 4 ? SCREEN_POINT{view[0] + view[2] / 3, view[1] + view[3] / 3} : SCREEN_POINT{};
  }
  void ClickButton(const std::string& text) {
    ASSERT_TRUE(Shows("button " + text)) << "no button " << text;
    ClickAt("button " + text);
  }
  std::string Boxes() { return probe->Ask("boxes"); }
  void Picture(const std::string& kind, const std::string& name) {
    EXPECT_EQ(probe->Ask(kind + " " + name), "saved") << name;
  }
  // Cables one input of the matrix (a row of 通道配置's input list) to the signal of the group.
  void CableInput(int row, const std::string& signal) {
    const std::string table = "inputChannels " + std::to_string(row) + " ";
    ClickAt("cell " + table + "3");  // 设备类型: the row's drop-down list comes
    ASSERT_TRUE(Shows("widget cellComboEditor"));
    ClickAt("widget cellComboEditor");
    ASSERT_TRUE(Shows("popupitem 信号源"));
    ClickAt("popupitem 信号源");
    DoubleClickAt("cell " + table + "4");  // 设备名称: the signals to pick from
    ASSERT_TRUE(DialogIs("信号源"));
    ASSERT_TRUE(Shows(std::string("treeitem signalGroupTree ") + kGroupName));
    ClickAt(std::string("treeitem signalGroupTree ") + kGroupName);
    ASSERT_TRUE(Shows("item " + signal));
    DoubleClickAt("item " + signal);
    ASSERT_TRUE(DialogIs("编辑设备通道"));
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe->Ask("celltext " + table + "4") == signal; }))
        << probe->Ask("celltext " + table + "4");
    EXPECT_EQ(probe->Ask("celltext " + table + "3"), "信号源");
  }
  // Waits until the matrix has received exactly that text.
  bool MatrixGot(const std::string& text) {
    return zemb_process::WaitUntil([&] { return matrix.Log().Text() == text; });
  }
  bool WaitForWindows(std::size_t count) {
    return zemb_process::WaitUntil([&] { return probe->Windows().size() == count; });
  }
  // The units' traffic record of the work folder (a file a day).
  std::string UnitRecord() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(work)) {
      if (entry.path().filename().string().rfind("cubecode", 0) == 0) text += test_support::ReadBytes(entry.path());
    }
    return text;
  }

  // The record's lines of transmissions without bytes.
  std::size_t EmptyRecordLines() const { return test_support::Occurrences(UnitRecord(), " datasize=0 data  \n"); }

  // The message boxes that are up, closed with their first button (OK); their texts.
  std::vector<std::string> CloseMessageBoxes() { return road_probe::CloseMessageBoxes(*probe, *pointer); }
  bool WaitForMessageBox() {
    return zemb_process::WaitUntil([&] { return probe->Ask("boxes") != "0"; });
  }

  // The display, its pointer and the program on the empty store, up.
  void StartOnTheEmptyStore() {
    ASSERT_FALSE(display.Display().empty()) << "the virtual display (Xvfb) did not start\n" << display.Log();
    pointer = std::make_unique<XTestPointer>(display.Display(), display.Authority().string());
    ASSERT_TRUE(pointer->Ok()) << pointer->Problem();
    ASSERT_TRUE(Start("first")) << Output("first") << Errors("first");
    EXPECT_NE(Output("first").find("Work folder: " + work.string() + " "), std::string::npos) << Output("first");
    ASSERT_TRUE(fs::exists(work / "Resource.db")) << "the start makes the store";
  }
  // The page's first step: a signal group under the tree's root (添加分组), clicked, and two DRGB signals
  // added to it at once (批量添加).
  void AddSignals() {
    ASSERT_TRUE(Shows("treeitem signalGroupTree 信号源"));
    RightClickWith("", "treeitem signalGroupTree 信号源");
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(32788));
    ASSERT_TRUE(DialogIs("编辑资源组"));
    ASSERT_NO_FATAL_FAILURE(Type("idc32793", kGroupName));
    ASSERT_NO_FATAL_FAILURE(ClickButton("保存并关闭"));
    ASSERT_TRUE(DialogIs("-")) << Boxes();
    ASSERT_TRUE(Shows(std::string("treeitem signalGroupTree ") + kGroupName));
    ClickAt(std::string("treeitem signalGroupTree ") + kGroupName);
    RightClickWith("", InEmptyList("signalList"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(32782));
    ASSERT_TRUE(DialogIs("编辑信号源"));
    EXPECT_EQ(probe->Ask("text idc32790"), kGroupName) << "the signals go into the group the list shows";
    ASSERT_NO_FATAL_FAILURE(Type("idc32793", "Cam"));
    ASSERT_NO_FATAL_FAILURE(Choose("idc32794", "DRGB"));
    ClickAt("widget idc32796");  // 批量添加
    ASSERT_TRUE(Shows("widget idc32797"));
    ASSERT_NO_FATAL_FAILURE(Type("idc32797", "1"));
    ASSERT_NO_FATAL_FAILURE(Type("idc32798", "2"));
    ASSERT_NO_FATAL_FAILURE(ClickButton("保存并关闭"));
    ASSERT_TRUE(DialogIs("-")) << Boxes();
    ASSERT_TRUE(Shows("item Cam2"));
  }
  // The matrix: the plain menu of 矩阵配置 offers only 修改; with Shift held it adds. 编辑矩阵 with its type,
  // model, counts and network link, and 通道配置 cabling the signals to inputs 1 and 2. The pictures when
  // asked.
  void AddMatrix(bool pictures) {
    ClickAt("tab bottomTabs 矩阵配置");
    RightClickWith("", InEmptyList("matrixList"));
    ASSERT_TRUE(Shows("menu 32783"));
    EXPECT_EQ(probe->Ask("menu 32782"), "none") << "添加 without Shift or Ctrl";
    EXPECT_EQ(probe->Ask("menu 32784"), "none") << "删除 without Shift or Ctrl";
    ASSERT_TRUE(pointer->TypeKey("Escape"));
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe->Ask("menu 32783") == "none"; }));
    ASSERT_NO_FATAL_FAILURE(RightClickWith("Shift_L", InEmptyList("matrixList")));
    EXPECT_NE(probe->Ask("menu 32784"), "none") << "删除 with Shift";
    if (pictures) Picture("panepicture bottomTabs", "installation_matrix_menu");
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(32782));
    ASSERT_TRUE(DialogIs("编辑矩阵"));
    // What a new matrix shows.
    EXPECT_EQ(probe->Ask("text idc32794"), "VIDEO");
    EXPECT_EQ(probe->Ask("text idc32795"), "AD");
    EXPECT_EQ(probe->Ask("texts idc32795"), PagesMatrixModels()) << "the page's models table in the list's order";
    EXPECT_EQ(probe->Ask("text idc1000") + " " + probe->Ask("text idc1001"), "32 32");
    ASSERT_NO_FATAL_FAILURE(Type("idc32793", kMatrixName));
    ASSERT_NO_FATAL_FAILURE(Choose("idc32794", "DRGB"));
    ASSERT_NO_FATAL_FAILURE(Choose("idc32795", "Creator"));
    ASSERT_NO_FATAL_FAILURE(Type("idc1000", "16"));
    ASSERT_NO_FATAL_FAILURE(Type("idc1001", "16"));
    ClickAt("widget idc1005");  // 网络控制
    ASSERT_TRUE(Shows("widget idc1007"));
    EXPECT_EQ(probe->Ask("text idc1006"), "TCP");
    ASSERT_NO_FATAL_FAILURE(Type("idc1007", "127.0.0.1"));
    ASSERT_NO_FATAL_FAILURE(Type("idc1008", std::to_string(matrix.Port())));
    if (pictures) Picture("dialogpicture", "installation_matrix_dialog");
    ASSERT_NO_FATAL_FAILURE(ClickButton("通道配置"));
    ASSERT_TRUE(DialogIs("编辑设备通道")) << Boxes();
    ASSERT_NO_FATAL_FAILURE(CableInput(0, "Cam1"));
    ASSERT_NO_FATAL_FAILURE(CableInput(1, "Cam2"));
    ClickAt("cell inputChannels 0 0");  // ends the last edit, as any click in the list does
    if (pictures) Picture("dialogpicture", "installation_matrix_inputs");
    ASSERT_NO_FATAL_FAILURE(ClickButton("保存并关闭"));
    ASSERT_TRUE(DialogIs("编辑矩阵"));
    ASSERT_NO_FATAL_FAILURE(ClickButton("保存"));
    ASSERT_TRUE(DialogIs("-")) << Boxes();
    const std::string listed = std::string(kMatrixName) + "|";
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe->Ask("texts matrixList") == listed; }))
        << probe->Ask("texts matrixList");
  }
  // The wall made in 拼墙配置 and saved with 默认配置并保存. The picture when asked.
  void MakeWall(bool picture) {
    ClickAt("button 拼墙配置");
    ASSERT_TRUE(DialogIs("拼墙配置"));
    EXPECT_EQ(probe->Ask("button 手动配置并保存"), "none") << "the manual cabling without Shift or Ctrl";
    // What a new wall shows.
    EXPECT_EQ(probe->Ask("text idc32795"), "T-702");
    EXPECT_EQ(probe->Ask("text idc1000") + " x " + probe->Ask("text idc1001"), "3 x 4");
    ASSERT_NO_FATAL_FAILURE(Type("idc32793", "Wall"));
    ASSERT_NO_FATAL_FAILURE(Choose("idc32795", "T-707"));
    ASSERT_NO_FATAL_FAILURE(Type("idc1000", std::to_string(kWallSide)));
    ASSERT_NO_FATAL_FAILURE(Type("idc1001", std::to_string(kWallSide)));
    ASSERT_NO_FATAL_FAILURE(Type("idc1002", "COM3"));
    EXPECT_EQ(probe->Ask("text idc1003"), "9600,N,8,1");
    if (picture) Picture("dialogpicture", "installation_wall_dialog");
    ASSERT_NO_FATAL_FAILURE(ClickButton("默认配置并保存"));
    ASSERT_TRUE(DialogIs("-")) << Boxes();
    EXPECT_EQ(Boxes(), "0");
    ASSERT_TRUE(Shows("grid"));
  }
  // 拼墙配置 opened on the wall shown, saved again with 默认配置并保存; the question asked on the way, if any.
  std::vector<std::string> SaveTheWallsDefaultCablingAgain() {
    ClickAt("button 拼墙配置");
    EXPECT_TRUE(DialogIs("拼墙配置"));
    EXPECT_EQ(probe->Ask("text idc32793"), "Wall") << "the dialog opens on the wall shown";
    ClickAt("button 默认配置并保存");
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe->Ask("dialog") != "拼墙配置"; }));
    std::vector<std::string> asked;
    if (probe->Ask("dialog") != "-") asked = CloseMessageBoxes();
    EXPECT_TRUE(DialogIs("-")) << Boxes();
    return asked;
  }
  // The page's cabling by hand: Shift held while 拼墙配置 opens, 手动配置并保存, and in 编辑设备通道 the first
  // unit's (01 x 01) input of that number given the matrix output.
  void CableFirstUnitByHand(int input, int output) {
    pointer->HoldKey("Shift_L");
    ClickAt("button 拼墙配置");
    ASSERT_TRUE(DialogIs("拼墙配置"));
    pointer->ReleaseKey("Shift_L");
    ASSERT_NO_FATAL_FAILURE(ClickButton("手动配置并保存"));
    ASSERT_TRUE(DialogIs("编辑设备通道")) << Boxes();
    EXPECT_EQ(probe->Ask("celltext deviceList 0 0"), "01 x 01") << "the first unit is the one shown";
    int row = 0;
    while (probe->Ask("celltext inputChannels " + std::to_string(row) + " 1") != std::to_string(input)) {
      ASSERT_NE(probe->Ask("celltext inputChannels " + std::to_string(row) + " 1"), "none") << "no input " << input;
      ++row;
    }
    const std::string cells = "inputChannels " + std::to_string(row) + " ";
    EXPECT_EQ(probe->Ask("celltext " + cells + "4"), kMatrixName) << "the default cabling feeds it";
    ClickAt("cell " + cells + "5");  // 输出通道: the matrix's outputs to choose from
    ASSERT_TRUE(Shows("widget cellComboEditor"));
    ClickAt("widget cellComboEditor");
    ASSERT_TRUE(Shows("popupitem " + std::to_string(output)));
    ClickAt("popupitem " + std::to_string(output));
    ClickAt("cell " + cells + "0");  // ends the edit
    EXPECT_TRUE(zemb_process::WaitUntil([&] {
      return probe->Ask("celltext " + cells + "5") == std::to_string(output);
    })) << probe->Ask("celltext " + cells + "5");
    ASSERT_NO_FATAL_FAILURE(ClickButton("保存并关闭"));
    ASSERT_TRUE(DialogIs("-")) << Boxes();
  }
  // Drags the signal of the group onto the cell.
  void DragOnto(const std::string& signal, int row, int column) {
    ClickAt("tab leftTabs 信号源");
    ClickAt(std::string("treeitem signalGroupTree ") + kGroupName);
    ASSERT_TRUE(Shows("item " + signal));
    const SCREEN_POINT cell = road_probe::Cell(*probe, kWallSide, row, column).Centre();
    ASSERT_TRUE(road_probe::DragItem(*probe, *pointer, signal, cell));
  }

  test_support::TempFolder temp;
  zemb_process::VirtualDisplay display{temp.Path()};
  sim::SerialUnitSimulator units{sim::FixedLengthFrames(6)};
  sim::MatrixTcpSimulator matrix;
  fs::path work;
  std::unique_ptr<road_probe::ProbeLink> probe;
  std::unique_ptr<XTestPointer> pointer;
  pid_t pid_ = -1;  // the script's
};

TEST_F(YourInstallation, ThePagesStepsFromAnEmptyStoreReachTheDevicesAndTheSceneComesBackAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheEmptyStore());
  ASSERT_NO_FATAL_FAILURE(AddSignals());
  ASSERT_NO_FATAL_FAILURE(AddMatrix(true));

  // Shift held while 拼墙配置 opens offers the manual cabling.
  pointer->HoldKey("Shift_L");
  ClickAt("button 拼墙配置");
  ASSERT_TRUE(DialogIs("拼墙配置"));
  pointer->ReleaseKey("Shift_L");
  EXPECT_NE(probe->Ask("button 手动配置并保存"), "none");
  ASSERT_NO_FATAL_FAILURE(ClickButton("取消"));
  ASSERT_TRUE(DialogIs("-"));
  ASSERT_NO_FATAL_FAILURE(MakeWall(true));
  EXPECT_EQ(matrix.Connections(), 0u) << "nothing connects to the matrix until its first switch";
  // The wall saved is cleared on its units: an empty transmission to each, which the record shows.
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return EmptyRecordLines() == kWallSide * kWallSide; })) << UnitRecord();
  EXPECT_TRUE(units.Log().Frames().empty());

  // A drag of the first signal onto the first cell: the matrix command and the unit frame reach the devices,
  // and the debug console and the units' traffic record show them.
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam1", 0, 0));
  ASSERT_TRUE(WaitForWindows(1)) << Errors("first");
  EXPECT_EQ(Boxes(), "0") << "no 通道不足！";
  EXPECT_TRUE(MatrixGot("1V1.")) << matrix.Log().Text();
  EXPECT_TRUE(units.Log().WaitForFrames(1, 120s));
  EXPECT_EQ(FramesReceived(units.Log()), std::vector<std::string>{"D6 11 11 20 03 D6"});
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return Errors("first").find("switch(ok): 31 56 31 2E") != kNotFound; }))
      << Errors("first");
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return UnitRecord().find("d6,11,11,20,03,d6,") != kNotFound; }))
      << UnitRecord();
  EXPECT_EQ(probe->Ask("notice"), "-") << "no device fault";
  std::this_thread::sleep_for(500ms);  // the window's repaint, for the picture only
  Picture("window", "installation_main_window");

  // A scene of the wall as it stands, saved from the scene tree's 添加.
  ClickAt("tab leftTabs 场景");
  ASSERT_TRUE(Shows("treeitem sceneTree 场景"));
  RightClickWith("", "treeitem sceneTree 场景");
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(32782));
  ASSERT_TRUE(DialogIs("编辑场景"));
  EXPECT_EQ(probe->Ask("celltext idc32800 0 3"), "0,0,1920,1080") << "窗口坐标 as the page explains it";
  ASSERT_NO_FATAL_FAILURE(Type("idc32793", kSceneName));
  ASSERT_NO_FATAL_FAILURE(ClickButton("保存"));
  ASSERT_TRUE(DialogIs("-")) << Boxes();
  ASSERT_TRUE(Shows(std::string("treeitem sceneTree ") + kSceneName));

  // The store copied while the program runs, with SQLite's online backup, into a folder of its own.
  const fs::path moved = temp.Path() / "moved";
  fs::create_directory(moved);
  ASSERT_TRUE(zemb_process::RunToEnd({"sqlite3", (work / "Resource.db").string(),
                                      ".backup " + (moved / "Resource.db").string()},
                                     temp.Path() / "backup.txt"))
      << test_support::ReadBytes(temp.Path() / "backup.txt");

  // After a restart on the copy (with the units' traffic record) the wall view is empty, and the start has
  // cleared the wall on its units as the record shows; the scene recalled switches the matrix and places the
  // window.
  ASSERT_TRUE(Stop()) << Errors("first");
  matrix.ClearLog();
  units.ClearLog();
  work = moved;
  test_support::WriteBytes(work / "Config.ini", "[cfg]\nbRecord=1\n");
  ASSERT_TRUE(Start("second")) << Output("second") << Errors("second");
  EXPECT_NE(Output("second").find("Work folder: " + moved.string() + " "), std::string::npos) << Output("second");
  ASSERT_TRUE(Shows("grid"));
  EXPECT_EQ(probe->Windows().size(), 0u);
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return EmptyRecordLines() == kWallSide * kWallSide; })) << UnitRecord();
  ClickAt("tab leftTabs 场景");
  ASSERT_TRUE(Shows(std::string("treeitem sceneTree ") + kSceneName));
  DoubleClickAt(std::string("treeitem sceneTree ") + kSceneName);
  ASSERT_TRUE(WaitForWindows(1)) << Errors("second");
  EXPECT_TRUE(MatrixGot("1V1.")) << matrix.Log().Text();
  EXPECT_TRUE(units.Log().WaitForFrames(1, 120s));
  EXPECT_EQ(FramesReceived(units.Log()), std::vector<std::string>{"D6 11 11 20 03 D6"});
  EXPECT_EQ(probe->Ask("notice"), "-");
  // Recalled again over its own window, the scene takes it over in place: the matrix alone is switched. A drop
  // on row 1, column 2 after it gives that unit (address: column, then row) the next frame on the line.
  DoubleClickAt(std::string("treeitem sceneTree ") + kSceneName);
  EXPECT_TRUE(MatrixGot("1V1.1V1.")) << matrix.Log().Text();
  EXPECT_EQ(probe->Windows().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam2", 0, 1));
  ASSERT_TRUE(WaitForWindows(2)) << Errors("second");
  EXPECT_TRUE(MatrixGot("1V1.1V1.2V2.")) << matrix.Log().Text();
  EXPECT_TRUE(units.Log().WaitForFrames(2, 120s));
  EXPECT_EQ(FramesReceived(units.Log()), (std::vector<std::string>{"D6 11 11 20 03 D6", "D6 21 21 20 03 D6"}));
  ASSERT_TRUE(Stop()) << Errors("second");
}

// The wall made before the matrix, as the page warns: its units are left uncabled without a word, and every
// drop says "通道不足！", also once the matrix is there. 拼墙配置's 默认配置并保存 again cables them (an
// uncabled wall is not asked about), the drop then reaches the devices, and a further save asks before it
// replaces the cabling.
TEST_F(YourInstallation, AWallMadeBeforeTheMatrixIsCabledOnlyByItsDefaultCablingSavedAgain) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheEmptyStore());
  ASSERT_NO_FATAL_FAILURE(AddSignals());
  ASSERT_NO_FATAL_FAILURE(MakeWall(false));
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam1", 0, 0));
  ASSERT_TRUE(WaitForMessageBox());
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{"通道不足！"});
  ASSERT_NO_FATAL_FAILURE(AddMatrix(false));
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam1", 0, 0));
  ASSERT_TRUE(WaitForMessageBox());
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{"通道不足！"});
  EXPECT_EQ(probe->Windows().size(), 0u);
  EXPECT_TRUE(matrix.Log().Frames().empty());
  EXPECT_TRUE(units.Log().Frames().empty());

  EXPECT_EQ(SaveTheWallsDefaultCablingAgain(), std::vector<std::string>{});
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam1", 0, 0));
  ASSERT_TRUE(WaitForWindows(1)) << Errors("first");
  EXPECT_EQ(Boxes(), "0");
  EXPECT_TRUE(MatrixGot("1V1.")) << matrix.Log().Text();
  EXPECT_TRUE(units.Log().WaitForFrames(1, 120s));
  EXPECT_EQ(FramesReceived(units.Log()), std::vector<std::string>{"D6 11 11 20 03 D6"});

  EXPECT_EQ(SaveTheWallsDefaultCablingAgain(),
            std::vector<std::string>{"单元的输入已有连接，默认配置将替换这些连接。是否继续？"});
  ASSERT_TRUE(Stop()) << Errors("first");
}

// A wall cabled by hand (unit 01 x 01 on the matrix's output 8), then 拼墙配置 with another 串 口 号: the new
// port makes the units anew and would take their cabling with the old ones, so each save asks first (默认配置并保存
// that the default replaces it, 手动配置并保存 with Shift held that the new units have none), and 取消 stores
// nothing: the wall keeps its port, and the next drop still goes to output 8.
TEST_F(YourInstallation, APortChangeAsksBeforeTheHandCablingGoesAndCancelKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheEmptyStore());
  ASSERT_NO_FATAL_FAILURE(AddSignals());
  ASSERT_NO_FATAL_FAILURE(AddMatrix(false));
  ASSERT_NO_FATAL_FAILURE(MakeWall(false));
  ASSERT_NO_FATAL_FAILURE(CableFirstUnitByHand(2, 8));
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam1", 0, 0));
  ASSERT_TRUE(WaitForWindows(1)) << Errors("first");
  EXPECT_TRUE(MatrixGot("1V8.")) << matrix.Log().Text();
  EXPECT_TRUE(units.Log().WaitForFrames(1, 120s));

  for (const std::string save : {"默认配置并保存", "手动配置并保存"}) {
    SCOPED_TRACE(save);
    const bool byHand = save == "手动配置并保存";
    if (byHand) pointer->HoldKey("Shift_L");
    ClickAt("button 拼墙配置");
    ASSERT_TRUE(DialogIs("拼墙配置"));
    if (byHand) pointer->ReleaseKey("Shift_L");
    EXPECT_EQ(probe->Ask("text idc1002"), "COM3") << "the wall keeps its port";
    ASSERT_NO_FATAL_FAILURE(Type("idc1002", "COM4"));
    ASSERT_NO_FATAL_FAILURE(ClickButton(save));
    ASSERT_TRUE(WaitForMessageBox()) << "no question";
    const std::string question = byHand ? "单元的输入已有连接。更换串口将删除这些连接，新的单元没有任何连接，需在"
                                          "随后的编辑设备通道中重新连接。是否继续？"
                                        : "单元的输入已有连接，默认配置将替换这些连接。是否继续？";
    EXPECT_NE(Boxes().find(question), kNotFound) << Boxes();
    ASSERT_NO_FATAL_FAILURE(ClickButton("取消"));
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Boxes() == "0"; }));
    ASSERT_TRUE(DialogIs("拼墙配置")) << "取消 leaves the dialog open";
    ASSERT_NO_FATAL_FAILURE(ClickButton("取消"));
    ASSERT_TRUE(DialogIs("-"));
  }

  ClickAt("button 拼墙配置");
  ASSERT_TRUE(DialogIs("拼墙配置"));
  EXPECT_EQ(probe->Ask("text idc1002"), "COM3") << "the wall keeps its port";
  ASSERT_NO_FATAL_FAILURE(ClickButton("取消"));
  ASSERT_TRUE(DialogIs("-"));
  // The second signal dropped on the window re-routes it in place: the matrix alone is switched. A drop on row
  // 2, column 1 (unit 3 of the default cabling) after it gives that unit the next frame on the line.
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam2", 0, 0));
  EXPECT_TRUE(MatrixGot("1V8.2V8.")) << matrix.Log().Text();
  EXPECT_EQ(Boxes(), "0");
  ASSERT_NO_FATAL_FAILURE(DragOnto("Cam1", 1, 0));
  ASSERT_TRUE(WaitForWindows(2)) << Errors("first");
  EXPECT_TRUE(MatrixGot("1V8.2V8.1V3.")) << matrix.Log().Text();
  EXPECT_TRUE(units.Log().WaitForFrames(2, 120s));
  EXPECT_EQ(FramesReceived(units.Log()), (std::vector<std::string>{"D6 11 11 20 03 D6", "D6 12 12 20 03 D6"}));
  ASSERT_TRUE(Stop()) << Errors("first");
}

}  // namespace
