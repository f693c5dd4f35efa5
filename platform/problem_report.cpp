#include "platform/problem_report.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace platform {
namespace {
// Enough for every file the program reads at start; a problem repeated without end does not grow it.
constexpr std::size_t kKeptProblems = 64;

struct Problems {
  std::mutex mutex;
  std::deque<std::string> kept;
  ProblemListener listener;
};

Problems& TheProblems() {
  static Problems problems;
  return problems;
}
}  // namespace

void ReportProblem(std::string_view text) {
  std::string line(text);
  if (line.empty()) return;
  Problems& problems = TheProblems();
  std::lock_guard lock(problems.mutex);
  std::fprintf(stderr, "zemb: %s\n", line.c_str());
  std::fflush(stderr);
  if (problems.kept.size() == kKeptProblems) problems.kept.pop_front();
  problems.kept.push_back(line);
  if (problems.listener) problems.listener(line);
}

void SetProblemListener(ProblemListener listener) {
  Problems& problems = TheProblems();
  std::lock_guard lock(problems.mutex);
  problems.listener = std::move(listener);
  if (!problems.listener) return;
  for (const std::string& problem : problems.kept) problems.listener(problem);
}
}  // namespace platform
