// The built zemb started on a store whose matrix scripts are long chains of operators, which would take the
// script compiler minutes: the window comes up as with any store, and the debug log names each script's
// model with the bound it goes beyond (the scripts are built beside the window, at a bounded pace). A script
// the legacy code page cannot hold is named on the status line and standard error as any script that is not
// used.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "road_probe_link.h"
#include "stored_installation.h"
#include "test_support.h"
#include "virtual_display.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A matrix script whose make_code goes through f, which adds 1 count times ("+1" or " + 1").
std::string ChainScript(const std::string& addition, int count) {
  std::string chain = "x";
  for (int i = 0; i < count; ++i) chain += addition;
  return "uint f(uint x) { return " + chain + "; }\n"
         "void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, string &out code) "
         "{ code = chr(f(0)); }\n";
}

TEST(ZembStoredScripts, ChainsOfOperatorsAreNamedWithTheirModelAndBoundAndTheWindowComesUp) {
  const struct {
    const char* model;
    std::string script;
  } chains[] = {
      {"Chain 8K", ChainScript(" + 1", 2000)},  // 8 KB
      {"Chain 4K", ChainScript("+1", 2000)},    // the same written without blanks
      {"Chain 16K", ChainScript(" + 1", 3900)},
  };
  test_support::TempFolder temp;
  const fs::path work = temp.Path() / "work", data = temp.Path() / "data";
  fs::create_directories(work);
  fs::create_directories(data);
  {
    stored_installation::StoredInstallation store(work);
    int matrices = 0;
    for (const auto& chain : chains) {
      store.AddMatrix("m" + std::to_string(++matrices), chain.model, "UDP://127.0.0.1:9");
      store.SetMatrixScript(chain.model, chain.script);
    }
    store.WriteOptions({{"DEBUG", "DEBUG_CONSOLE"}});
  }

  const fs::path errFile = temp.Path() / "stderr";
  const pid_t pid = zemb_process::SpawnZemb(work, data, {}, errFile);
  ASSERT_GT(pid, 0);
  const auto named = [&](const std::string& err, const char* model) {
    return err.find("The switch script of matrix model \"" + std::string(model) +
                    "\" is not used (a statement of the script holds more than 64 operators)") != std::string::npos;
  };
  int status = 0;
  bool ended = false;
  const bool shown = zemb_process::WaitUntil([&] {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended || zemb_process::WindowShown(errFile);
  });
  zemb_process::WaitUntil([&] {
    const std::string err = test_support::ReadBytes(errFile);
    ended = ended || waitpid(pid, &status, WNOHANG) == pid;
    return ended ||
           std::all_of(std::begin(chains), std::end(chains), [&](const auto& c) { return named(err, c.model); });
  });
  if (!ended) {
    kill(pid, shown ? SIGTERM : SIGKILL);
    zemb_process::AwaitEnd(pid, status);
  }
  const std::string err = test_support::ReadBytes(errFile);
  ASSERT_TRUE(shown && !ended) << "zemb showed no window\n" << err;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  for (const auto& chain : chains) EXPECT_TRUE(named(err, chain.model)) << chain.model << "\n" << err;
}

TEST(ZembStoredScripts, AScriptTheLegacyCodePageCannotHoldIsNamedOnTheStatusLineAndStandardError) {
  test_support::TempFolder temp;
  const fs::path work = zemb_process::MakeRunFolders(temp.Path());
  {
    stored_installation::StoredInstallation store(work);
    store.AddMatrix("faces", "Faces", "UDP://127.0.0.1:9");
    // A face in a comment: GBK has no bytes for it.
    store.SetMatrixScript("Faces", "// \xF0\x9F\x98\x80\n" + ChainScript("+1", 1));
  }
  road_probe::ProbeLink probe(temp.Path() / "probe");
  std::vector<std::string> settings = {"QT_QPA_PLATFORM=offscreen", "ZEMB_WORK_DIR=" + work.string(),
                                       "ZEMB_DATA_DIR=" + (temp.Path() / "data").string(),
                                       "XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string()};
  const std::vector<std::string> probeSettings = road_probe::ProbeSettings(temp.Path() / "probe");
  settings.insert(settings.end(), probeSettings.begin(), probeSettings.end());
  const fs::path errFile = temp.Path() / "stderr";
  const pid_t pid = zemb_process::Spawn({ZEMB_EXE}, zemb_process::EnvironmentWith(settings), errFile);
  ASSERT_GT(pid, 0);
  const bool probed = probe.Accept(120s);
  const std::string line = "矩阵型号 Faces: 切换脚本不可用 (it cannot be held in the legacy code page)";
  EXPECT_TRUE(probed && zemb_process::WaitUntil([&] { return probe.Ask("notice") == line; }))
      << probe.Ask("notice") << "\n" << test_support::ReadBytes(errFile);
  EXPECT_TRUE(zemb_process::WaitUntil(
      [&] { return test_support::ReadBytes(errFile).find("zemb: " + line + "\n") != std::string::npos; }))
      << test_support::ReadBytes(errFile);
  EXPECT_EQ(probe.Ask("window script_not_in_code_page"), "saved");
  zemb_process::StopProcess(pid, 60s);
}

}  // namespace
