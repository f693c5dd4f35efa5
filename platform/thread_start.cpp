/*
 * Turns the std::system_error that std::thread throws when no thread can be had into a reported
 * problem and a false result.
 */
#include "platform/thread_start.h"

#include <string>
#include <system_error>

#include "platform/words.h"

#include "platform/problem_report.h"

namespace platform {

bool StartThread(std::thread& thread, std::function<void()> work, const WORDS& what) {
  try {
    // Assigning to a thread that is still joinable calls std::terminate, which the catch below
    // cannot stop.
    thread = std::thread(std::move(work));
  } catch (const std::system_error& error) {
    ReportProblem(what + WORDS{" cannot start: ", "无法启动："} + SystemWords(error.code().value()));
    return false;
  }
  return true;
}

}  // namespace platform
