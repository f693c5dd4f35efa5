// The built zemb on a virtual X display (Xvfb), as the operator's desktop runs it: every dialog of the
// operator interface opens from its tool-bar button, menu command, context menu or dialog button and closes
// again, and Qt reports no warning or error on the way. The X display, unlike the offscreen platform,
// runs the platform plug-in operators use (xcb): real windows mapped on a screen, modal windows and popup
// menus as the window system has them, its input path and its warnings; the pictures are taken from the
// screen.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/channel_counts.h"
#include "core/device_records.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "server/resource_mgr.h"
#include "server/startup_config.h"
#include "test_support.h"
#include "virtual_display.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using zemb_process::VirtualDisplay;

// The walk, in the steps of the walker preloaded into zemb (tests/app/probe/dialog_walker.cpp). Each
// "opens" names the class of the dialog that must open; the comment before a block names its opener.
constexpr const char* kDialogWalk = R"(
# The about box (menu "&关于").
menu 57664
opens QDialog
close
# The administrator (tool bar and menu "管理员"): opened and closed, then the administrator logs in, which
# enables the six adjustment buttons.
tool 32987
opens CZEMBAdminLoginDlg
close
menu 32998
opens CZEMBAdminLoginDlg
type idc32993 583920
press idc32994
# The unit dialogs of the tool bar.
tool 32981
opens CZEMBParamAdjustDlg
close
tool 32982
opens CZEMBFunctionCtrlDlg
close
tool 32983
opens CZEMBColorReviseDlg
close
tool 32984
opens CZEMBEdgeBlendingDlg
close
tool 32985
opens CZEMBVirtualKeyDlg
close
tool 32986
opens CZEMBSpecialJointDlg
close
tool 32990
opens CZEMBAddrSettingDlg
close
tool 32994
opens CZEMBSubtitleDlg
close
# The wall configuration: tool bar, menu and Ctrl+N.
tool 32992
opens CZEMBWallConfigDlg
close
menu 57600
opens CZEMBWallConfigDlg
close
key Ctrl+N
opens CZEMBWallConfigDlg
close
# The matrix switch scripts (menu).
menu 32991
opens CZEMBMatrixScriptDlg
close
# The interface settings (menu), and its logo file chooser.
menu 33006
opens CZEMBInterfaceDlg
press idc34011
opens QFileDialog
close
close
# Signals: add and modify from the signal list's menu, a group from the list's and from the tree's menu.
context signalList -
choose 32782
opens CZEMBSignalDlg
close
select signalList 摄像机1
context signalList 摄像机1
choose 32783
opens CZEMBSignalDlg
close
context signalList -
choose 32788
opens CZEMBGroupDlg
close
context signalGroupTree 信号源
choose 32788
opens CZEMBGroupDlg
close
# The matrix: modify from the matrix list's menu, then its channels.
select matrixList 主矩阵
context matrixList 主矩阵
choose 32783
opens CZEMBDeviceBaseDlg
press idc1009
opens CZEMBChannelDlg
close
close
# Scenes: add and modify from the scene tree's menu, and a group.
tab leftTabs 场景
context sceneTree 场景
choose 32782
opens CZEMBModeDlg
close
context sceneTree 早间新闻
choose 32783
opens CZEMBModeDlg
close
context sceneTree 场景
choose 32788
opens CZEMBGroupDlg
close
# Schemes: a new one picks its scenes in the resource picker; a stored one changes its delay; a double
# click runs one.
tab bottomTabs 轮询
context schemeTree 轮询
choose 32782
opens CZEMBPlanDlg
press idc1000
opens CZEMBDlgContanier
close
close
context schemeTree 巡检
choose 32783
opens CZEMBPlanDlg
dclick idc32800 等待延时
opens CZEMBSetDelayDlg
close
close
dclick schemeTree 巡检
opens CZEMBPlanDlg
close
end
)";

// The classes the walk names, in order.
std::vector<std::string> WalkedClasses() {
  std::vector<std::string> classes;
  std::istringstream lines(kDialogWalk);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("opens ", 0) == 0) classes.push_back(line.substr(6));
  }
  return classes;
}

// The dialog classes of the operator interface's sources: every class made from QDialog or from another of
// them, except those only made into others.
std::set<std::string> DialogClassesInSources() {
  const std::regex declaration(R"(class\s+(\w+)\s*:\s*public\s+(\w+))");
  std::map<std::string, std::string> bases;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZEMB_SOURCE_DIR) / "gui")) {
    if (entry.path().extension() != ".h" && entry.path().extension() != ".cpp") continue;
    const std::string text = test_support::ReadBytes(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
      bases[(*it)[1]] = (*it)[2];
    }
  }
  std::set<std::string> dialogs, madeInto;
  for (const auto& [name, base] : bases) {
    std::string ancestor = base;
    while (ancestor != "QDialog" && bases.count(ancestor)) ancestor = bases[ancestor];
    if (ancestor != "QDialog") continue;
    dialogs.insert(name);
    if (base != "QDialog") madeInto.insert(base);
  }
  for (const std::string& base : madeInto) dialogs.erase(base);
  return dialogs;
}

// A loopback port that takes connections and is never read: the matrix's link goes nowhere else.
class IdleListener {
 public:
  IdleListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback port";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~IdleListener() {
    if (fd_ >= 0) close(fd_);
  }
  IdleListener(const IdleListener&) = delete;
  IdleListener& operator=(const IdleListener&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class ZembDialogWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    work = temp.Path() / "work";
    data = temp.Path() / "data";
    runtime = temp.Path() / "runtime";
    fs::create_directories(work);
    fs::create_directories(data);
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ASSERT_EQ(resdb::CreateResourceDatabase(work / "Resource.db", kDefaultAdminPassword).outcome,
              resdb::SchemaCreation::kCreated);
    // Nothing reaches a device.
    test_support::WriteBytes(work / "SERVERCONFIG.xml",
                             "<?xml version=\"1.0\"?>\n<serverconfig><config><item oid=\"@Develop-Offline-Debug\" "
                             "value=\"true\"/></config></serverconfig>\n");
  }

  template <typename Record>
  std::shared_ptr<Record> Make(std::int32_t type, const std::string& oid, const std::string& name) {
    auto record = std::make_shared<Record>();
    record->type = type;
    record->oid = oid;
    record->name = name;
    return record;
  }

  // An installation with one record of each kind the dialogs edit.
  void StoreInstallation(int matrixPort) {
    const std::string file = (work / "Resource.db").string();
    const auto provider = CResDB::CreateBuiltIn(&file);
    ASSERT_TRUE(provider);
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
    const auto store = [&](const std::string& group, const LORQ_RESOURCE_PTR& record) {
      RESULT_PAIR result;
      table.ResDBAddRes(db, kLocalAdminOid, group, record, result);
      EXPECT_FALSE(result.Failed()) << record->oid;
    };
    auto wall = Make<WALL_RESOURCE>(restype::kWall, "ZEMB_VWALL.hall", "大厅");
    wall->row = wall->column = 2;
    wall->unitwidth = 1920;
    wall->unitheight = 1080;
    wall->wallwidth = 2 * 1920;
    wall->wallheight = 2 * 1080;
    for (int i = 0; i < 4; ++i) {
      auto unit = Make<CUBE_RESOURCE>(restype::kUnit, "ZEMB_UNIT.u" + std::to_string(i), "u" + std::to_string(i));
      unit->model = "LCD";
      unit->row = unit->column = 1;
      unit->unitwidth = 1920;
      unit->unitheight = 1080;
      store("ZEMB_UNIT.ROOT.ID", unit);
      wall->lsp.push_back({unit->oid, GRID_POINT{i % 2, i / 2}});
    }
    store("ZEMB_VWALL.ROOT.ID", wall);
    auto signal = Make<SIGNAL_RESOURCE>(restype::kSignal, "ZEMB_SIGNAL.cam", "摄像机1");
    signal->output = sigtype::kHdmi;
    store("ZEMB_SIGNAL.ROOT.ID", signal);
    RESULT_PAIR modelResult;
    table.ResDBSetXmlUi(db, restype::kMatrix, "MX-4", "<ui/>", modelResult);
    EXPECT_FALSE(modelResult.Failed());
    auto matrix = Make<MATRIX_RESOURCE>(restype::kMatrix, "ZEMB_MATRIX.main", "主矩阵");
    matrix->model = "MX-4";
    matrix->output = sigtype::kHdmi;
    SetInputChannelCount(matrix->inport, 4, sigtype::kHdmi);
    SetOutputChannelCount(matrix->outport, 4, sigtype::kHdmi);
    matrix->ctrlstring = "TCP://127.0.0.1:" + std::to_string(matrixPort);
    store("ZEMB_MATRIX.ROOT.ID", matrix);
    store("ZEMB_SCENE.ROOT.ID", Make<MODE_RESOURCE>(restype::kScene, "ZEMB_SCENE.news", "早间新闻"));
    auto plan = Make<PLAN_RESOURCE>(restype::kScheme, "ZEMB_SCHEME.round", "巡检");
    plan->wallid = wall->oid;
    plan->sequence = {{planaction::kApplyMode, 0, "ZEMB_SCENE.news"}, {planaction::kDelay, 5000, ""}};
    store("ZEMB_SCHEME.ROOT.ID", plan);
    table.ResDBCloseConnection(db);
  }

  test_support::TempFolder temp;
  fs::path work, data, runtime;
};

TEST_F(ZembDialogWalk, EveryDialogOpensFromItsCommandAndClosesWithoutAWarning) {
  // Every dialog class of the interface is walked (the about box is a plain QDialog, the logo chooser the
  // toolkit's file dialog).
  const std::vector<std::string> walked = WalkedClasses();
  for (const std::string& dialog : DialogClassesInSources()) {
    EXPECT_NE(std::find(walked.begin(), walked.end(), dialog), walked.end()) << dialog << " is not walked";
  }

  IdleListener matrixLink;
  StoreInstallation(matrixLink.Port());
  VirtualDisplay display(temp.Path());
  ASSERT_FALSE(display.Display().empty()) << "the virtual display (Xvfb) did not start; scripts/install-deps.sh "
                                             "installs it\n"
                                          << display.Log();
  test_support::WriteBytes(temp.Path() / "walk.txt", kDialogWalk);
  const fs::path pictures = fs::path(ZEMB_TEST_PICTURES);
  fs::create_directories(pictures);
  const fs::path reportFile = temp.Path() / "report.txt", errFile = temp.Path() / "stderr.txt";
  std::vector<std::string> settings = display.ProgramSettings();
  settings.insert(
      settings.end(),
      {"XDG_RUNTIME_DIR=" + runtime.string(), "ZEMB_WORK_DIR=" + work.string(), "ZEMB_DATA_DIR=" + data.string(),
       std::string("LD_PRELOAD=") + ZEMB_DIALOG_WALKER, "ZEMB_WALK_SCRIPT=" + (temp.Path() / "walk.txt").string(),
       "ZEMB_WALK_REPORT=" + reportFile.string(), "ZEMB_WALK_PICTURES=" + pictures.string(),
       // The X keyboard library copies names that are not zero-terminated with strndup, soundly; the strict
       // string check of a sanitized zemb would take that for an overflow.
       zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"});
  const pid_t pid = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), errFile);
  ASSERT_GT(pid, 0);
  int status = 0;
  const bool ended = zemb_process::AwaitEnd(pid, status, std::chrono::seconds(600));
  const std::string report = test_support::ReadBytes(reportFile);
  const std::string err = test_support::ReadBytes(errFile);
  ASSERT_TRUE(ended) << "the walk did not end\n" << report << err;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << report << err;

  std::vector<std::string> opened, warnings;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("opened: ", 0) == 0) opened.push_back(line.substr(8, line.find(' ', 8) - 8));
    if (line.rfind("qt-warning: ", 0) == 0 || line.rfind("failed: ", 0) == 0) warnings.push_back(line);
  }
  EXPECT_EQ(opened, walked) << report;
  EXPECT_TRUE(warnings.empty()) << report << err;
  EXPECT_NE(report.find("\ndone\n"), std::string::npos) << report << err;
}

// SIGTERM and SIGINT end the program through its normal shut-down whatever the operator has open: the
// dialogs and menus are ended as their Cancel ends them (a running plan is stopped), the window closes and
// the process ends with 0, at once.
class ZembTerminationWalk : public ZembDialogWalk {
 protected:
  // A plan that logs each cycle: its first scene is not stored.
  void StoreLoggingPlan() {
    const std::string file = (work / "Resource.db").string();
    const auto provider = CResDB::CreateBuiltIn(&file);
    ASSERT_TRUE(provider);
    auto plan = Make<PLAN_RESOURCE>(restype::kScheme, "ZEMB_SCHEME.loop", "轮播");
    plan->wallid = "ZEMB_VWALL.hall";
    plan->sequence = {{planaction::kApplyMode, 0, "ZEMB_SCENE.gone"}, {planaction::kApplyMode, 0, "ZEMB_SCENE.news"},
                      {planaction::kDelay, 50, ""}};
    RESULT_PAIR result;
    provider->Table().ResDBAddRes(nullptr, kLocalAdminOid, "ZEMB_SCHEME.ROOT.ID", plan, result);
    ASSERT_FALSE(result.Failed());
    // The plan's log goes to standard error.
    test_support::WriteBytes(work / "SERVERCONFIG.xml",
                             "<?xml version=\"1.0\"?>\n<serverconfig><config><item oid=\"@Develop-Offline-Debug\" "
                             "value=\"true\"/><item oid=\"DEBUG\" value=\"DEBUG_CONSOLE\"/></config></serverconfig>\n");
  }
};

struct TERMINATION_CASE {
  const char* name;
  const char* walk;     // ends with the dialog or menu up
  const char* upWhen;   // the report line that says it is up
  const char* errWhen;  // and what standard error then holds ("" for nothing)
  int signal;
};

TEST_F(ZembTerminationWalk, TerminationSignalsEndOpenDialogsAndMenusAndTheProgram) {
  IdleListener matrixLink;
  StoreInstallation(matrixLink.Port());
  StoreLoggingPlan();
  VirtualDisplay display(temp.Path());
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  const TERMINATION_CASE cases[] = {
      {"a running plan", "tab bottomTabs 轮询\ndclick schemeTree 轮播\nopens CZEMBPlanDlg\npress idc1\n", "step: press idc1",
       "ZEMB_SCENE.gone is not stored", SIGTERM},
      {"the wall configuration", "tool 32992\nopens CZEMBWallConfigDlg\n", "opened: CZEMBWallConfigDlg", "", SIGINT},
      {"a file chooser over a dialog", "menu 33006\nopens CZEMBInterfaceDlg\npress idc34011\nopens QFileDialog\n",
       "opened: QFileDialog", "", SIGTERM},
      {"a context menu", "context signalList -\n", "step: context signalList -", "", SIGINT},
  };
  for (const TERMINATION_CASE& test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path script = temp.Path() / "walk.txt", reportFile = temp.Path() / "report.txt",
                   errFile = temp.Path() / "stderr.txt";
    test_support::WriteBytes(script, test.walk);
    std::vector<std::string> settings = display.ProgramSettings();
    settings.insert(settings.end(), {"XDG_RUNTIME_DIR=" + runtime.string(), "ZEMB_WORK_DIR=" + work.string(),
                                     "ZEMB_DATA_DIR=" + data.string(), std::string("LD_PRELOAD=") + ZEMB_DIALOG_WALKER,
                                     "ZEMB_WALK_SCRIPT=" + script.string(), "ZEMB_WALK_REPORT=" + reportFile.string(),
                                     zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"});
    const pid_t pid = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), errFile);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    const bool up = zemb_process::WaitUntil([&] {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      return ended || (test_support::ReadBytes(reportFile).find(test.upWhen) != std::string::npos &&
                       test_support::ReadBytes(errFile).find(test.errWhen) != std::string::npos);
    });
    if (up && !ended) {
      // The dialog's own loop is running: what it holds up is what the signal must end.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(pid, test.signal);
      // It ends at once (well under a second); the bound only keeps a program that does not end from
      // holding the suite, and leaves a busy machine all the time it needs.
      ended = zemb_process::AwaitEnd(pid, status, std::chrono::seconds(60));
    } else if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    const std::string report = test_support::ReadBytes(reportFile), err = test_support::ReadBytes(errFile);
    EXPECT_TRUE(up) << report << err;
    EXPECT_TRUE(ended) << "still running a minute after the signal\n" << report << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << report << err;
    EXPECT_EQ(report.find("failed: "), std::string::npos) << report;
  }
}

}  // namespace
