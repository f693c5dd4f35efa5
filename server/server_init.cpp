/*
 * Brings the server's components up one after another and takes them down again. Start-up walks a
 * table of names and components, times each Init and stops at the first failure, whose name and
 * result become the outcome. The report is gathered in memory and logged in one piece at the end.
 * Shut-down calls every Uninit whatever start-up achieved.
 */
#include "server/server_init.h"

#include <charconv>
#include <memory>
#include <sstream>

#include "platform/clock.h"
#include "server/debug_log.h"
#include "server/default_options.h"
#include "server/msg_broadcaster.h"

namespace {

// Times one stretch of the start and writes its elapsed time into a report.
class StepTimer {
 public:
  StepTimer() : start_(platform::MonotonicMs()) {}
  void WriteElapsed(std::ostream& out) const {
    const double seconds = static_cast<double>(platform::MonotonicMs() - start_) / 1000.0;
    out << ElapsedTimeText(seconds);
  }

 private:
  std::uint64_t start_;
};

// A 64-bit value needs at most 16 hex digits. to_chars adds no terminator, so the string is built
// from the range: 255 gives "ff".
std::string Hex(std::uint64_t value) {
  char digits[17];
  auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return std::string(digits, end);
}

struct Step {
  const char* name;
  IServerComponent& component;
};

}  // namespace

std::string ElapsedTimeText(double seconds) {
  char number[32];
  auto end = std::to_chars(number, number + sizeof number, seconds, std::chars_format::general, 6).ptr;
  return " elapsed time=" + std::string(number, end) + "s. " + ' ';
}

ServerInitOutcome ServerInit(const ServerComponents& components) {
  auto report = std::make_unique<std::ostringstream>();
  std::ostringstream total;
  total << "\nserver init";
  // Started before the default options are set, so the total covers them as well as the
  // components.
  const StepTimer totalTimer;

  SetDefaultOptions();

  const Step steps[] = {
      {"CDeviceControllerMgr", components.deviceControllers},
      {"CSPathFinder", components.pathFinder},
      {"CMDeviceWall", components.multiDeviceWall},
      {"CPreviewWall", components.previewWall},
      {"CMultiWall", components.wallManager},
      {"CZavQTX5000Mgr", components.boardManager},
      {kResourceManagerStep, components.resourceManager},
      {"CLORQReqDispatcher", components.requestDispatcher},
  };
  ServerInitOutcome outcome;
  for (const Step& step : steps) {
    *report << '\n' << step.name;
    const StepTimer stepTimer;
    *report << " init";
    const RESULT_PAIR result = step.component.Init();
    if (result.Failed()) {
      *report << " failed(0x" << Hex(result.Value()) << ").";
      stepTimer.WriteElapsed(*report);
      // The non-empty name is what makes outcome.Failed() true; the components after this one get
      // no Init.
      outcome.failedStep = step.name;
      outcome.result = result;
      break;
    }
    stepTimer.WriteElapsed(*report);
  }
  // The dispatcher's step starts the broadcaster; a start that stopped earlier must not leave the
  // operator window without the messages of the components that did come up.
  if (outcome.Failed() && !components.broadcaster.IsRunning()) components.broadcaster.Start();

  totalTimer.WriteElapsed(total);
  *report << total.str() << "\npress q or Q to exit...";
  // Without a debug log the report is dropped, but the outcome still reaches the caller.
  if (auto log = GetDebugLog()) log->LogWideStream(report);
  return outcome;
}

// Not the reverse of start-up: the resource manager comes up seventh of eight but goes down last.
int ServerUninit(const ServerComponents& components) {
  components.requestDispatcher.Uninit();
  components.broadcaster.Stop();
  components.wallManager.Uninit();
  components.boardManager.Uninit();
  components.multiDeviceWall.Uninit();
  components.previewWall.Uninit();
  components.pathFinder.Uninit();
  components.deviceControllers.Uninit();
  components.resourceManager.Uninit();
  ReleaseDefaultOptions();
  return 0;
}
