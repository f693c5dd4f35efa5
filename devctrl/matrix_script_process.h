#pragma once
// The program's link to one matrix-script process (devctrl/script_host), which holds the script engines of
// several models: the engine compiles and runs a script there, so that no script can crash the program,
// hold it or take its memory. The link keeps the scripts' time bounds (compiling, the global initialisers,
// each make_code) and checks every answer against the request it answers and the limits the process
// applies; when a bound passes, the process dies or it answers anything else, the process is ended: the
// build or run under way has failed, the engines the process held are gone with it, and the next build
// starts a new process. A failure the script did not cause (the process was killed, stopped or sent a fault
// signal from outside, could not be started, had no thread to compile on, answered garbage, or the machine was
// too busy to give it its time) is said to be transient. Once the program is to end (its stop latch is set),
// the build or run under way fails at once, its process is ended, and every later one fails without starting a
// process; no wait here, nor the destructor, waits for a script or for the process to answer. Not for two
// threads at once, but for Interrupt and Cancel.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devctrl/device_controller.h"
#include "devctrl/matrix_script_limits.h"
#include "devctrl/matrix_script_messages.h"

namespace platform {
class ChildProcess;
class StopLatch;
}  // namespace platform

// The script process's program: zemb_script_host in the running executable's folder, where the build puts
// it beside zemb, unless another was set (test programs set the one their build made).
std::filesystem::path MatrixScriptHostProgram();
void SetMatrixScriptHostProgram(std::filesystem::path program);

// How long a process may take to start and say hello when no switch waits for it: a machine under load takes
// long to load it, a missing or broken program fails at once.
inline constexpr std::chrono::milliseconds kScriptProcessStartBound{10000};

struct MATRIX_SCRIPT_BUILD {
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string failure;             // why the script cannot be used, in a few words; empty when built
  std::vector<std::string> notes;  // what the build has to say in the debug output, in order
  MATRIX_SCRIPT_GLOBALS globals;
  bool transient = false;  // the failure was not the script's doing, and may not come again
  bool Ok() const { return outcome == MATRIX_SCRIPT_OUTCOME::kDone; }
};

struct MATRIX_SCRIPT_RUN {
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string code;     // what make_code made, when it finished
  std::string report;   // what the debug output gets when it did not
  std::string failure;  // the same in a few words
  MATRIX_SCRIPT_GLOBALS globals;  // of the build that ran
  bool transient = false;         // as for a build
  bool Ok() const { return outcome == MATRIX_SCRIPT_OUTCOME::kDone; }
};

class CMatrixScriptProcess {
 public:
  // Engines one process holds at once: each may hold up to its memory limit, and the process's address space
  // is bounded (script_host_main.cpp).
  static constexpr std::size_t kDefaultEngines = 16;

  // stop is the program's end; null: the program's own (platform::ProgramStop).
  explicit CMatrixScriptProcess(std::filesystem::path program = MatrixScriptHostProgram(),
                                std::size_t maxEngines = kDefaultEngines,
                                std::shared_ptr<const platform::StopLatch> stop = nullptr);
  // Ends the process at once, whatever it does.
  ~CMatrixScriptProcess();
  CMatrixScriptProcess(const CMatrixScriptProcess&) = delete;
  CMatrixScriptProcess& operator=(const CMatrixScriptProcess&) = delete;

  // Builds the model's script (narrow text) within the limits, in place of its last one; when the process
  // holds as many engines as it may, the one used longest ago is let go first. A process started for it has
  // startBound to say hello.
  MATRIX_SCRIPT_BUILD Build(SCRIPT_MODEL model, std::string_view script, const MATRIX_SCRIPT_LIMITS& limits,
                            std::chrono::milliseconds startBound = kScriptProcessStartBound);
  // Whether the running process holds the model's last build. A process that died, or wrote what no one asked
  // for, since its last answer is ended first (the debug output says how), and holds nothing.
  bool Holds(SCRIPT_MODEL model);
  // Runs make_code of the model's build that the process holds; kFailed without a report when it holds none.
  MATRIX_SCRIPT_RUN Run(SCRIPT_MODEL model, const SCRIPT_ROUTES& routes);
  // The same with the inputs ascending, each with its outputs ascending.
  MATRIX_SCRIPT_RUN Run(SCRIPT_MODEL model, const SWITCH_ROUTES& routes);
  // The process lets the model's engine go.
  void Forget(SCRIPT_MODEL model);
  // Ends the process, if one runs, and all it holds; the next build starts a new one.
  void End();
  bool Running() const;

  // From any thread: the exchange for the model under way fails at once (the process is ended), and so does
  // every later one for it: the model is gone.
  void Interrupt(SCRIPT_MODEL model);
  // From any thread: what runs now fails at once, and so does all that follows.
  void Cancel();
  // From any thread: a start under way or to come (a process that has not said hello yet) ends by that time
  // at the latest, failing what waits for it: a switch waits behind it.
  void HurryStart(std::chrono::steady_clock::time_point by);
  // Between exchanges, in place of the time set before: starts end by then (none: by their own bounds). A
  // start for work that waits since waitingSince fails at once when a start was cut short since then, so
  // that a switch does not wait for a hello twice.
  void SetHurry(std::optional<std::chrono::steady_clock::time_point> by,
                std::optional<std::chrono::steady_clock::time_point> waitingSince);

 private:
  struct FRAME;
  struct FAILURE;
  struct BOUND;
  struct HELD {
    MATRIX_SCRIPT_LIMITS limits;
    MATRIX_SCRIPT_GLOBALS globals;
    std::uint64_t lastUse = 0;
  };

  // The running process, started when there is none; null, with the reason, when none could be started.
  platform::ChildProcess* Process(std::chrono::milliseconds startBound, FAILURE& failure);
  // Whether an exchange for the model may begin (it was not interrupted); the process then knows whose it is.
  bool BeginExchange(SCRIPT_MODEL model, FAILURE& failure);
  void EndExchange();
  bool ReadFrame(const BOUND& bound, std::size_t maxLength, FRAME& frame, FAILURE& failure);
  bool Receive(std::span<std::uint8_t> bytes, const BOUND& bound, FAILURE& failure);
  bool WriteFrame(const std::vector<std::uint8_t>& frame, const BOUND& bound, FAILURE& failure);
  // A bound of the script's time from now (the process's processor time counts), or of the start's.
  BOUND ScriptBound(std::chrono::milliseconds limit, std::uint32_t wallFactor, std::string late,
                    std::string phase) const;
  // Ends the process and says why: a transient failure unless the script caused it (died of a fault).
  FAILURE Ended(std::string reason, bool transient);
  FAILURE EndedBy(int io, const BOUND& bound);
  // Lets the engine used longest ago go when the process holds as many as it may.
  bool MakeRoom(SCRIPT_MODEL model, FAILURE& failure);
  MATRIX_SCRIPT_BUILD BuildInProcess(SCRIPT_MODEL model, std::string_view script, const MATRIX_SCRIPT_LIMITS& limits,
                                     std::chrono::milliseconds startBound);
  MATRIX_SCRIPT_RUN RunInProcess(SCRIPT_MODEL model, const SCRIPT_ROUTES& routes);

  const std::filesystem::path program_;
  const std::size_t maxEngines_;
  const std::shared_ptr<const platform::StopLatch> stop_;
  mutable std::mutex processMutex_;  // process_, for Interrupt and Cancel, and what follows
  std::unique_ptr<platform::ChildProcess> process_;
  bool cancelled_ = false;
  std::optional<SCRIPT_MODEL> exchangeFor_;  // whose exchange is under way
  std::optional<SCRIPT_MODEL> interrupted_;  // the model whose exchanges fail
  bool processInterrupted_ = false;          // the process's link was cancelled
  using TimeCount = std::chrono::steady_clock::rep;
  std::atomic<TimeCount> hurryBy_{std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
  std::optional<std::chrono::steady_clock::time_point> cutShort_;      // when a start last was, by a hurry
  std::optional<std::chrono::steady_clock::time_point> waitingSince_;  // of the work served
  std::uint32_t sequence_ = 0;
  std::uint64_t uses_ = 0;
  std::map<SCRIPT_MODEL, HELD> held_;  // the engines of the running process
};
