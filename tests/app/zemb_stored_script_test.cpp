// The built zemb started on a store whose matrix scripts are long chains of operators, which would take the
// script compiler minutes: the window comes up as with any store, and the debug log names each script's
// model with the bound it goes beyond (the scripts are built beside the window, at a bounded pace).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "stored_installation.h"
#include "test_support.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;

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
  // zemb catches the termination signals once its window is up.
  int status = 0;
  bool ended = false;
  const bool shown = zemb_process::WaitUntil([&] {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended || zemb_process::CatchesTerminationSignals(pid);
  });
  zemb_process::WaitUntil([&] {
    const std::string err = test_support::ReadBytes(errFile);
    ended = ended || waitpid(pid, &status, WNOHANG) == pid;
    return ended ||
           std::all_of(std::begin(chains), std::end(chains), [&](const auto& c) { return named(err, c.model); });
  });
  if (!ended) {
    kill(pid, shown ? SIGTERM : SIGKILL);
    if (!zemb_process::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  const std::string err = test_support::ReadBytes(errFile);
  ASSERT_TRUE(shown && !ended) << "zemb showed no window\n" << err;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  for (const auto& chain : chains) EXPECT_TRUE(named(err, chain.model)) << chain.model << "\n" << err;
}

}  // namespace
