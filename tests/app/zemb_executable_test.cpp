// Starts the built zemb on the offscreen platform with its own work and data folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

extern char** environ;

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

  // Starts zemb, waits until it has read its configuration, sends it signal and waits for its end.
  ZembRun StartAndSignal(int sig, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> settings = {"QT_QPA_PLATFORM=offscreen", "ZEMB_WORK_DIR=" + work.string(),
                                         "ZEMB_DATA_DIR=" + data.string()};
    settings.insert(settings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      bool replaced = name.rfind("ZEMB_", 0) == 0;
      for (const auto& setting : settings) replaced = replaced || setting.rfind(name, 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path errFile = root / ("stderr-" + std::to_string(++runs));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string exe = ZEMB_EXE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ZembRun run;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << exe;
      return run;
    }
    // Signals sent before zemb catches them would end it before it starts.
    bool ended = false;
    WaitUntil([&] {
      ended = waitpid(pid, &run.status, WNOHANG) == pid;
      return ended || CatchesTerminationSignals(pid);
    });
    if (ended) {
      run.err = ReadBytes(errFile);
      ADD_FAILURE() << "zemb ended before it could be signalled\n" << run.err;
      return run;
    }
    kill(pid, sig);
    if (!WaitUntil([&] { return waitpid(pid, &run.status, WNOHANG) == pid; })) {
      kill(pid, SIGKILL);
      waitpid(pid, &run.status, 0);
      ADD_FAILURE() << "zemb did not end";
    }
    run.err = ReadBytes(errFile);
    return run;
  }

  // Whether the process has a handler for SIGTERM (the "SigCgt" mask of its status).
  static bool CatchesTerminationSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (SIGTERM - 1)) & 1;
    }
    return false;
  }

  // Polls cond for a generous while; false when it never held.
  template <typename Cond>
  static bool WaitUntil(Cond cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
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
  const std::string options = ReadBytes(work / "SERVERCONFIG.xml");
  for (const char* key : {"KELTO", "HESTRA", "@Develop-Offline-Debug", "@Develop-Test-Rtsp", "3RD_SDK_PATH", "DEBUG"}) {
    EXPECT_NE(options.find(std::string("oid=\"") + key + "\""), std::string::npos) << key << "\n" << options;
  }
  {
    // The store is opened (and its root groups seeded) at every start; a row of our own shows whether the
    // second start kept it or made it anew.
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open((work / "Resource.db").string()));
    ASSERT_EQ(db.ExecDML("insert into CUSTOM_PIXELDATA (OID, DATA) values ('marker', 'kept')"), 0);
  }
  const auto optionsTime = fs::last_write_time(work / "SERVERCONFIG.xml");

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
  EXPECT_EQ(ReadBytes(work / "SERVERCONFIG.xml"), options);
  EXPECT_EQ(fs::last_write_time(work / "SERVERCONFIG.xml"), optionsTime);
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
    const ZembRun run = StartAndSignal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    const bool console = std::string(value) == "DEBUG_CONSOLE";
    for (const char* line : {"\nCDeviceControllerMgr init elapsed time=", "\nCMultiWall init elapsed time=",
                             "\nCLORQReqDispatcher init elapsed time=",
                             "\nserver init elapsed time=", "\npress q or Q to exit..."}) {
      EXPECT_EQ(run.err.find(line) != std::string::npos, console) << line << "\n" << run.err;
    }
    EXPECT_EQ(run.err.find("Clear-Secret-1"), std::string::npos);
    EXPECT_EQ(run.err.find("583920"), std::string::npos);
  }
  EXPECT_EQ(ReadBytes(data / "ZEMB" / "Config.INI").find("Clear-Secret-1"), std::string::npos);
}

// A sanitized zemb refuses a preloaded library unless told that the order is intended.
std::string AsanOptionsForPreloading() {
  const char* current = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (current && *current ? std::string(current) + ":" : "") +
         "verify_asan_link_order=0";
}

TEST_F(ZembExecutableTest, HostInterfaceIsExportedByName) {
  const fs::path probeOut = root / "probe.txt";
  const ZembRun run = StartAndSignal(SIGTERM, {std::string("LD_PRELOAD=") + ZEMB_HOST_PROBE,
                                           "ZEMB_HOST_PROBE_OUT=" + probeOut.string(),
                                           AsanOptionsForPreloading()});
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
