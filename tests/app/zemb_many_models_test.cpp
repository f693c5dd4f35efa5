// The built zemb on an installation of many matrices, each of a matrix model of its own, started under the
// common limit of 1,024 open descriptors (soft and hard): the window comes up, the scene that switches every
// matrix once gets every model's bytes onto the matrices' links, and a termination signal ends it. A thousand
// share a serial line; three hundred are TCP matrices, each holding a connection of its own once switched. A busy
// machine may start a script process later than a switch waits for it, or give a script less of its processor
// time than its bound before the clock's backstop: the program tells so, and the model is switched at a later
// switch, which a recall of the scene makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bad_matrix_scripts.h"
#include "many_models_store.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMatrixCom = 61;
constexpr int kUnitCom = 62;
constexpr rlim_t kDescriptorLimit = 1024;
// The scene is recalled at most this often, again only when the recall before told a bound that the busy machine
// met; the recalls and the switches they make end within this long.
constexpr int kRecalls = 3;
constexpr std::chrono::minutes kSwitchingBound{5};

// Starts zemb as zemb_process::Spawn does, with its descriptors limited (soft and hard) as "ulimit -n" limits
// them. The pid, or -1.
pid_t SpawnWithDescriptorLimit(const std::vector<std::string>& env, const fs::path& errFile, rlim_t limit) {
  std::string program = ZEMB_EXE;
  std::vector<std::string> envStore = env;
  std::vector<char*> argv{program.data(), nullptr}, envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (err < 0 || out < 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only what is safe after a fork in a process with threads.
    const rlimit limited{limit, limit};
    if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::setrlimit(RLIMIT_NOFILE, &limited) != 0) ::_exit(126);
    ::close_range(3, ~0U, 0);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(err);
  ::close(out);
  return pid;
}

// Starts zemb on a store of that many models on the link, with the settings, and recalls the scene that
// switches them all; bytes gives what reached the matrices so far.
void SwitchEveryModelAndEnd(int models, const std::string& link, const std::vector<std::string>& linkSettings,
                            const std::function<std::vector<std::uint8_t>()>& bytes) {
  test_support::TempFolder temp;
  const fs::path work = zemb_process::MakeRunFolders(temp.Path());
  const fs::path data = temp.Path() / "data";
  ASSERT_EQ(many_models::MakeStore(work / "Resource.db", models, link, kUnitCom), "");
  sim::SerialUnitSimulator units;
  const fs::path walk = temp.Path() / "walk.txt", report = temp.Path() / "report.txt", errFile = temp.Path() / "stderr";
  // Each recall is followed by an await of the file that lets the walk go on to the next.
  const auto recalled = [&](int recall) { return temp.Path() / ("recalled-" + std::to_string(recall)); };
  std::string steps = "tab leftTabs 场景\n";
  for (int recall = 1; recall <= kRecalls; ++recall) {
    steps += std::string("dclick sceneTree ") + many_models::kSceneName + "\nawait " + recalled(recall).string() + "\n";
  }
  test_support::WriteBytes(walk, steps);
  std::vector<std::string> settings = {
      "QT_QPA_PLATFORM=offscreen",
      "ZEMB_WORK_DIR=" + work.string(),
      "ZEMB_DATA_DIR=" + data.string(),
      "XDG_RUNTIME_DIR=" + (temp.Path() / "runtime").string(),
      "ZEMB_COM" + std::to_string(kUnitCom) + "=" + units.SlavePath(),
      std::string("LD_PRELOAD=") + ZEMB_DIALOG_WALKER,
      "ZEMB_WALK_SCRIPT=" + walk.string(),
      "ZEMB_WALK_REPORT=" + report.string(),
      zemb_process::AsanOptionsForPreloading() + ":strict_string_checks=0"};
  settings.insert(settings.end(), linkSettings.begin(), linkSettings.end());
  const pid_t pid = SpawnWithDescriptorLimit(zemb_process::EnvironmentWith(settings), errFile, kDescriptorLimit);
  ASSERT_GT(pid, 0);

  // Every model's mark on the matrices' line, in the chain's order or not.
  const auto missing = [&] {
    const std::vector<std::uint8_t> seen = bytes();
    const std::string line(seen.begin(), seen.end());
    std::vector<int> absent;
    for (int model = 1; model <= models; ++model) {
      if (line.find(";" + many_models::ModelMark(model)) == std::string::npos &&
          !line.starts_with(many_models::ModelMark(model))) {
        absent.push_back(model);
      }
    }
    return absent;
  };
  int status = 0;
  bool ended = false;
  const bool shown = zemb_process::WaitUntil([&] {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended || zemb_process::CatchesTerminationSignals(pid);
  });
  const auto deadline = std::chrono::steady_clock::now() + kSwitchingBound;
  const auto left = [&] {
    return std::max(std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()),
                    std::chrono::seconds(1));
  };
  bool switched = false;
  int recalls = 0;
  while (shown && !ended && !switched && recalls < kRecalls) {
    const std::size_t toldBefore = test_support::ReadBytes(errFile).size();
    const std::string over = "awaits: " + recalled(++recalls).string();
    bool recallOver = false;
    zemb_process::WaitUntil([&] {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      switched = missing().empty();
      recallOver = test_support::ReadBytes(report).find(over) != std::string::npos;
      return ended || switched || recallOver;
    }, left());
    // The recall's last bytes may be on their way when it is over.
    if (recallOver && !switched) {
      switched = zemb_process::WaitUntil([&] { return missing().empty(); }, std::chrono::seconds(5));
    }
    if (!recallOver || switched ||
        !bad_matrix_scripts::TellsABusyMachine(test_support::ReadBytes(errFile).substr(toldBefore))) {
      break;
    }
    test_support::WriteBytes(recalled(recalls), "");
  }
  if (!ended) {
    kill(pid, shown ? SIGTERM : SIGKILL);
    ended = zemb_process::AwaitEnd(pid, status, std::chrono::seconds(60));
  }
  const std::string err = test_support::ReadBytes(errFile), walked = test_support::ReadBytes(report);
  ASSERT_TRUE(shown) << "zemb showed no window\n" << err;
  const std::vector<int> absent = missing();
  EXPECT_TRUE(switched && absent.empty()) << absent.size() << " models were not switched after " << recalls
                                          << " recalls, the first " << (absent.empty() ? 0 : absent.front()) << "\n"
                                          << walked << err;
  EXPECT_TRUE(ended) << "the termination signal did not end zemb";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << err;
  EXPECT_EQ(walked.find("failed: "), std::string::npos) << walked;
  EXPECT_NE(walked.find("step: dclick sceneTree"), std::string::npos) << walked;
}

TEST(ZembManyModels, AThousandModelsUnderTheCommonDescriptorLimitComeUpSwitchEachAndEnd) {
  sim::SerialUnitSimulator matrices;
  SwitchEveryModelAndEnd(1000, many_models::SerialLink(kMatrixCom),
                         {"ZEMB_COM" + std::to_string(kMatrixCom) + "=" + matrices.SlavePath()},
                         [&] { return matrices.Log().Bytes(); });
}

// A TCP matrix connects when first switched, and holds one descriptor from then on: none at start, where the
// toolkit needs its own.
TEST(ZembManyModels, ThreeHundredTcpMatricesUnderTheCommonDescriptorLimitComeUpSwitchEachAndEnd) {
  sim::MatrixTcpSimulator matrices;
  SwitchEveryModelAndEnd(300, matrices.ControlString(), {}, [&] { return matrices.Log().Bytes(); });
}

}  // namespace
