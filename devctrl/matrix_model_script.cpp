#include "devctrl/matrix_model_script.h"

#include <algorithm>
#include <future>

#include "devctrl/matrix_script_notice.h"
#include "platform/debug_output.h"

CMatrixModelScript::CMatrixModelScript(std::shared_ptr<const std::string> model, MATRIX_SCRIPT_LIMITS limits,
                                       std::shared_ptr<CMatrixScriptLane> lane)
    : model_(std::move(model)), limits_(limits), lane_(std::move(lane)), number_(lane_->Join()) {}

CMatrixModelScript::~CMatrixModelScript() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // What is left to do fails at once and is not reported.
  lane_->Leave(number_);
  // Only a fault it told is withdrawn.
  if (const platform::DeviceFault told = told_; told != platform::DeviceFault::kNone &&
                                                 told != platform::DeviceFault::kNoLongerDriven) {
    platform::ReportDeviceNotice(platform::DeviceKind::kMatrixModel, *model_, "",
                                 platform::DeviceFault::kNoLongerDriven, "");
  }
}

void CMatrixModelScript::StartBuild(std::string script) {
  {
    std::lock_guard lock(mutex_);
    // A script that failed by itself fails again; one that failed for another reason may build now, once
    // its pause is over (else the next switch after it tries).
    if (script == script_ && (buildsPending_ > 0 || built_.ok || !built_.transient || Clock::now() < retryAt_)) {
      return;
    }
    script_ = script;
    ++buildsPending_;
  }
  lane_->Post(number_, [this, script = std::move(script)](CMatrixScriptProcess* process,
                                                           const std::string& unavailable) {
    BuildNow(process, unavailable, script);
  });
}

namespace {

// How long a switch waits for a process to say hello: as long as a run may hold it on the clock.
std::chrono::milliseconds SwitchStartWait(const MATRIX_SCRIPT_LIMITS& limits) {
  return limits.runTime * std::max<std::uint32_t>(limits.wallFactor, 1);
}

// A build or run that found no process to work in.
MATRIX_SCRIPT_BUILD Unavailable(const std::string& reason) {
  MATRIX_SCRIPT_BUILD build;
  build.outcome = MATRIX_SCRIPT_OUTCOME::kEnded;
  build.failure = reason;
  build.notes.push_back(MatrixScriptNotUsedNote(reason));
  build.transient = true;
  return build;
}

// A run that did not come about: its build failed, or it waits for its pause after failures.
MATRIX_SCRIPT_RUN NotRun(MATRIX_SCRIPT_OUTCOME outcome, const std::string& reason, bool transient) {
  MATRIX_SCRIPT_RUN run;
  run.outcome = outcome == MATRIX_SCRIPT_OUTCOME::kTimedOut ? outcome : MATRIX_SCRIPT_OUTCOME::kEnded;
  run.failure = reason;
  run.report = "\nThe script could not be run: " + reason + ".\n";
  run.transient = transient;
  return run;
}

}  // namespace

void CMatrixModelScript::BuildNow(CMatrixScriptProcess* process, const std::string& unavailable,
                                  const std::string& script) {
  const MATRIX_SCRIPT_BUILD build =
      process ? process->Build(number_, script, limits_, kScriptProcessStartBound) : Unavailable(unavailable);
  Record(build, script);
  {
    std::lock_guard lock(mutex_);
    --buildsPending_;
  }
  changed_.notify_all();
}

void CMatrixModelScript::Record(const MATRIX_SCRIPT_BUILD& build, const std::string& script) {
  if (!Stopping()) {
    for (const std::string& note : build.notes) platform::DebugOutput(note);
    Tell(build.Ok() ? platform::DeviceFault::kNone : platform::DeviceFault::kScriptNotUsed, build.failure,
         build.transient);
  }
  {
    std::lock_guard lock(mutex_);
    built_ = {build.Ok(), build.transient, build.failure, build.globals};
    builtScript_ = script;
  }
  CountSetback(build.Ok(), build.transient, build.failure);
}

void CMatrixModelScript::CountSetback(bool ok, bool transient, const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (ok || !transient) {
    setbacks_ = 0;
    retryAt_ = {};
    return;
  }
  ++setbacks_;
  setbackReason_ = reason;
  // The first is tried again at once; after that the pause doubles.
  const auto& options = lane_->Options();
  auto pause = std::chrono::milliseconds::zero();
  if (setbacks_ > 1) {
    pause = options.retryFirst;
    for (int i = 2; i < setbacks_ && pause < options.retryLongest; ++i) pause *= 2;
    pause = std::min(pause, options.retryLongest);
  }
  retryAt_ = Clock::now() + pause;
}

bool CMatrixModelScript::Stopping() {
  // What fails as the program ends is no news of the script.
  if (lane_->Options().stop->IsSet()) return true;
  std::lock_guard lock(mutex_);
  return stopping_;
}

void CMatrixModelScript::Tell(platform::DeviceFault fault, const std::string& reason, bool transient) {
  if (model_->empty()) return;
  if (told_.exchange(fault) == fault && fault == platform::DeviceFault::kNone) return;
  TellMatrixScript(*model_, fault, reason, transient);
}

CMatrixModelScript::BUILT CMatrixModelScript::Built() {
  {
    std::lock_guard lock(mutex_);
    if (buildsPending_ == 0) return built_;
  }
  // Someone waits: the builds go before the other models' work. No switch waits: a start has its usual time.
  lane_->Post(number_, [](CMatrixScriptProcess*, const std::string&) {}, kScriptProcessStartBound);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return buildsPending_ == 0; });
  return built_;
}

MATRIX_SCRIPT_RUN CMatrixModelScript::Run(const SWITCH_ROUTES& routes) {
  std::promise<MATRIX_SCRIPT_RUN> done;
  std::future<MATRIX_SCRIPT_RUN> result = done.get_future();
  lane_->Post(
      number_,
      [&](CMatrixScriptProcess* process, const std::string& unavailable) {
        done.set_value(RunNow(process, unavailable, routes));
      },
      SwitchStartWait(limits_));
  return result.get();
}

MATRIX_SCRIPT_RUN CMatrixModelScript::RunNow(CMatrixScriptProcess* process, const std::string& unavailable,
                                             const SWITCH_ROUTES& routes) {
  BUILT built;
  std::string script;
  std::string waiting;  // the reason of the failures whose pause is not over
  {
    std::lock_guard lock(mutex_);
    built = built_;
    script = builtScript_;
    if (setbacks_ > 0 && Clock::now() < retryAt_) waiting = setbackReason_;
  }
  // Nothing to run: no script, or one that failed by itself.
  if (!built.ok && !built.transient) return {};
  if (!waiting.empty()) return NotRun(MATRIX_SCRIPT_OUTCOME::kEnded, waiting, true);
  if (!process) {
    if (!Stopping()) Tell(platform::DeviceFault::kScriptFailed, unavailable, true);
    CountSetback(false, true, unavailable);
    return NotRun(MATRIX_SCRIPT_OUTCOME::kEnded, unavailable, true);
  }
  if (!built.ok || !process->Holds(number_)) {
    const MATRIX_SCRIPT_BUILD rebuilt = process->Build(number_, script, limits_, SwitchStartWait(limits_));
    Record(rebuilt, script);
    if (!rebuilt.Ok()) return NotRun(rebuilt.outcome, rebuilt.failure, rebuilt.transient);
  }
  MATRIX_SCRIPT_RUN run = process->Run(number_, routes);
  // A run without a script has nothing to say.
  if (!Stopping() && (run.Ok() || !run.failure.empty())) {
    Tell(run.Ok() ? platform::DeviceFault::kNone : platform::DeviceFault::kScriptFailed, run.failure, run.transient);
  }
  CountSetback(run.Ok(), run.transient, run.failure);
  return run;
}

CMatrixModelScripts::CMatrixModelScripts(MATRIX_SCRIPT_POOL_OPTIONS options) : pool_(std::move(options)) {}

std::shared_ptr<CMatrixModelScript> CMatrixModelScripts::For(const std::string& model,
                                                               const MATRIX_SCRIPT_LIMITS& limits) {
  if (model.empty()) {
    return std::make_shared<CMatrixModelScript>(std::make_shared<const std::string>(), limits, pool_.Lane());
  }
  std::lock_guard lock(mutex_);
  const auto [first, last] = scripts_.equal_range(model);
  for (auto held = first; held != last;) {
    const std::shared_ptr<CMatrixModelScript> script = held->second.script.lock();
    if (!script) {
      held = scripts_.erase(held);
      continue;
    }
    if (script->Limits() == limits) return script;
    ++held;
  }
  // The scripts of models that no runner holds any more go once there are as many as live ones.
  if (scripts_.size() >= 2 * swept_) {
    std::erase_if(scripts_, [](const auto& held) { return held.second.script.expired(); });
    swept_ = std::max<std::size_t>(scripts_.size(), 64);
  }
  auto shared = std::make_shared<const std::string>(model);
  auto script = std::make_shared<CMatrixModelScript>(shared, limits, pool_.Lane());
  const std::string_view key = *shared;
  scripts_.emplace(key, HELD{std::move(shared), script});
  return script;
}
