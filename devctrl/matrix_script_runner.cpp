#include "devctrl/matrix_script_runner.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "devctrl/comm_base.h"
#include "devctrl/devctrl_host.h"
#include "devctrl/matrix_command_outcome.h"
#include "devctrl/matrix_commands.h"
#include "devctrl/matrix_model_script.h"
#include "devctrl/matrix_switch_log.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"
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
  auto action = DevCtrlAction();
  // One call at a time, its commands and pauses not mixed with another's.
  std::lock_guard calling(callMutex_);
  const platform::WORDS what =
      mode == MATRIX_MODE::kSwitch ? platform::WORDS{"a switch", "1 次切换"} : platform::WORDS{"a release", "1 次释放"};
  // Nothing is sent once the action is over: its script need not run.
  if (action.Over()) {
    if (!action.StopAsked()) {
      const platform::WORDS why = ActionTimeWords(action);
      platform::DebugOutput("\n" + port.LinkName() + ": " + what.en + " was not sent: " + why.en + ".\n");
      port.TellSwitchNotSent(what, why);
    }
    return;
  }
  const MATRIX_SCRIPT_RUN run = script->Run(routes);
  if (!run.Ok()) {
    if (!run.report.empty()) platform::DebugOutput(run.report);
    // A run that did not come about for want of its process, not for its script's fault: the matrix's windows
    // miss this switch as they would a lost command.
    if (run.transient && !action.StopAsked() && !DevCtrlHost()->stop->IsSet()) {
      port.TellSwitchNotSent(what, {run.failure, "切换脚本进程未能运行（" + run.failure + "）"});
    }
    return;
  }
  // A code no matrix needs would hold the caller (the operator's window, for a drop) for as long as its
  // pacing lasts: it fails as a run of the script that fails.
  if (const std::string refusal = MatrixPacingRefusal(run.code, run.globals); !refusal.empty()) {
    platform::DebugOutput("\nThe script's code is not sent: " + refusal + ".\n");
    script->TellCodeRefused(refusal);
    return;
  }
  SendCode(run.code, run.globals, port, mode, action);
  if (delayMs) *delayMs = run.globals.switchDelayMs;
}

void CMatrixScriptRunner::SendCode(std::string_view code, const MATRIX_SCRIPT_GLOBALS& globals, CCommBase& port,
                                   MATRIX_MODE mode, const platform::DeviceAction& action) {
  if (code.empty()) return;
  const auto host = DevCtrlHost();
  const char* word = mode == MATRIX_MODE::kSwitch ? "switch" : "release";
  auto log = host->log->IsEnabled() ? std::make_shared<CMatrixSwitchLog>(host->log, word) : nullptr;
  const bool offline = host->isOffline && host->isOffline();
  const std::string link = port.LinkName();
  // Why the rest is not sent, looked at before every write: the program ends, the link failed in this
  // action (its sends would fail at once), or the action's time is used up.
  enum class CUT { kNone, kStop, kLinkDown, kTime };
  const auto cutNow = [&] {
    if (action.StopAsked()) return CUT::kStop;
    if (action.IsLinkDown(link)) return CUT::kLinkDown;
    return action.Over() ? CUT::kTime : CUT::kNone;
  };
  CUT cut = CUT::kNone;
  std::size_t started = 0;  // commands written at least once
  const MATRIX_COMMANDS commands = SplitMatrixCode(code, globals.sp);
  const std::size_t all = commands.Written();
  const auto pause = std::chrono::milliseconds(globals.cmdDelayMs);
  // nRepeat of 0 or less sends each command once without a pause.
  const auto pauseAfterEach = globals.repeat > 0 ? pause : std::chrono::milliseconds::zero();
  // What the pauses of a command the link sends once more may add up to: the switch's bound less its own pauses.
  const std::uint64_t ownPauses = SwitchPausesMs(commands.separated.size(), globals);
  const auto bound = static_cast<std::uint64_t>(kMaxSwitchPauses.count());
  const auto pausesLeft = std::make_shared<platform::DeviceAction::Clock::duration>(
      std::chrono::milliseconds(bound - std::min(bound, ownPauses)));
  const auto send = [&](std::string_view command, std::chrono::milliseconds pauseAfter,
                        const std::shared_ptr<CMatrixCommandOutcome>& outcome) {
    if (command.empty()) return;
    CCommBase::SENT_TELLER told = CMatrixCommandOutcome::Copy(outcome, log ? log->Add(command) : nullptr);
    // Offline debugging writes nothing at all, and reports what it would have written.
    if (offline) {
      if (told) told(true);
      return;
    }
    const platform::PacedCommand paced({pauseAfter, pausesLeft});
    port.Send({reinterpret_cast<const std::uint8_t*>(command.data()), command.size()}, std::move(told));
  };
  // The operator hears what the action lost of its commands to the matrix, out of how many.
  port.CountCommands(action.Id(), all);
  const auto outcome = [&port, id = action.Id()] {
    // A port that goes tells what it still holds before it is gone.
    return std::make_shared<CMatrixCommandOutcome>([&port, id](bool sent) {
      if (!sent) port.CountNotSent(id, 1);
    });
  };
  // Sends the command nRepeat times with a pause after each write; false when the rest is not to be sent.
  const auto sendCopies = [&](std::string_view command, const std::shared_ptr<CMatrixCommandOutcome>& copies) {
    std::int32_t left = globals.repeat;
    bool first = true;
    do {
      if ((cut = cutNow()) != CUT::kNone) return false;
      // An empty piece writes nothing: it keeps its pause, and is no command.
      if (std::exchange(first, false) && !command.empty()) ++started;
      send(command, pauseAfterEach, copies);
      --left;
      // No pause for a link that has just failed: whatever would follow is not sent.
      if (action.IsLinkDown(link)) {
        if (left > 0 || started < all) cut = CUT::kLinkDown;
        return false;
      }
      if (pause.count() > 0) {
        if (left < 0) break;
        if (!platform::DeviceCommandPause(pause)) {
          cut = CUT::kStop;
          return false;
        }
      }
    } while (left > 0);
    return true;
  };
  const auto sendPaced = [&](std::string_view command) {
    const auto copies = outcome();
    const bool going = sendCopies(command, copies);
    copies->Done();
    return going;
  };
  bool going = true;
  for (std::size_t i = 0; going && i < commands.separated.size(); ++i) going = sendPaced(commands.separated[i]);
  if (going && !commands.trailing.empty()) {
    if ((cut = cutNow()) == CUT::kNone) {
      ++started;
      const auto copies = outcome();
      send(commands.trailing, std::chrono::milliseconds::zero(), copies);
      copies->Done();
    }
  }
  const std::string where = std::string(word) + " stops after command " + std::to_string(started) + " of " +
                            std::to_string(all);
  switch (cut) {
    case CUT::kNone: break;
    case CUT::kStop: {
      // The program's stop, or the action's own (a plan's 退出).
      const char* who = host->stop->IsSet() ? "The program is ending" : "The operator action is stopped";
      platform::DebugOutput("\n" + std::string(who) + ": the " + where + ".\n");
      break;
    }
    case CUT::kLinkDown:
      // Told as the link's fault, which cut them.
      port.CountNotSent(action.Id(), all - started);
      platform::DebugOutput("\nThe " + where + ": its link " + link + " failed in this operator action.\n");
      break;
    case CUT::kTime: {
      port.CountNotSent(action.Id(), all - started);
      const platform::WORDS why = ActionTimeWords(action);
      platform::DebugOutput("\nThe " + where + ": " + why.en + ".\n");
      port.TellCommandsNotSent(all - started, why);
      break;
    }
  }
}
