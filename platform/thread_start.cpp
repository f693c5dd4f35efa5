#include "platform/thread_start.h"

#include <string>
#include <system_error>

#include "platform/problem_report.h"

namespace platform {

bool StartThread(std::thread& thread, std::function<void()> work, std::string_view what) {
  try {
    thread = std::thread(std::move(work));
  } catch (const std::system_error& error) {
    ReportProblem(std::string(what) + " cannot start: " + error.code().message());
    return false;
  }
  return true;
}

}  // namespace platform
