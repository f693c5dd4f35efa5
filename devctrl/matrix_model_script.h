#pragma once
// The switch script of one matrix model, shared by every matrix of that model. It is built on a lane of the
// script processes (matrix_script_pool.h) beside whoever asked for it, so that no one waits for a build but a
// switch that needs it; every switch and release of the model's matrices runs there after the builds asked
// for before it. When the lane's process no longer holds the model's engine (the process died or was ended,
// or let the engine go to make room for another model's), the switch builds the script again first: its
// global variables start anew. A build or run that fails is named in the debug output with the model and the
// reason, and a named model's fault is on the status line (platform/device_notice.h) until a later build or
// run of it succeeds. A script that failed to build by itself is not built again until its text changes; a
// failure it did not cause (see MATRIX_SCRIPT_BUILD::transient) is tried again at the next switch, and after
// more such failures in a row not before a pause that doubles each time. Once the program is to end, builds and
// runs fail at once (matrix_script_pool.h), and no failure is told.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devctrl/matrix_script_pool.h"
#include "platform/device_notice.h"
#include "server/incompatible_apps.h"

class CMatrixModelScript {
 public:
  // model may be empty: a script of no named model, reported without a name. The model is shared, not
  // copied: it may hold megabytes.
  CMatrixModelScript(std::shared_ptr<const std::string> model, MATRIX_SCRIPT_LIMITS limits,
                     std::shared_ptr<CMatrixScriptLane> lane);
  // Stops what runs for it (it fails at once) and lets its engine go.
  ~CMatrixModelScript();
  CMatrixModelScript(const CMatrixModelScript&) = delete;
  CMatrixModelScript& operator=(const CMatrixModelScript&) = delete;

  const std::string& Model() const { return *model_; }
  const MATRIX_SCRIPT_LIMITS& Limits() const { return limits_; }

  // Starts building the script (narrow text) and returns; nothing is started when the script is the one
  // built or being built already, unless its build failed by no fault of its own and may be tried again.
  void StartBuild(std::string script);

  struct BUILT {
    bool ok = false;
    bool transient = false;  // see MATRIX_SCRIPT_BUILD
    std::string failure;     // why not, in a few words
    MATRIX_SCRIPT_GLOBALS globals;
  };
  // Waits for the builds started so far: the last one's outcome.
  BUILT Built();
  // Waits for the builds started so far, then runs make_code on the routes. The run's globals are the build's.
  MATRIX_SCRIPT_RUN Run(const SWITCH_ROUTES& routes);
  // From any thread: a run's code was not sent, for that reason (told as a failed switch, until one works).
  void TellCodeRefused(const std::string& reason) { Tell(platform::DeviceFault::kScriptFailed, reason); }

 private:
  using Clock = std::chrono::steady_clock;

  // On the lane's thread.
  void BuildNow(CMatrixScriptProcess* process, const std::string& unavailable, const std::string& script);
  MATRIX_SCRIPT_RUN RunNow(CMatrixScriptProcess* process, const std::string& unavailable, const SWITCH_ROUTES& routes);
  // Tells of the build and keeps its outcome.
  void Record(const MATRIX_SCRIPT_BUILD& build, const std::string& script);
  // Counts a failure the script did not cause (or clears the count, after any other outcome).
  void CountSetback(bool ok, bool transient, const std::string& reason);
  bool Stopping();  // once the destructor began or the program is to end, what finishes is not reported
  // The debug output's line on a failure, and the model's notice (kNone: it works). A success after a
  // success is told once: every switch succeeds, and the model may hold megabytes.
  void Tell(platform::DeviceFault fault, const std::string& reason, bool transient = false);

  const std::shared_ptr<const std::string> model_;
  const MATRIX_SCRIPT_LIMITS limits_;
  const std::shared_ptr<CMatrixScriptLane> lane_;
  const SCRIPT_MODEL number_;
  // What the last notice told (kNoLongerDriven: none was told).
  std::atomic<platform::DeviceFault> told_{platform::DeviceFault::kNoLongerDriven};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::string script_;       // the last script asked for
  std::string builtScript_;  // the script of the last build made
  int buildsPending_ = 0;
  BUILT built_;
  int setbacks_ = 0;            // failures in a row that the script did not cause
  std::string setbackReason_;  // the last one's
  Clock::time_point retryAt_;  // not tried again before, after such a failure
};

// The scripts of the matrix models, one for each model (named without regard to case) and set of limits
// while a runner holds it, on the lanes of one pool.
class CMatrixModelScripts {
 public:
  explicit CMatrixModelScripts(MATRIX_SCRIPT_POOL_OPTIONS options = {});

  // The model's script, made when no runner holds one; a script of its own for an empty model.
  std::shared_ptr<CMatrixModelScript> For(const std::string& model, const MATRIX_SCRIPT_LIMITS& limits);

 private:
  // The key views the model it holds: a model is held once, however long, and compared in place.
  struct HELD {
    std::shared_ptr<const std::string> model;
    std::weak_ptr<CMatrixModelScript> script;
  };

  CMatrixScriptPool pool_;
  std::mutex mutex_;
  std::multimap<std::string_view, HELD, NoCaseTextLess> scripts_;
  std::size_t swept_ = 64;  // entries after the last sweep of those no runner holds
};
