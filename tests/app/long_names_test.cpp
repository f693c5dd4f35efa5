// Stored names of megabytes in the built zemb on a virtual X display: a wall whose serial line is missing and a
// matrix that refuses its connection (so that the status line names both), a signal in the signal list and a
// group in the signal tree, each named with 16 MiB. The window must come up showing each name cut, and the
// store must keep the names whole. A plug-in preloaded into zemb reads what the views show.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "resdb/sqlite_wrapper.h"
#include "road_probe_link.h"
#include "sim/matrix_net_sim.h"
#include "stored_installation.h"
#include "test_support.h"
#include "virtual_display.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A name of 16 MiB that begins with its own word and a character of three bytes.
std::string HugeName(const std::string& word) { return word + "名" + std::string((16u << 20) - word.size() - 3, 'x'); }

class LongNames : public ::testing::Test {
 protected:
  void SetUp() override { work = zemb_process::MakeRunFolders(temp.Path()); }
  void TearDown() override {
    if (pid_ > 0) zemb_process::StopProcess(pid_, 60s);
  }

  // The stored names of the table's rows by OID.
  std::vector<std::string> StoredNames(const std::string& table) {
    CppSQLite3DB db;
    EXPECT_TRUE(db.Open((work / "Resource.db").string()));
    std::vector<std::string> names;
    for (auto q = db.ExecQuery("SELECT NAME FROM " + table + " ORDER BY OID"); q.HasStatement() && !q.Eof(); q.NextRow())
      names.push_back(q.GetStringField(0));
    return names;
  }

  bool Start() {
    std::vector<std::string> settings = display.ProgramSettings();
    settings.insert(settings.end(),
                    {"XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(), "ZEMB_WORK_DIR=" + work.string(),
                     "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
                     "ZEMB_COM239=" + (temp.Path() / "no-such-line").string()});
    const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
    settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
    pid_ = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), temp.Path() / "stderr.txt");
    if (pid_ <= 0 || !probe.Accept(120s)) return false;
    return zemb_process::WaitUntil([&] { return probe.Ask("ready") == "yes"; });
  }

  test_support::TempFolder temp;
  fs::path work;
  zemb_process::VirtualDisplay display{temp.Path()};
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  pid_t pid_ = -1;
};

TEST_F(LongNames, NamesOfMegabytesAreShownCutAndStoredWhole) {
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  sim::MatrixTcpSimulator matrix;
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
  {
    stored_installation::StoredInstallation installation(work);
    installation.AddMatrix("main", "Creator", matrix.ControlString());
    installation.AddUnitWall("hall", 1, 1, stored_installation::SerialUnitLink(239));
    installation.AddSignal("cam");
  }
  const std::string wall = HugeName("wall"), matrixName = HugeName("matrix"), signal = HugeName("signal"),
                    group = HugeName("group");
  {
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    auto rename = db.CompileStatement("UPDATE ZEMB_VWALL SET NAME = ?;");
    rename.Bind(1, wall);
    ASSERT_EQ(rename.ExecDML(), 1);
    auto renameMatrix = db.CompileStatement("UPDATE ZEMB_MATRIX SET NAME = ?;");
    renameMatrix.Bind(1, matrixName);
    ASSERT_EQ(renameMatrix.ExecDML(), 1);
    auto renameSignal = db.CompileStatement("UPDATE ZEMB_SIGNAL SET NAME = ?;");
    renameSignal.Bind(1, signal);
    ASSERT_EQ(renameSignal.ExecDML(), 1);
    auto addGroup = db.CompileStatement(
        "INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES ('ZEMB_GROUP.g', ?, 'ZEMB_SIGNAL', "
        "'ZEMB_SIGNAL.ROOT.ID');");
    addGroup.Bind(1, group);
    ASSERT_EQ(addGroup.ExecDML(), 1);
  }

  ASSERT_TRUE(Start()) << test_support::ReadBytes(temp.Path() / "stderr.txt");
  EXPECT_EQ(probe.Ask("texts signalList"), ShownName(signal) + "|");
  EXPECT_NE(probe.Ask("texts signalGroupTree").find("|" + ShownName(group) + "|"), std::string::npos);
  EXPECT_EQ(probe.Ask("texts matrixList"), ShownName(matrixName) + "|");
  // The status line names the wall whose line is missing and the matrix that refuses, each cut.
  std::string notice;
  EXPECT_TRUE(zemb_process::WaitUntil([&] {
    notice = probe.Ask("notice");
    return notice.find(ShownName(wall) + " (COM239)") != std::string::npos &&
           notice.find(ShownName(matrixName) + " (") != std::string::npos;
  })) << notice.substr(0, 2000);
  EXPECT_LT(notice.size(), 4000u);
  EXPECT_EQ(probe.Ask("window long_names"), "saved");
  zemb_process::StopProcess(pid_, 60s);
  pid_ = -1;
  EXPECT_LT(test_support::ReadBytes(temp.Path() / "stderr.txt").size(), 16000u) << "standard error names them cut too";

  const std::vector<std::string> walls = StoredNames("ZEMB_VWALL"), signals = StoredNames("ZEMB_SIGNAL");
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_TRUE(walls[0] == wall);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_TRUE(signals[0] == signal);
  EXPECT_TRUE(StoredNames("ZEMB_MATRIX").at(0) == matrixName);
}

}  // namespace
