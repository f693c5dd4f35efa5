#pragma once
// The switch script of one matrix model, shared by every matrix of that model: built once, in a script process
// of its own (matrix_script_process.h), on a thread of its own beside whoever asked for it, so that no one
// waits for a build but a switch that needs it; every switch and release of the model's matrices runs there
// after the builds asked for before it. A build or run that fails is named in the debug output with the model
// and the reason, and a named model's fault is on the status line (platform/device_notice.h) until a later
// build or run of it succeeds.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devctrl/matrix_script_process.h"
#include "platform/device_notice.h"

class CMatrixModelScript {
 public:
  // model may be empty: a script of no named model, reported without a name.
  CMatrixModelScript(std::string model, MATRIX_SCRIPT_LIMITS limits);
  // Stops what runs (it fails at once) and ends the script process.
  ~CMatrixModelScript();
  CMatrixModelScript(const CMatrixModelScript&) = delete;
  CMatrixModelScript& operator=(const CMatrixModelScript&) = delete;

  const std::string& Model() const { return model_; }
  const MATRIX_SCRIPT_LIMITS& Limits() const { return process_.Limits(); }

  // Starts building the script (narrow text) and returns; nothing is started when the script is the one
  // built or being built already, unless its build failed.
  void StartBuild(std::string script);

  struct BUILT {
    bool ok = false;
    bool transient = false;  // see MATRIX_SCRIPT_BUILD
    std::string failure;  // why not, in a few words
    MATRIX_SCRIPT_GLOBALS globals;
  };
  // Waits for the builds started so far: the last one's outcome.
  BUILT Built();
  // Waits for the builds started so far, then runs make_code on the routes. The run's globals are the build's.
  MATRIX_SCRIPT_RUN Run(const SWITCH_ROUTES& routes);
  // From any thread: a run's code was not sent, for that reason (told as a failed switch, until one works).
  void TellCodeRefused(const std::string& reason) { Tell(platform::DeviceFault::kScriptFailed, reason); }

 private:
  void Post(std::function<void()> job);
  void Work();
  void BuildNow(const std::string& script);
  bool Stopping();  // once the destructor began, what finishes is not reported
  // The debug output's line on a failure, and the model's notice (kNone: it works). A success after a
  // success is told once: every switch succeeds, and the model may hold megabytes.
  void Tell(platform::DeviceFault fault, const std::string& reason);

  const std::string model_;
  CMatrixScriptProcess process_;  // used on the worker thread only (but for Cancel)
  // What the last notice told (kNoLongerDriven: none was told).
  std::atomic<platform::DeviceFault> told_{platform::DeviceFault::kNoLongerDriven};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::string script_;    // the last script asked for
  int buildsPending_ = 0;
  BUILT built_;
  std::thread worker_;  // last: starts once the rest is ready
};

// The scripts of the matrix models, one for each model (named without regard to case) and set of limits
// while a runner holds it.
class CMatrixModelScripts {
 public:
  // The model's script, made when no runner holds one; a script of its own for an empty model.
  std::shared_ptr<CMatrixModelScript> For(const std::string& model, const MATRIX_SCRIPT_LIMITS& limits);

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<CMatrixModelScript>> scripts_;
};
