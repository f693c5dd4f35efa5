// Starts the built zemb on the offscreen platform with its own work and data folders.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main_road_installation.h"
#include "platform/user_name.h"
#include "resdb/schema.h"
#include "resdb/sqlite_wrapper.h"
#include "server/host_interface.h"
#include "sim/hestra_service_sim.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_port_holder.h"
#include "sim/serial_unit_sim.h"
#include "stored_installation.h"
#include "test_support.h"
#include "timed_end.h"
#include "zemb_process.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;

struct ZembRun {
  int status = -1;  // as waitpid reports it
  std::string err;  // what zemb wrote to standard error
};

class ZembExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = root / "work";
    data = root / "data";
    fs::create_directories(work);
    fs::create_directories(data);
  }

  // Starts zemb with its own folders; the pid, or -1. Its standard error goes to the file errFile names.
  pid_t Spawn(const std::vector<std::string>& extraEnv, fs::path& errFile) {
    errFile = root / ("stderr-" + std::to_string(++runs));
    return zemb_process::SpawnZemb(work, data, extraEnv, errFile);
  }

  // Starts zemb, waits until its window is up (its start is over) and, when told is given, until its
  // standard error so far satisfies told; sends it signal and waits for its end.
  ZembRun StartAndSignal(int sig, const std::vector<std::string>& extraEnv = {},
                         const std::function<bool(const std::string& err)>& told = {}) {
    ZembRun run;
    fs::path errFile;
    const pid_t pid = Spawn(extraEnv, errFile);
    if (pid < 0) return run;
    bool ended = false;
    const bool up = WaitUntil([&] {
      ended = waitpid(pid, &run.status, WNOHANG) == pid;
      return ended || (zemb_process::WindowShown(errFile) && (!told || told(ReadBytes(errFile))));
    });
    if (ended) {
      run.err = ReadBytes(errFile);
      ADD_FAILURE() << "zemb ended before it could be signalled\n" << run.err;
      return run;
    }
    if (!up && told) ADD_FAILURE() << "zemb did not tell what was awaited\n" << ReadBytes(errFile);
    kill(pid, sig);
    if (!zemb_process::AwaitEnd(pid, run.status)) ADD_FAILURE() << "zemb did not end";
    run.err = ReadBytes(errFile);
    return run;
  }

  // Whether the process holds file open.
  static bool HasOpen(pid_t pid, const fs::path& file) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == file) return true;
    }
    return false;
  }

  static bool CatchesTerminationSignals(pid_t pid) { return zemb_process::CatchesTerminationSignals(pid); }
  template <typename Cond>
  static bool WaitUntil(Cond cond, std::chrono::seconds bound = std::chrono::seconds(120)) {
    return zemb_process::WaitUntil(cond, bound);
  }

  test_support::TempFolder temp;
  const fs::path root = temp.Path();
  fs::path work, data;
  int runs = 0;
};

TEST_F(ZembExecutableTest, FirstStartCreatesItsFilesAndTheSecondLeavesThem) {
  const ZembRun first = StartAndSignal(SIGTERM);
  ASSERT_TRUE(WIFEXITED(first.status)) << first.err;
  EXPECT_EQ(WEXITSTATUS(first.status), 0) << "a normal close is not a failure";
  EXPECT_TRUE(fs::is_directory(data / "ZEMB"));
  ASSERT_TRUE(fs::is_regular_file(work / "Resource.db")) << first.err;
  // Start-up reads the options and writes none of them.
  EXPECT_FALSE(fs::exists(work / "SERVERCONFIG.xml"));
  {
    // The store is opened (and its root groups seeded) at every start; a row of our own shows whether the
    // second start kept it or made it anew.
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    ASSERT_EQ(db.ExecDML("insert into CUSTOM_PIXELDATA (OID, DATA) values ('marker', 'kept')"), 0);
  }

  const ZembRun second = StartAndSignal(SIGINT);
  ASSERT_TRUE(WIFEXITED(second.status)) << second.err;
  EXPECT_EQ(WEXITSTATUS(second.status), 0);
  {
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    CppSQLite3Query marker = db.ExecQuery("select DATA from CUSTOM_PIXELDATA where OID = 'marker'");
    ASSERT_TRUE(marker.HasStatement());
    ASSERT_FALSE(marker.Eof());
    EXPECT_EQ(marker.GetStringField(0), "kept");
  }
  EXPECT_FALSE(fs::exists(work / "SERVERCONFIG.xml"));
  EXPECT_FALSE(fs::exists(work / "dmp"));
}

TEST_F(ZembExecutableTest, DebugOptionSendsTheStartReportToStandardErrorOrNowhere) {
  // A clear password in Config.INI: it must not show anywhere.
  fs::create_directories(data / "ZEMB");
  std::ofstream(data / "ZEMB" / "Config.INI") << "[ADMIN]\nLoginPwd=Clear-Secret-1\n";
  for (const char* value : {"DEBUG_CONSOLE", "DEBUG_NONE"}) {
    SCOPED_TRACE(value);
    std::ofstream(work / "SERVERCONFIG.xml")
        << "<?xml version=\"1.0\"?>\n<serverconfig><config><item oid=\"DEBUG\" value=\"" << value
        << "\"/></config></serverconfig>\n";
    // What the making of a store left when an earlier start was killed: its removal is the start's first
    // report, which the log gets too when it is on.
    const pid_t writer = ::fork();
    if (writer == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    const fs::path left = work / ("Resource.db.creating-" + std::to_string(writer));
    test_support::WriteBytes(left, "x");
    const ZembRun run = StartAndSignal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    EXPECT_FALSE(fs::exists(left));
    const bool console = std::string(value) == "DEBUG_CONSOLE";
    const std::string removed = "removed " + left.string() + ", left by a write that was cut off";
    for (const std::string& line : {removed, std::string("\nCDeviceControllerMgr init elapsed time="),
                                    std::string("\nCMultiWall init elapsed time="),
                                    std::string("\nCLORQReqDispatcher init elapsed time="),
                                    std::string("\nserver init elapsed time="),
                                    std::string("\npress q or Q to exit...")}) {
      EXPECT_EQ(run.err.find(line) != std::string::npos, console) << line << "\n" << run.err;
    }
    EXPECT_EQ(run.err.find("Clear-Secret-1"), std::string::npos);
    EXPECT_EQ(run.err.find("583920"), std::string::npos);
  }
  EXPECT_EQ(ReadBytes(data / "ZEMB" / "Config.INI").find("Clear-Secret-1"), std::string::npos);
}

// SIGTERM or SIGINT at any moment of the start ends the program through its normal shut-down, with exit code
// 0 and within the stop's bound: 100 ms after exec (wherever the start is by then: on a fast machine it may be
// over), and, its window never shown, while another program holds the store (opening it would wait up to a
// minute for it) and while a wall's controller service is asked for a registration it never answers (which
// would wait 3 s).
TEST_F(ZembExecutableTest, TerminationDuringTheStartEndsItNormallyWithinTheStopsBound) {
  enum class MOMENT { kEarly, kStoreHeld, kRegistering };
  const struct {
    const char* name;
    MOMENT moment;
    int signal;
  } cases[] = {
      {"100 ms after exec", MOMENT::kEarly, SIGTERM},
      {"100 ms after exec, SIGINT", MOMENT::kEarly, SIGINT},
      {"while another program holds the store", MOMENT::kStoreHeld, SIGTERM},
      {"while the controller service is asked to register a wall", MOMENT::kRegistering, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    work = root / ("work-" + std::to_string(runs));
    data = root / ("data-" + std::to_string(runs));
    fs::create_directories(work);
    fs::create_directories(data);
    const fs::path store = work / "Resource.db";
    CppSQLite3DB holder;
    sim::HestraServiceSimulator service;
    if (c.moment == MOMENT::kStoreHeld) {
      ASSERT_EQ(resdb::CreateResourceDatabase(store, "583920").outcome, resdb::SchemaCreation::kCreated);
      ASSERT_TRUE(holder.Open(store.string()));
      ASSERT_EQ(holder.ExecDML("BEGIN EXCLUSIVE;"), 0);
    } else if (c.moment == MOMENT::kRegistering) {
      service.SetAnswer(sim::HestraServiceSimulator::ANSWER::kSilent);
      stored_installation::StoredInstallation installation(work);
      installation.AddUnitWall("far", 1, 2, stored_installation::ServiceUnitLink(7));
      installation.WriteOptions({{"HESTRA", service.ServiceAddress()}});
    }
    fs::path errFile;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = Spawn({}, errFile);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    const auto endedNow = [&] { return ended = ended || waitpid(pid, &status, WNOHANG) == pid; };
    switch (c.moment) {
      case MOMENT::kEarly:
        std::this_thread::sleep_for(started + std::chrono::milliseconds(100) - std::chrono::steady_clock::now());
        // A machine so busy that the program has not reached its main yet gets the signal once it has.
        WaitUntil([&] { return endedNow() || CatchesTerminationSignals(pid); });
        break;
      case MOMENT::kStoreHeld:
        WaitUntil([&] { return endedNow() || HasOpen(pid, store); });
        break;
      case MOMENT::kRegistering:
        WaitUntil([&] { return endedNow() || service.Log().Frames().size() == 1; });
        break;
    }
    ASSERT_FALSE(endedNow()) << "zemb ended before the moment came\n" << ReadBytes(errFile);
    // Within the bound, or not judged when the busy machine held it up too long to tell (timed_end.h).
    const timed_end::TIMED_END end = timed_end::SignalAndTimeEnd(pid, c.signal, std::chrono::seconds(90));
    if (!end.ended) ADD_FAILURE() << "zemb did not end";
    const std::string err = ReadBytes(errFile);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << "status " << end.status << "\n" << err;
    timed_end::ExpectWithinBound(end, err);
    if (c.moment != MOMENT::kEarly) {
      EXPECT_FALSE(zemb_process::WindowShown(errFile)) << "the signal came after the start";
    }
    EXPECT_FALSE(fs::exists(work / "dmp")) << err;
    if (c.moment == MOMENT::kStoreHeld) {
      // The store is as the other program holds it: it commits, and the next start opens it.
      EXPECT_EQ(holder.ExecDML("COMMIT;"), 0);
    }
  }
}

// SIGTERM or SIGINT that comes while the shared libraries initialise, before main (a plug-in preloaded into
// zemb raises it from its initialiser), ends the program with exit code 0 before the start's first step: not
// by the signal, and without making its store, showing its window or opening the display (which, missing,
// would end it with exit code 1).
TEST_F(ZembExecutableTest, TerminationBeforeMainEndsItNormallyBeforeTheStart) {
  const struct {
    const char* name;
    int signal;
    bool display;
  } cases[] = {
      {"SIGTERM", SIGTERM, true},
      {"SIGINT", SIGINT, true},
      {"SIGTERM without a display", SIGTERM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root / ("early-" + std::to_string(runs));
    work = folder / "work";
    data = folder / "data";
    fs::create_directories(work);
    fs::create_directories(data);
    const std::string preload = std::string("LD_PRELOAD=") + ZEMB_EARLY_STOP;
    const std::string early = "ZEMB_EARLY_SIGNAL=" + std::to_string(c.signal);
    fs::path errFile;
    pid_t pid = -1;
    if (c.display) {
      pid = Spawn({preload, early}, errFile);
    } else {
      errFile = folder / "stderr";
      const std::vector<std::string> env = zemb_process::EnvironmentWithout(
          zemb_process::EnvironmentWith({"ZEMB_WORK_DIR=" + work.string(), "ZEMB_DATA_DIR=" + data.string(), preload,
                                         early, zemb_process::AsanOptionsForPreloading()}),
          {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"});
      pid = zemb_process::Spawn({ZEMB_EXE}, env, errFile);
    }
    ++runs;
    ASSERT_GT(pid, 0);
    int status = 0;
    if (!zemb_process::AwaitEnd(pid, status)) ADD_FAILURE() << "zemb did not end";
    const std::string err = ReadBytes(errFile);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << err;
    EXPECT_FALSE(fs::exists(work / "Resource.db")) << "the start ran";
    EXPECT_FALSE(zemb_process::WindowShown(errFile));
    EXPECT_FALSE(fs::exists(work / "dmp")) << err;
    EXPECT_EQ(err.find("zemb: "), std::string::npos) << err;
  }
}

// Each line in the interface's language, as every line on standard error.
TEST_F(ZembExecutableTest, FilesItCannotUseAreReportedWhateverTheDebugOption) {
  // A file that is no store and an unreadable Config.INI, with the debug log switched off.
  test_support::WriteBytes(work / "Resource.db", std::string(4096, 'x'));
  fs::create_directories(data / "ZEMB" / "Config.INI");
  test_support::WriteBytes(work / "SERVERCONFIG.xml",
                           "<serverconfig><config><item oid=\"DEBUG\" value=\"DEBUG_NONE\"/></config></serverconfig>");
  ZembRun run = StartAndSignal(SIGTERM);
  EXPECT_TRUE(WIFEXITED(run.status)) << run.err;
  const std::string store = (work / "Resource.db").string();
  EXPECT_NE(run.err.find("zemb: 资源库 " + store + " 不是资源库：它的开头不是 SQLite 数据库的开头"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("把此文件移开（mv " + store + " " + store + ".aside）后重新启动程序"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zemb: " + (data / "ZEMB" / "Config.INI").string() + " 不是普通文件；在能读取它之前，管理员无法登录\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(test_support::ReadBytes(work / "Resource.db"), std::string(4096, 'x'));

  // An option file that does not parse, read at every start but reported, and kept as it is.
  test_support::WriteBytes(work / "SERVERCONFIG.xml", "<serverconfig><config>");
  run = StartAndSignal(SIGTERM);
  EXPECT_NE(run.err.find("zemb: 选项文件 " + (work / "SERVERCONFIG.xml").string() + " 无法解析（"), std::string::npos)
      << run.err;
  EXPECT_EQ(test_support::ReadBytes(work / "SERVERCONFIG.xml"), "<serverconfig><config>");

  // A store without its signal table.
  fs::remove(work / "Resource.db");
  fs::remove(work / "SERVERCONFIG.xml");
  ASSERT_EQ(resdb::CreateResourceDatabase(work / "Resource.db", "123456").outcome, resdb::SchemaCreation::kCreated);
  {
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    ASSERT_EQ(db.ExecDML("DROP TABLE ZEMB_SIGNAL"), 0);
  }
  run = StartAndSignal(SIGTERM);
  EXPECT_NE(run.err.find("zemb: 资源库 " + store + " 已损坏：缺少表 ZEMB_SIGNAL；"), std::string::npos) << run.err;

  // A store whose wall table lacks a column the program reads, and is kept as it is.
  fs::remove(work / "Resource.db");
  ASSERT_EQ(resdb::CreateResourceDatabase(work / "Resource.db", "123456").outcome, resdb::SchemaCreation::kCreated);
  {
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    ASSERT_EQ(db.ExecDML("ALTER TABLE ZEMB_VWALL DROP COLUMN [ROW]"), 0);
    // SQLite reads OID as the row number when no column has that name.
    ASSERT_EQ(db.ExecDML("ALTER TABLE SCENE_WINDOW RENAME COLUMN OID TO SCENE"), 0);
  }
  std::string stored = test_support::ReadBytes(work / "Resource.db");
  run = StartAndSignal(SIGTERM);
  EXPECT_NE(run.err.find("zemb: 资源库 " + store + " 已损坏：缺少列 ZEMB_VWALL.ROW, SCENE_WINDOW.OID；"), std::string::npos)
      << run.err;
  EXPECT_TRUE(test_support::ReadBytes(work / "Resource.db") == stored);

  // A store that fails SQLite's quick check (its header counts free pages its free list lacks) and lacks a
  // root group, which is not written into it: the window comes up and the damage is named, after the window
  // when the check takes longer than the start.
  fs::remove(work / "Resource.db");
  ASSERT_EQ(resdb::CreateResourceDatabase(work / "Resource.db", "123456").outcome, resdb::SchemaCreation::kCreated);
  {
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    ASSERT_EQ(db.ExecDML("DELETE FROM ZEMB_GROUP WHERE OID = 'ZEMB_SCENE.ROOT.ID'"), 0);
  }
  stored = test_support::ReadBytes(work / "Resource.db");
  stored.replace(36, 4, std::string("\0\0\0\x07", 4));
  test_support::WriteBytes(work / "Resource.db", stored);
  const std::string damaged =
      "zemb: 资源库 " + store + " 已损坏：SQLite 的快速检查发现“Main freelist: size is 0 but should be 7”";
  run = StartAndSignal(SIGTERM, {}, [&](const std::string& err) { return err.find(damaged) != std::string::npos; });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
  EXPECT_NE(run.err.find(damaged), std::string::npos) << run.err;
  EXPECT_TRUE(test_support::ReadBytes(work / "Resource.db") == stored) << "nothing is written into a damaged store";
}

// Devices that are down at the end: the program lets them go at its shut-down, which says nothing of their
// working again; only their faults were told, by their names, the missing line with the path that was tried. The matrix is tried when a scene needs it: the
// start connects none.
TEST_F(ZembExecutableTest, DevicesDownAtTheEndAreNotSaidToWorkAgain) {
  sim::MatrixTcpSimulator matrix;
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
  const std::string file = (work / "Resource.db").string();
  ASSERT_EQ(resdb::CreateResourceDatabase(file, "583920").outcome, resdb::SchemaCreation::kCreated);
  ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
  ASSERT_TRUE(MainRoadInstallation::StoreScene(
      file, *MainRoadInstallation::Scene("one", {{1, MainRoadInstallation::Cells(0, 0, 1, 1)}})));
  const fs::path walk = root / "walk.txt";
  test_support::WriteBytes(walk, "tab leftTabs 场景\ndclick sceneTree one\n");
  const std::string matrixDown = "zemb: 矩阵 main (" + matrix.ControlString() +
                                 "): 发送失败 (1 条命令中 1 条未发送：无法连接（连接被拒绝）)\n";
  const std::string lineMissing = "zemb: 拼接墙 main (COM" + std::to_string(MainRoadInstallation::kCom) +
                                  "): 串口不存在 (" + (root / "no-such-line").string() + ")\n";
  const ZembRun run = StartAndSignal(SIGTERM,
                                     {"ZEMB_COM" + std::to_string(MainRoadInstallation::kCom) + "=" +
                                          (root / "no-such-line").string(),
                                      std::string("LD_PRELOAD=") + ZEMB_DIALOG_WALKER, "ZEMB_WALK_SCRIPT=" + walk.string(),
                                      "ZEMB_WALK_REPORT=" + (root / "walked.txt").string(),
                                      zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"},
                                     [&](const std::string& err) {
                                       return err.find(matrixDown) != std::string::npos &&
                                              err.find(lineMissing) != std::string::npos;
                                     });
  const std::string& err = run.err;
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << err;
  EXPECT_EQ(err.find("已恢复正常"), std::string::npos) << err;
  EXPECT_EQ(err.find(MainRoadInstallation::MatrixOid()), std::string::npos) << err;
  EXPECT_EQ(err.find(MainRoadInstallation::WallOid()), std::string::npos) << err;
}

// Two programs on two work folders whose stores name the same serial line: the second does not open it a second
// time (root passes the terminal's exclusive mode, the tests often run as root), and its line names the first by
// its process id as another copy of the program, whatever either was started as: the built program, a copy of its
// file under another name, or a link of another name to it. The first holds the line's lock file, which the serial
// programs that ask only lock files (minicom) read, where it may write one, until it ends.
TEST_F(ZembExecutableTest, ASerialLineAnotherCopyHoldsIsNotOpenedAndTheCopyIsNamed) {
  // The copy keeps the script host beside it, as an installation's copy would.
  const fs::path copies = root / "bin";
  fs::create_directories(copies);
  const fs::path built = ZEMB_EXE, copy = copies / "zemb.old", link = copies / "zemb-wall";
  fs::copy_file(built, copy);
  fs::create_symlink(built.parent_path() / "zemb_script_host", copies / "zemb_script_host");
  fs::create_symlink(built, link);
  const struct {
    fs::path first, second;
  } cases[] = {{built, built}, {built, copy}, {built, link}, {copy, built}};

  sim::SerialUnitSimulator units;
  sim::MatrixTcpSimulator matrix;
  const fs::path secondWork = root / "work2";
  fs::create_directories(secondWork);
  for (const fs::path& folder : {work, secondWork}) {
    const std::string file = (folder / "Resource.db").string();
    ASSERT_EQ(resdb::CreateResourceDatabase(file, "583920").outcome, resdb::SchemaCreation::kCreated);
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
  }
  const std::vector<std::string> env = {"ZEMB_COM" + std::to_string(MainRoadInstallation::kCom) + "=" + units.SlavePath()};
  std::optional<fs::path> lockFile;
  for (const char* folder : {"/run/lock", "/var/lock"}) {
    if (!lockFile && ::access(folder, W_OK) == 0) {
      lockFile = fs::path(folder) / ("LCK.." + fs::canonical(units.SlavePath()).filename().string());
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.filename().string() + ", then " + c.second.filename().string());
    const fs::path firstErr = root / "stderr-first", secondErr = root / "stderr-second";
    std::vector<pid_t> started;  // the second first, to be stopped in that order
    const pid_t first = zemb_process::SpawnZemb(work, data, env, firstErr, c.first);
    ASSERT_GT(first, 0);
    started.push_back(first);
    const bool holds = WaitUntil([&] { return zemb_process::WindowShown(firstErr); }) &&
                       WaitUntil([&] { return HasOpen(first, fs::canonical(units.SlavePath())); });
    EXPECT_TRUE(holds) << "the first holds the line\n" << ReadBytes(firstErr);
    char pidText[16] = {};
    std::snprintf(pidText, sizeof pidText, "%10d\n", static_cast<int>(first));
    if (lockFile) {
      EXPECT_EQ(ReadBytes(*lockFile), pidText) << "the line's lock file holds the first's id";
    }
    if (const pid_t second = holds ? zemb_process::SpawnZemb(secondWork, data, env, secondErr, c.second) : -1; second > 0) {
      started.insert(started.begin(), second);
      const std::string pid = std::to_string(first);
      const std::string held = "zemb: 拼接墙 main (COM" + std::to_string(MainRoadInstallation::kCom) + "): 串口无法打开 (" +
                               units.SlavePath() + "：已被本程序的另一个进程 " + c.first.filename().string() + "（进程号 " +
                               pid + "）占用；停止它即可释放串口：kill -TERM " + pid + ")\n";
      EXPECT_TRUE(WaitUntil([&] { return ReadBytes(secondErr).find(held) != std::string::npos; })) << ReadBytes(secondErr);
      EXPECT_FALSE(HasOpen(second, fs::canonical(units.SlavePath())));
    }
    for (const pid_t pid : started) {
      kill(pid, SIGTERM);
      int status = -1;
      EXPECT_TRUE(zemb_process::AwaitEnd(pid, status));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ReadBytes(firstErr).find("串口无法打开"), std::string::npos) << ReadBytes(firstErr);
    if (lockFile) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(*lockFile))) << "the lock file goes with the program";
    }
  }
}

// A units' line another program holds in its own way, zemb as root too (the tests often run as root, which passes
// the terminal's exclusive mode): in exclusive mode, or with a record lock (lockf). zemb does not keep the line
// and writes nothing to it, and its line names the port and that program with its process id.
TEST_F(ZembExecutableTest, ASerialLineAnotherProgramHoldsInItsOwnWayIsNotOpenedAndItsHolderIsNamed) {
  sim::MatrixTcpSimulator matrix;
  const std::string file = (work / "Resource.db").string();
  ASSERT_EQ(resdb::CreateResourceDatabase(file, "583920").outcome, resdb::SchemaCreation::kCreated);
  ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
  const struct {
    sim::SerialPortHolder::AS as;
    const char* name;
  } cases[] = {{sim::SerialPortHolder::AS::kExclusiveWithoutLock, "cu"},
               {sim::SerialPortHolder::AS::kRecordLock, "lockf-holder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A line of its own: the exclusive mode the first holder left on its line would keep it from zemb either way.
    sim::SerialUnitSimulator units;
    const std::vector<std::string> env = {"ZEMB_COM" + std::to_string(MainRoadInstallation::kCom) + "=" +
                                          units.SlavePath()};
    const sim::SerialPortHolder holder(units.SlavePath(), c.as, c.name);
    ASSERT_NE(holder.Pid(), 0);
    fs::path errFile;
    const pid_t pid = Spawn(env, errFile);
    ASSERT_GT(pid, 0);
    const std::string holderPid = std::to_string(holder.Pid());
    const std::string held = "zemb: 拼接墙 main (COM" + std::to_string(MainRoadInstallation::kCom) + "): 串口无法打开 (" +
                             units.SlavePath() + "：已被另一个程序 " + c.name + "（进程号 " + holderPid +
                             "）占用；停止它即可释放串口：kill -TERM " + holderPid + ")\n";
    EXPECT_TRUE(WaitUntil([&] { return zemb_process::WindowShown(errFile) && ReadBytes(errFile).find(held) != std::string::npos; }))
        << ReadBytes(errFile);
    EXPECT_FALSE(HasOpen(pid, fs::canonical(units.SlavePath())));
    kill(pid, SIGTERM);
    int status = -1;
    EXPECT_TRUE(zemb_process::AwaitEnd(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(units.Log().Bytes(), std::vector<std::uint8_t>{}) << "nothing was written to the line";
  }
}

// Without a display the program refuses to start in one line that says which display is missing and how to
// get one, with exit code 1: no crash, no crash report, and nothing made in its folders.
TEST_F(ZembExecutableTest, WithoutADisplayItRefusesInOneLine) {
  const struct {
    const char* display;  // nullptr: not set
    const char* line;
  } cases[] = {
      {nullptr,
       "zemb: 没有显示器：未设置 DISPLAY；请在显示器上启动 zemb，或用 `bash scripts/run.sh` 启动（它会启动一个虚拟显示器）\n"},
      {":987",
       "zemb: 显示器 :987（DISPLAY）无法打开；请在运行中的显示器上启动 zemb，或不设 DISPLAY，用 `bash scripts/run.sh` "
       "启动（它会启动一个虚拟显示器）\n"},
  };
  ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X987")) << "a display :987 runs on this machine";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display ? c.display : "DISPLAY not set");
    std::vector<std::string> settings = {"ZEMB_WORK_DIR=" + work.string(), "ZEMB_DATA_DIR=" + data.string()};
    if (c.display) settings.push_back(std::string("DISPLAY=") + c.display);
    const std::vector<std::string> env = zemb_process::EnvironmentWithout(
        zemb_process::EnvironmentWith(settings),
        c.display ? std::vector<std::string>{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}
                  : std::vector<std::string>{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"});
    const fs::path errFile = root / "stderr-display";
    const pid_t pid = zemb_process::Spawn({ZEMB_EXE}, env, errFile);
    ASSERT_GT(pid, 0);
    int status = 0;
    if (!zemb_process::AwaitEnd(pid, status)) ADD_FAILURE() << "zemb did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadBytes(errFile), c.line);
    EXPECT_TRUE(fs::is_empty(work)) << "no crash report, no store";
  }
}

// A work folder named by ZEMB_WORK_DIR that does not exist is made (its owner's alone) with the store in it,
// and the program starts on it as on any first start.
TEST_F(ZembExecutableTest, AMissingWorkFolderIsMadeAtStart) {
  work = root / "new" / "work";
  const ZembRun run = StartAndSignal(SIGTERM);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
  ASSERT_TRUE(fs::is_directory(work));
  EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_regular_file(work / "Resource.db"));
  EXPECT_EQ(run.err.find("zemb: "), std::string::npos) << "nothing to report: " << run.err;
}

// Whether a program of that name is on the PATH.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

constexpr uid_t kNobody = 65534;
const fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec;

// zemb as a user whom root's files refuse (root may write anywhere, so a test as root would see no refusal):
// as nobody through setpriv when this test runs as root, as CI does.
class ZembAsAnotherUser : public ZembExecutableTest {
 protected:
  void SetUp() override {
    ZembExecutableTest::SetUp();
    if (asRoot && !OnPath("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is missing: zemb cannot run as nobody";
    fs::permissions(root, kOpen);
  }

  // Starts zemb on the work folder from a copy in the folder own, which is that user's (the build tree may be
  // root's alone) as are its standard error, window mark, data and runtime folders in it; waits until its
  // window is up and stops it. The lines it told ("zemb: ..."); its wait status and standard error in run.
  std::vector<std::string> Told(const fs::path& own, const fs::path& workFolder, ZembRun& run) {
    for (const char* folder : {"data", "runtime"}) fs::create_directories(own / folder);
    fs::permissions(own / "runtime", fs::perms::owner_all);
    fs::copy_file(ZEMB_EXE, own / "zemb");
    fs::copy_file(ZEMB_WINDOW_MARK, own / "window_mark.so");
    std::vector<std::string> settings = {"QT_QPA_PLATFORM=offscreen", "HOME=" + own.string(),
                                         "XDG_RUNTIME_DIR=" + (own / "runtime").string(),
                                         "ZEMB_WORK_DIR=" + workFolder.string(),
                                         "ZEMB_DATA_DIR=" + (own / "data").string(),
                                         "ZEMB_WINDOW_MARK=" + zemb_process::WindowMarkOf(own / "stderr").string(),
                                         "LD_PRELOAD=" + (own / "window_mark.so").string(),
                                         zemb_process::AsanOptionsForPreloading()};
    // The leak checker's suppressions, where the sanitizer run names them, must be readable by that user too.
    if (const char* leaks = std::getenv("LSAN_OPTIONS")) {
      std::string options = leaks;
      const std::size_t at = options.find("suppressions=");
      if (at != std::string::npos) {
        const std::size_t start = at + std::string("suppressions=").size();
        const std::size_t end = options.find(':', start);
        fs::copy_file(options.substr(start, end - start), own / "lsan.supp");
        options.replace(start, end == std::string::npos ? std::string::npos : end - start,
                        (own / "lsan.supp").string());
      }
      settings.push_back("LSAN_OPTIONS=" + options);
    }
    std::vector<std::string> command = {(own / "zemb").string()};
    if (asRoot) {
      for (const auto& entry : fs::recursive_directory_iterator(own)) {
        EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
      }
      EXPECT_EQ(::lchown(own.c_str(), kNobody, kNobody), 0);
      command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const fs::path errFile = own / "stderr";
    const pid_t pid = zemb_process::Spawn(command, zemb_process::EnvironmentWith(settings), errFile);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return {};
    bool ended = false;
    EXPECT_TRUE(WaitUntil([&] {
      ended = waitpid(pid, &run.status, WNOHANG) == pid;
      return ended || zemb_process::WindowShown(errFile);
    })) << ReadBytes(errFile);
    EXPECT_FALSE(ended) << "zemb ended before its window came up\n" << ReadBytes(errFile);
    if (!ended) {
      kill(pid, SIGTERM);
      if (!zemb_process::AwaitEnd(pid, run.status)) ADD_FAILURE() << "zemb did not end";
    }
    run.err = ReadBytes(errFile);
    std::vector<std::string> told;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("zemb: ", 0) == 0) told.push_back(line);
    }
    return told;
  }

  // What else zemb wrote on standard error: its lines that are not told ("zemb: ..."), besides what the offscreen
  // platform of the tests says of itself.
  static std::vector<std::string> Untold(const std::string& err) {
    std::vector<std::string> untold;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("zemb: ", 0) != 0 && line != "This plugin does not support propagateSizeHints()") {
        untold.push_back(line);
      }
    }
    return untold;
  }

  // Runs the command of a told line as it is pasted into root's shell, whose $USER names root. Root runs it here,
  // as sudo would for the user (the test machine may have no sudo): a sudo that runs what it is given stands
  // first on the PATH. Its wait status.
  int RunAsPrinted(const std::string& command) {
    const fs::path bin = root / "as-root";
    fs::create_directories(bin);
    test_support::WriteBytes(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n");
    fs::permissions(bin / "sudo", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::vector<std::string> env = zemb_process::EnvironmentWith(
        {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"), "USER=root"});
    const fs::path errFile = root / "advice-stderr";
    const pid_t pid = zemb_process::Spawn({"sh", "-c", command}, env, errFile);
    int status = -1;
    if (pid < 0 || !zemb_process::AwaitEnd(pid, status)) ADD_FAILURE() << "sh -c did not run: " << command;
    EXPECT_EQ(ReadBytes(errFile), "") << command;
    return status;
  }

  const bool asRoot = ::geteuid() == 0;
  const std::string nobody = [] {
    const passwd* entry = ::getpwuid(kNobody);
    return entry ? std::string(entry->pw_name) : std::to_string(kNobody);
  }();
};

// A work folder the user may not make (the page's /srv/zemb/wall under root's /srv), write (made by root
// without -o, the page's recipe half followed) or even enter (root's, 0700), also one whose name has a space: the
// start says so in one line that names the work folder, the true reason and what to do; the window comes up
// without a store, and nothing more is told or written on standard error, of the store nor of the option file in
// the folder. The command it advises, run as printed, gives the folder to the user, and the next start makes its
// store there.
TEST_F(ZembAsAnotherUser, AWorkFolderTheUserMayNotMakeWriteOrEnterIsToldInOneLineWithTheTrueReason) {
  struct CASE {
    const char* name;
    const char* folder;
    const char* work;  // below the folder root's as /srv is
    bool madeByRoot;   // the work folder is there, root's (for another user, one it may not write)
    fs::perms mode;    // of the folder that user may not write
    bool quoted;       // the work folder's path in the advice
  } cases[] = {{"may not make", "make", "zemb/wall", false, kOpen, false},
               {"may not write", "write", "zemb/wall", true, kOpen, false},
               {"may not enter", "enter", "zemb/wall", true, fs::perms::owner_all, false},
               {"may not enter, its name with a space", "space", "Control Room", true, fs::perms::owner_all, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = root / c.folder;
    const fs::path srv = base / "srv";  // root's, as /srv is; for another user, one it may not write
    const fs::path wanted = srv / c.work;
    const fs::path locked = c.madeByRoot ? wanted : srv;  // the folder that user may not write
    fs::create_directories(locked);
    for (fs::path folder = locked; folder != root; folder = folder.parent_path()) fs::permissions(folder, kOpen);
    fs::permissions(locked, c.mode);
    // This user's own: not even the owner may write it, nor enter it when closed to all but its owner.
    if (!asRoot) fs::permissions(locked, c.mode == kOpen ? fs::perms::owner_write : fs::perms::owner_all,
                                 fs::perm_options::remove);
    ZembRun run;
    const std::vector<std::string> told = Told(base / "own", wanted, run);
    if (!asRoot) fs::permissions(locked, c.mode);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    // In the interface's language, as every line on standard error.
    const std::string reason = c.madeByRoot ? " 无法写入（权限不足）；请在 ZEMB_WORK_DIR 中指定当前用户能写入的文件夹，"
                                              "或由 root 将此文件夹交给该用户一次："
                                            : " 无法创建（无法创建 " + (srv / "zemb").string() +
                                                  "：权限不足）；请在 ZEMB_WORK_DIR 中指定当前用户能创建的文件夹，或由 "
                                                  "root 为该用户创建此文件夹一次：";
    const std::string printed = c.quoted ? "'" + wanted.string() + "'" : wanted.string();
    const std::string user = asRoot ? nobody : platform::EffectiveUserName();  // who zemb runs as
    EXPECT_EQ(told, std::vector<std::string>{"zemb: 无法创建 Resource.db：工作文件夹 " + wanted.string() + reason +
                                             "sudo install -d -m 700 -o " + user + " " + printed})
        << run.err;
    EXPECT_EQ(Untold(run.err), std::vector<std::string>{}) << run.err;
    for (const char* internal : {"Resource.db.creating", "SQLITE", "资源库", "resource store", "unable to open"}) {
      EXPECT_EQ(run.err.find(internal), std::string::npos) << internal << " told:\n" << run.err;
    }
    EXPECT_TRUE(fs::is_empty(c.madeByRoot ? wanted : srv));
    if (!asRoot || told.size() != 1) continue;  // only root can give the folder to another user

    const std::string& line = told.front();
    EXPECT_EQ(RunAsPrinted(line.substr(line.find("sudo install"))), 0);
    struct stat status {};
    ASSERT_EQ(::stat(wanted.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(fs::status(wanted).permissions(), fs::perms::owner_all);
    ZembRun again;
    EXPECT_EQ(Told(base / "own-again", wanted, again), std::vector<std::string>{}) << again.err;
    EXPECT_EQ(Untold(again.err), std::vector<std::string>{}) << again.err;
    EXPECT_TRUE(fs::is_regular_file(wanted / "Resource.db")) << again.err;
  }
}

// A store root put into a work folder that is the user's: copied in (root's, 0644: the user may read it, not
// write it) or restored from the page's owner-only backup (root's, 0600: the user may not even read it), also
// into a folder whose name has a space. The start tells in one line whose it is, who this user is and how root
// gives it to the user, in words (no SQLite code, no failed component), and nothing else on standard error. The
// store is neither written nor made the user's alone (only its owner may change its mode). The command it
// advises, run as printed, gives it to the user: the next start tells nothing, and makes the store owner-only.
TEST_F(ZembAsAnotherUser, AStoreRootCopiedInIsToldAtStartWithHowToGiveItToTheUser) {
  if (!asRoot) GTEST_SKIP() << "only root can give the store to another user";
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms copied = ownerOnly | fs::perms::group_read | fs::perms::others_read;
  const struct {
    const char* name;
    const char* folder;  // the work folder
    const char* own;     // zemb's copy and its folders (LD_PRELOAD takes no path with a space)
    fs::perms mode;
    const char* refusal;  // what the user may not do, and what is not done until root gives the store
    bool quoted;          // the store's path in the advice
  } cases[] = {
      {"copied in", "wall", "copied", copied, " 无法写入（权限不足：它属于 root，而当前用户是 ", false},
      {"restored from an owner-only backup", "restored", "restored", ownerOnly,
       " 无法读取（权限不足：它属于 root，而当前用户是 ", false},
      {"restored into a folder whose name has a space", "Control Room", "space", ownerOnly,
       " 无法读取（权限不足：它属于 root，而当前用户是 ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root / c.folder;
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path store = folder / "Resource.db";
    ASSERT_EQ(resdb::CreateResourceDatabase(store, "583920").outcome, resdb::SchemaCreation::kCreated);
    fs::permissions(store, c.mode);
    const std::string stored = ReadBytes(store);
    ZembRun run;
    const std::vector<std::string> told = Told(root / c.own / "first", folder, run);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    const bool readable = c.mode == copied;
    const std::string printed = c.quoted ? "'" + store.string() + "'" : store.string();
    EXPECT_EQ(told, std::vector<std::string>{"zemb: 资源库 " + store.string() + c.refusal + nobody +
                                             "）；在 root 把它交给当前用户之前，" +
                                             (readable ? "不会保存任何内容" : "不会显示或保存任何内容") +
                                             "：sudo chown " + nobody + " " + printed})
        << run.err;
    EXPECT_EQ(Untold(run.err), std::vector<std::string>{}) << run.err;
    EXPECT_EQ(fs::status(store).permissions(), c.mode);
    EXPECT_TRUE(ReadBytes(store) == stored);
    if (told.size() != 1) continue;

    const std::string& line = told.front();
    EXPECT_EQ(RunAsPrinted(line.substr(line.find("sudo chown"))), 0);
    struct stat status {};
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    ZembRun again;
    EXPECT_EQ(Told(root / c.own / "again", folder, again), std::vector<std::string>{})
        << again.err;
    EXPECT_EQ(Untold(again.err), std::vector<std::string>{}) << again.err;
    EXPECT_EQ(fs::status(store).permissions(), ownerOnly);
  }
}

TEST_F(ZembExecutableTest, HostInterfaceIsExportedByName) {
  const fs::path probeOut = root / "probe.txt";
  const ZembRun run = StartAndSignal(SIGTERM, {std::string("LD_PRELOAD=") + ZEMB_HOST_PROBE,
                                           "ZEMB_HOST_PROBE_OUT=" + probeOut.string(),
                                           zemb_process::AsanOptionsForPreloading()});
  EXPECT_TRUE(WIFEXITED(run.status)) << run.err;
  const std::string found = ReadBytes(probeOut);
  for (const char* name :
       {"AddSysOpt", "BroadcastLORQMsg", "CreateDebugLog", "GetDataFromResDB", "GetDataFromResouce",
        "GetLORQResouce", "GetLORQResouceEx", "GetSysOptValue", "GetZEMBWorkPath", "InterGetLORQResouceEx",
        "IsOffLineDebug", "LORQ2KIRIsNormal", "LORQ2KIRRegisterRecvFunc", "LORQ2KIRRegisterSendFunc",
        "LORQ2KIRSendData", "LORQConvertAPSignalOut"}) {
    EXPECT_NE(found.find(std::string(name) + " found\n"), std::string::npos) << name << "\n" << found;
  }
  EXPECT_NE(found.find("LORQConvertAPSignalOut(6) 2\n"), std::string::npos) << found;
  EXPECT_NE(found.find("IsOffLineDebug 0\n"), std::string::npos) << found;
}

TEST(ZembExecutable, ExportsTheHostInterfaceAndNoneOfItsOwnSymbolsBesides) {
  // The functions in the dynamic symbol table; what else is there is only what the libraries the program
  // uses require of it (their inline functions and type information), and the program's operator new and
  // delete, which the libraries' allocations must reach (a matrix script's memory budget counts them).
  FILE* pipe = ::popen(("nm -D --defined-only " + std::string(ZEMB_EXE)).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> functions;
  std::size_t defined = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    ++defined;
    const bool allocator = name.starts_with("_Znw") || name.starts_with("_Zna") || name.starts_with("_Zdl") ||
                           name.starts_with("_Zda");
    if (type == "T" && !allocator) functions.insert(name);
  }
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(functions, std::set<std::string>(std::begin(kHostInterfaceNames), std::end(kHostInterfaceNames)));
  EXPECT_LT(defined, 200u);
}

TEST_F(ZembExecutableTest, FatalSignalWritesOneCrashReport) {
  const ZembRun run = StartAndSignal(SIGSEGV);
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.err;
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(work / "dmp")) reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::regex name(R"(zemb_ver[0-9.]+_\d{4}(_\d{1,2}){5}_P[0-9A-F]+_T[0-9A-F]+\.dmp)");
  EXPECT_TRUE(std::regex_match(reports[0].filename().string(), name)) << reports[0];
  EXPECT_NE(ReadBytes(reports[0]).find("signal: 11 (SIGSEGV)"), std::string::npos);
}

}  // namespace
