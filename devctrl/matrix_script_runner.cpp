#include "devctrl/matrix_script_runner.h"

#include <algorithm>
#include <sstream>

#include "devctrl/comm_base.h"
#include "devctrl/devctrl_host.h"
#include "devctrl/matrix_commands.h"
#include "devctrl/matrix_model_script.h"
#include "platform/debug_output.h"
#include "platform/stop_latch.h"
#include "platform/text.h"
#include "server/debug_log.h"

CMatrixScriptRunner::CMatrixScriptRunner(MATRIX_SCRIPT_LIMITS limits) : limits_(limits) {}

CMatrixScriptRunner::~CMatrixScriptRunner() = default;

std::shared_ptr<CMatrixModelScript> CMatrixScriptRunner::Script() const {
  std::lock_guard lock(mutex_);
  return script_;
}

void CMatrixScriptRunner::StartBuild(const std::string& model, std::string_view script) {
  std::shared_ptr<CMatrixModelScript> modelScript;
  {
    std::lock_guard lock(mutex_);
    if (!script_ || !platform::EqualsNoCase(script_->Model(), model)) script_ = DevCtrlHost()->scripts->For(model, limits_);
    modelScript = script_;
  }
  modelScript->StartBuild(std::string(script));
}

void CMatrixScriptRunner::StartRebuild(std::string_view script) {
  std::shared_ptr<CMatrixModelScript> modelScript;
  {
    std::lock_guard lock(mutex_);
    if (!script_) script_ = DevCtrlHost()->scripts->For({}, limits_);
    modelScript = script_;
  }
  modelScript->StartBuild(std::string(script));
}

std::string CMatrixScriptRunner::Model() const {
  const auto script = Script();
  return script ? script->Model() : std::string();
}

bool CMatrixScriptRunner::Build(std::string_view script) {
  StartRebuild(script);
  return HasScript();
}

bool CMatrixScriptRunner::HasScript() const {
  const auto script = Script();
  return script && script->Built().ok;
}

MATRIX_SCRIPT_GLOBALS CMatrixScriptRunner::Globals() const {
  const auto script = Script();
  return script ? script->Built().globals : MATRIX_SCRIPT_GLOBALS{};
}

std::string CMatrixScriptRunner::BuildFailure() const {
  const auto script = Script();
  return script ? script->Built().failure : std::string();
}

void CMatrixScriptRunner::MakeCode(CCommBase& port, const SWITCH_ROUTES& routes, std::uint32_t* delayMs,
                                   MATRIX_MODE mode) {
  const auto script = Script();
  if (!script) return;
  // One call at a time, its commands and pauses not mixed with another's.
  std::lock_guard calling(callMutex_);
  const MATRIX_SCRIPT_RUN run = script->Run(routes);
  if (!run.Ok()) {
    if (!run.report.empty()) platform::DebugOutput(run.report);
    return;
  }
  // A code no matrix needs would hold the caller (the operator's window, for a drop) for as long as its
  // pacing lasts: it fails as a run of the script that fails.
  if (const std::string refusal = MatrixPacingRefusal(run.code, run.globals); !refusal.empty()) {
    platform::DebugOutput("\nThe script's code is not sent: " + refusal + ".\n");
    script->TellCodeRefused(refusal);
    return;
  }
  SendCode(run.code, run.globals, port, mode);
  if (delayMs) *delayMs = run.globals.switchDelayMs;
}

void CMatrixScriptRunner::SendCode(std::string_view code, const MATRIX_SCRIPT_GLOBALS& globals, CCommBase& port,
                                   MATRIX_MODE mode) {
  if (code.empty()) return;
  const auto host = DevCtrlHost();
  auto log = host->log->IsEnabled() ? std::make_unique<std::ostringstream>() : nullptr;
  const bool offline = host->isOffline && host->isOffline();
  const char* word = mode == MATRIX_MODE::kSwitch ? "switch" : "release";
  const auto send = [&](std::string_view command) {
    if (command.empty()) return;
    // Offline debugging writes nothing at all, and reports what it would have written.
    const bool ok = offline || port.Send({reinterpret_cast<const std::uint8_t*>(command.data()), command.size()});
    if (log) *log << '\n' << word << (ok ? "(ok): " : "(failed): ") << MatrixCommandHex(command);
  };
  // Sends the command nRepeat times with a pause after each write; false when a pause was cut short because
  // the program is ending.
  const auto pause = std::chrono::milliseconds(globals.cmdDelayMs);
  const auto sendPaced = [&](std::string_view command) {
    std::int32_t left = globals.repeat;
    do {
      send(command);
      --left;
      if (pause.count() > 0) {
        if (left < 0) break;
        if (!host->stop->Pause(pause)) return false;
      }
    } while (left > 0);
    return true;
  };
  const MATRIX_COMMANDS commands = SplitMatrixCode(code, globals.sp);
  const auto cut = std::find_if_not(commands.separated.begin(), commands.separated.end(), sendPaced);
  if (cut == commands.separated.end()) {
    if (!commands.trailing.empty()) send(commands.trailing);
  } else {
    const std::size_t all = commands.separated.size() + (commands.trailing.empty() ? 0 : 1);
    platform::DebugOutput(std::string("\nThe program is ending: the ") + word + " stops after command " +
                          std::to_string(cut - commands.separated.begin() + 1) + " of " + std::to_string(all) + ".\n");
  }
  if (log) host->log->LogStream(log);
}
