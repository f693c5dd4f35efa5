#pragma once
// Starting programs (zemb, a virtual display) from the executable-level tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zemb_process {

// This process's environment without its ZEMB_ variables, with the settings ("NAME=value") put in place of
// the variables of the same names.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = name.rfind("ZEMB_", 0) == 0;
    for (const auto& setting : settings) replaced = replaced || setting.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// The environment without the variables of those names.
inline std::vector<std::string> EnvironmentWithout(std::vector<std::string> env, const std::vector<std::string>& names) {
  std::erase_if(env, [&](const std::string& entry) {
    for (const auto& name : names) {
      if (entry.rfind(name + "=", 0) == 0) return true;
    }
    return false;
  });
  return env;
}

// Starts the program with those arguments and that environment; its standard error goes into errFile, its
// standard output into outFile (nowhere when empty), and passFd (when not negative) becomes its descriptor
// 3. The pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, std::vector<std::string> env,
                   const std::filesystem::path& errFile, int passFd = -1,
                   const std::filesystem::path& outFile = {}) {
  std::vector<std::string> argStore = args;
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
  // Only its own descriptors: the test's sockets (a simulator's listening one) are not the program's.
  posix_spawn_file_actions_addclosefrom_np(&actions, passFd >= 0 ? 4 : 3);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argStore.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// A sanitized zemb refuses a preloaded library unless told that the order is intended.
inline std::string AsanOptionsForPreloading() {
  const char* current = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (current && *current ? std::string(current) + ":" : "") +
         "verify_asan_link_order=0";
}

// The file that the window mark preloaded into zemb (probe/window_mark.cpp) makes once its main window is
// first shown: beside the file its standard error goes to.
inline std::filesystem::path WindowMarkOf(const std::filesystem::path& errFile) { return errFile.string() + ".window"; }
// Whether zemb, started by SpawnZemb with that standard-error file, has shown its main window: its start is
// over.
inline bool WindowShown(const std::filesystem::path& errFile) { return std::filesystem::exists(WindowMarkOf(errFile)); }

// The built zemb (or a copy of it, or a link to it, at executable) on the offscreen platform (another when extraEnv
// sets QT_QPA_PLATFORM) with its own work and data folders, the window mark preloaded (besides any library extraEnv
// preloads); extraEnv holds "NAME=value" entries. The pid, or -1 with a test failure.
inline pid_t SpawnZemb(const std::filesystem::path& work, const std::filesystem::path& data,
                       const std::vector<std::string>& extraEnv, const std::filesystem::path& errFile,
                       const std::filesystem::path& executable = ZEMB_EXE) {
  std::filesystem::remove(WindowMarkOf(errFile));
  std::vector<std::string> settings = {"QT_QPA_PLATFORM=offscreen", "ZEMB_WORK_DIR=" + work.string(),
                                       "ZEMB_DATA_DIR=" + data.string(),
                                       "ZEMB_WINDOW_MARK=" + WindowMarkOf(errFile).string()};
  std::string preload = std::string("LD_PRELOAD=") + ZEMB_WINDOW_MARK;
  std::string asan = AsanOptionsForPreloading();
  for (const std::string& setting : extraEnv) {
    if (setting.rfind("LD_PRELOAD=", 0) == 0) {
      preload = setting + " " + ZEMB_WINDOW_MARK;
    } else if (setting.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan = setting;
    } else if (setting.rfind("QT_QPA_PLATFORM=", 0) == 0) {
      settings.front() = setting;  // another platform than the offscreen one
    } else {
      settings.push_back(setting);
    }
  }
  // As every plug-in these tests preload into a sanitized zemb.
  settings.insert(settings.end(), {preload, asan + ":verify_asan_link_order=0:strict_string_checks=0"});
  const pid_t pid = Spawn({executable}, EnvironmentWith(settings), errFile);
  if (pid < 0) ADD_FAILURE() << "cannot start " << executable;
  return pid;
}

// Whether the process has a handler for SIGTERM (the "SigCgt" mask of its status): zemb catches it from its
// earliest initialisation, before the shared libraries'.
inline bool CatchesTerminationSignals(pid_t pid) {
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
bool WaitUntil(Cond cond, std::chrono::seconds bound = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits for the process to end within the bound: false when it has not.
inline bool WaitForExit(pid_t pid, int& status, std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Waits for the process to end within the bound (a generous while), and kills it when it does not: its wait
// status, and whether it ended by itself.
inline bool AwaitEnd(pid_t pid, int& status, std::chrono::seconds bound = std::chrono::seconds(120)) {
  if (WaitForExit(pid, status, bound)) return true;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

// The process of that name whose parent is parent; 0 when there is none.
inline pid_t ChildNamed(pid_t parent, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string number = entry.path().filename().string();
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    // "<pid> (<name>) <state> <parent's pid> ...", read while the process lives.
    std::ifstream stat(entry.path() / "stat");
    pid_t pid = 0, ppid = 0;
    std::string comm, state;
    if (stat >> pid >> comm >> state >> ppid && ppid == parent && comm == "(" + name + ")") return pid;
  }
  return 0;
}

// Whether the process has ended (a process that is not this one's child may stay a zombie until its new
// parent reaps it).
inline bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  pid_t read = 0;
  std::string comm, state;
  return !(stat >> read >> comm >> state) || state == "Z";
}

// The folders of a run under root: work, data and runtime (its owner's alone, as XDG_RUNTIME_DIR must be);
// the work folder.
inline std::filesystem::path MakeRunFolders(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "work");
  std::filesystem::create_directories(root / "data");
  std::filesystem::create_directory(root / "runtime");
  std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
  return root / "work";
}

}  // namespace zemb_process
