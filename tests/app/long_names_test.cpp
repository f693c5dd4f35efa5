// Stored names of megabytes in the built zemb on a virtual X display: a wall and a matrix whose serial lines are
// missing (so that the status line names both), a signal in the signal list and a
// group in the signal tree, each named with 16 MiB, and the matrix's model too. The window must come up
// showing each name cut, the debug log on the console must name them cut, and the store must keep the names
// whole. A plug-in preloaded into zemb reads what the views show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "resdb/sqlite_wrapper.h"
#include "road_probe_link.h"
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

  // The stored texts of the column of the table's rows by OID.
  std::vector<std::string> StoredNames(const std::string& table, const std::string& column = "NAME") {
    CppSQLite3DB db;
    EXPECT_TRUE(db.Open((work / "Resource.db").string()));
    std::vector<std::string> names;
    for (auto q = db.ExecQuery("SELECT " + column + " FROM " + table + " ORDER BY OID"); q.HasStatement() && !q.Eof();
         q.NextRow())
      names.push_back(q.GetStringField(0));
    return names;
  }

  // The installation of the test with the wall, the matrix, the signal and a group of signals named with
  // 16 MiB each; with longModel the matrix's model too (its switch script stored under that name); with
  // debugConsole the debug log on the console.
  void StoreLongNames(const std::string& matrixLink, bool longModel, bool debugConsole = false) {
    {
      stored_installation::StoredInstallation installation(work);
      installation.AddMatrix("main", "Creator", matrixLink);
      installation.AddUnitWall("hall", 1, 1, stored_installation::SerialUnitLink(239));
      installation.AddSignal("cam");
      if (debugConsole) installation.WriteOptions({{"DEBUG", "DEBUG_CONSOLE"}});
    }
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    const auto run = [&](const std::string& sql, const std::string& value) {
      auto statement = db.CompileStatement(sql);
      statement.Bind(1, value);
      return statement.ExecDML();
    };
    ASSERT_EQ(run("UPDATE ZEMB_VWALL SET NAME = ?;", wall), 1);
    ASSERT_EQ(run("UPDATE ZEMB_MATRIX SET NAME = ?;", matrixName), 1);
    ASSERT_EQ(run("UPDATE ZEMB_SIGNAL SET NAME = ?;", signal), 1);
    ASSERT_EQ(run("INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES ('ZEMB_GROUP.g', ?, 'ZEMB_SIGNAL', "
                  "'ZEMB_SIGNAL.ROOT.ID');",
                  group),
              1);
    if (!longModel) return;
    ASSERT_EQ(run("UPDATE ZEMB_MATRIX SET MODEL = ?;", model), 1);
    ASSERT_EQ(run("INSERT INTO MATRIX_SCRIPT (MODEL, SCRIPT) SELECT ?, SCRIPT FROM MATRIX_SCRIPT WHERE MODEL = 'Creator';",
                  model),
              1);
  }

  // The names are as they were stored.
  void ExpectStoredWhole(bool longModel) {
    const std::vector<std::string> walls = StoredNames("ZEMB_VWALL"), signals = StoredNames("ZEMB_SIGNAL");
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_TRUE(walls[0] == wall);
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_TRUE(signals[0] == signal);
    EXPECT_TRUE(StoredNames("ZEMB_MATRIX").at(0) == matrixName);
    EXPECT_TRUE(StoredNames("ZEMB_GROUP WHERE OID = 'ZEMB_GROUP.g'").at(0) == group);
    EXPECT_TRUE(StoredNames("ZEMB_MATRIX", "MODEL").at(0) == (longModel ? model : "Creator"));
  }

  const std::string wall = HugeName("wall"), matrixName = HugeName("matrix"), signal = HugeName("signal"),
                    group = HugeName("group"), model = HugeName("model");

  bool Start() {
    std::vector<std::string> settings = display.ProgramSettings();
    settings.insert(settings.end(),
                    {"XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(), "ZEMB_WORK_DIR=" + work.string(),
                     "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
                     "ZEMB_COM239=" + (temp.Path() / "no-such-line").string(),
                     "ZEMB_COM" + std::to_string(kMatrixCom) + "=" + (temp.Path() / "no-such-line").string()});
    const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
    settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
    pid_ = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), temp.Path() / "stderr.txt");
    if (pid_ <= 0 || !probe.Accept(120s)) return false;
    return zemb_process::WaitUntil([&] { return probe.Ask("ready") == "yes"; });
  }

  // The matrix's serial line: a missing one is told as the matrix is attached at start (a TCP matrix is tried
  // only when first switched).
  static constexpr int kMatrixCom = 238;
  static std::string MatrixLink() { return "Kelto://0.0.0.0/COM=" + std::to_string(kMatrixCom) + "&setting=9600"; }
  // The status line once it names the wall and the matrix whose lines are missing, each cut.
  std::string AwaitNoticeOfWallAndMatrix() {
    std::string notice;
    EXPECT_TRUE(zemb_process::WaitUntil([&] {
      notice = probe.Ask("notice");
      return notice.find(ShownName(wall) + " (COM239)") != std::string::npos &&
             notice.find(ShownName(matrixName) + " (") != std::string::npos;
    })) << notice.substr(0, 2000);
    return notice;
  }

  test_support::TempFolder temp;
  fs::path work;
  zemb_process::VirtualDisplay display{temp.Path()};
  road_probe::ProbeLink probe{temp.Path() / "probe"};
  pid_t pid_ = -1;
};

TEST_F(LongNames, NamesOfMegabytesAreShownCutAndStoredWhole) {
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  ASSERT_NO_FATAL_FAILURE(StoreLongNames(MatrixLink(), false));

  ASSERT_TRUE(Start()) << test_support::ReadBytes(temp.Path() / "stderr.txt");
  EXPECT_EQ(probe.Ask("texts signalList"), ShownName(signal) + "|");
  EXPECT_NE(probe.Ask("texts signalGroupTree").find("|" + ShownName(group) + "|"), std::string::npos);
  EXPECT_EQ(probe.Ask("texts matrixList"), ShownName(matrixName) + "|");
  const std::string notice = AwaitNoticeOfWallAndMatrix();
  EXPECT_LT(notice.size(), 4000u);
  EXPECT_EQ(probe.Ask("window long_names"), "saved");
  zemb_process::StopProcess(pid_, 60s);
  pid_ = -1;
  EXPECT_LT(test_support::ReadBytes(temp.Path() / "stderr.txt").size(), 16000u) << "standard error names them cut too";
  ExpectStoredWhole(false);
}

// With the debug log on the console and a matrix model of 16 MiB as well (its script stored under it): the
// window comes up, every line of standard error is short, the views and the status line show the names cut,
// and the store keeps them whole.
TEST_F(LongNames, TheDebugLogOnTheConsoleNamesThemCutAndAModelOfMegabytesIsKeptWhole) {
  ASSERT_FALSE(display.Display().empty()) << display.Log();
  ASSERT_NO_FATAL_FAILURE(StoreLongNames(MatrixLink(), true, true));

  ASSERT_TRUE(Start()) << test_support::ReadBytes(temp.Path() / "stderr.txt").substr(0, 4000);
  EXPECT_EQ(probe.Ask("texts matrixList"), ShownName(matrixName) + "|");
  AwaitNoticeOfWallAndMatrix();
  zemb_process::StopProcess(pid_, 60s);
  pid_ = -1;
  const std::string told = test_support::ReadBytes(temp.Path() / "stderr.txt");
  EXPECT_NE(told.find("\nwall name=" + ShownName(wall) + " init"), std::string::npos) << told.substr(0, 4000);
  std::size_t longest = 0;
  for (std::size_t start = 0; start < told.size();) {
    const std::size_t end = std::min(told.find('\n', start), told.size());
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  EXPECT_LT(longest, 1024u) << "the longest line of standard error";
  ExpectStoredWhole(true);
}

}  // namespace
