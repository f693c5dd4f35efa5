/*
 * Prints each problem, keeps it in a bounded queue and passes it to the listener, all under one
 * mutex that also guards the language. A listener installed late is first given the queue, then
 * each new problem as it is reported.
 */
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
  std::deque<WORDS> kept;
  ProblemListener listener;
  bool chinese = false;
};

// Built at the first call, so problems can be reported even while other static objects are being
// initialised.
Problems& TheProblems() {
  static Problems problems;
  return problems;
}
}  // namespace

void ReportProblem(const WORDS& words) {
  if (words.empty()) return;
  Problems& problems = TheProblems();
  std::lock_guard lock(problems.mutex);
  std::fprintf(stderr, "zemb: %s\n", (problems.chinese ? words.zh : words.en).c_str());
  std::fflush(stderr);
  // The 65th problem pushes out the first.
  if (problems.kept.size() == kKeptProblems) problems.kept.pop_front();
  problems.kept.push_back(words);
  // Called with the mutex held, which is not recursive: a listener that calls any function here
  // would deadlock.
  if (problems.listener) problems.listener(words);
}

void ReportProblem(std::string_view text) { ReportProblem(WORDS::Same(std::string(text))); }

void SetProblemLanguage(bool chinese) {
  Problems& problems = TheProblems();
  std::lock_guard lock(problems.mutex);
  problems.chinese = chinese;
}

std::string InProblemLanguage(const WORDS& words) {
  Problems& problems = TheProblems();
  std::lock_guard lock(problems.mutex);
  return problems.chinese ? words.zh : words.en;
}

void SetProblemListener(ProblemListener listener) {
  Problems& problems = TheProblems();
  std::lock_guard lock(problems.mutex);
  problems.listener = std::move(listener);
  if (!problems.listener) return;
  for (const WORDS& problem : problems.kept) problems.listener(problem);
}
}  // namespace platform
