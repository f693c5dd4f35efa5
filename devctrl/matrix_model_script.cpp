#include "devctrl/matrix_model_script.h"

#include <algorithm>
#include <future>

#include "devctrl/matrix_script_notice.h"
#include "platform/debug_output.h"
#include "platform/device_notice.h"
#include "platform/text.h"

CMatrixModelScript::CMatrixModelScript(std::string model, MATRIX_SCRIPT_LIMITS limits)
    : model_(std::move(model)), process_(limits), worker_([this] { Work(); }) {}

CMatrixModelScript::~CMatrixModelScript() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // What is left to do fails at once and is not reported.
  process_.Cancel();
  changed_.notify_all();
  worker_.join();
  // Only a fault it told is withdrawn.
  if (const platform::DeviceFault told = told_; told != platform::DeviceFault::kNone &&
                                                 told != platform::DeviceFault::kNoLongerDriven) {
    platform::ReportDeviceNotice(
        {platform::DeviceKind::kMatrixModel, model_, "", platform::DeviceFault::kNoLongerDriven, ""});
  }
}

void CMatrixModelScript::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void CMatrixModelScript::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void CMatrixModelScript::StartBuild(std::string script) {
  {
    std::lock_guard lock(mutex_);
    // A script that failed by itself fails again; one that ran out of time may have met a busy machine, and a
    // process that could not be started may be there now.
    if (script == script_ && (buildsPending_ > 0 || built_.ok || !built_.transient)) return;
    script_ = script;
    ++buildsPending_;
  }
  Post([this, script = std::move(script)] { BuildNow(script); });
}

void CMatrixModelScript::BuildNow(const std::string& script) {
  const MATRIX_SCRIPT_BUILD build = process_.Build(script);
  if (!Stopping()) {
    for (const std::string& note : build.notes) platform::DebugOutput(note);
    Tell(build.Ok() ? platform::DeviceFault::kNone : platform::DeviceFault::kScriptNotUsed, build.failure);
  }
  {
    std::lock_guard lock(mutex_);
    built_ = {build.Ok(), build.transient, build.failure, build.globals};
    --buildsPending_;
  }
  changed_.notify_all();
}

bool CMatrixModelScript::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void CMatrixModelScript::Tell(platform::DeviceFault fault, const std::string& reason) {
  if (model_.empty()) return;
  if (told_.exchange(fault) == fault && fault == platform::DeviceFault::kNone) return;
  TellMatrixScript(model_, fault, reason);
}

CMatrixModelScript::BUILT CMatrixModelScript::Built() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return buildsPending_ == 0; });
  return built_;
}

MATRIX_SCRIPT_RUN CMatrixModelScript::Run(const SWITCH_ROUTES& routes) {
  std::promise<MATRIX_SCRIPT_RUN> done;
  std::future<MATRIX_SCRIPT_RUN> result = done.get_future();
  Post([&] {
    MATRIX_SCRIPT_RUN run = process_.Run(routes);
    // A run without a script (its build failed) has nothing to say.
    if (!Stopping() && (run.Ok() || !run.failure.empty())) {
      Tell(run.Ok() ? platform::DeviceFault::kNone : platform::DeviceFault::kScriptFailed, run.failure);
    }
    done.set_value(std::move(run));
  });
  return result.get();
}

std::shared_ptr<CMatrixModelScript> CMatrixModelScripts::For(const std::string& model,
                                                               const MATRIX_SCRIPT_LIMITS& limits) {
  if (model.empty()) return std::make_shared<CMatrixModelScript>(model, limits);
  std::lock_guard lock(mutex_);
  std::erase_if(scripts_, [](const std::weak_ptr<CMatrixModelScript>& script) { return script.expired(); });
  for (const auto& held : scripts_) {
    const std::shared_ptr<CMatrixModelScript> script = held.lock();
    if (script && platform::EqualsNoCase(script->Model(), model) && script->Limits() == limits) return script;
  }
  auto script = std::make_shared<CMatrixModelScript>(model, limits);
  scripts_.push_back(script);
  return script;
}
