#pragma once
// Starting the built zemb for a test: on the offscreen platform, with its own work and data folders, its
// standard error in a file, and the environment of the test less every ZEMB_ variable but those given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zemb_process {

// The pid, or -1 (with a test failure) when zemb cannot be started. extraEnv holds "NAME=value" entries.
inline pid_t SpawnZemb(const std::filesystem::path& work, const std::filesystem::path& data,
                       const std::vector<std::string>& extraEnv, const std::filesystem::path& errFile) {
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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only its own descriptors: the test's sockets (a simulator's listening one) are not the program's.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string exe = ZEMB_EXE;
  char* argv[] = {exe.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    return -1;
  }
  return pid;
}

// Whether the process has a handler for SIGTERM (the "SigCgt" mask of its status): zemb catches it once its
// window is up.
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

}  // namespace zemb_process
