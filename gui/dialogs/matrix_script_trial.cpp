/*
 * Turns a script text into a trial result by driving a script process that lives only for one
 * call. Both entry points build through the same helper, which converts the text to the legacy
 * code page first; the test then runs the built script in the same process and keeps its first
 * command.
 */
#include "gui/dialogs/matrix_script_trial.h"

#include "core/code_page.h"
#include "devctrl/matrix_script_messages.h"
#include "devctrl/matrix_script_process.h"

namespace {

// The runner's bounds, with the trial's time for each run.
MATRIX_SCRIPT_LIMITS TrialLimits(std::chrono::milliseconds limit) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = limit;
  return limits;
}

MATRIX_SCRIPT_TRIAL::OUTCOME TrialOutcome(MATRIX_SCRIPT_OUTCOME outcome) {
  switch (outcome) {
    case MATRIX_SCRIPT_OUTCOME::kDone: return MATRIX_SCRIPT_TRIAL::OUTCOME::kFinished;
    case MATRIX_SCRIPT_OUTCOME::kTimedOut: return MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut;
    case MATRIX_SCRIPT_OUTCOME::kEnded: return MATRIX_SCRIPT_TRIAL::OUTCOME::kEnded;
    // Whatever other outcome the process reports counts as a fault of the script itself.
    default: return MATRIX_SCRIPT_TRIAL::OUTCOME::kFailed;
  }
}

// The one script a trial's process holds.
constexpr SCRIPT_MODEL kTrialScript = 1;

// Builds the script in the process; the trial so far.
MATRIX_SCRIPT_TRIAL BuildTrial(CMatrixScriptProcess& process, std::string_view script,
                               const MATRIX_SCRIPT_LIMITS& limits, MATRIX_SCRIPT_GLOBALS& globals) {
  MATRIX_SCRIPT_TRIAL trial;
  std::string legacy;
  // On a failed conversion the trial keeps its default outcome, kFailed, and no build is
  // attempted.
  if (!WideToOem(legacy, script)) {
    trial.reason = "the script cannot be held in the legacy code page";
    return trial;
  }
  const MATRIX_SCRIPT_BUILD built = process.Build(kTrialScript, legacy, limits);
  trial.outcome = TrialOutcome(built.outcome);
  trial.reason = built.failure;
  globals = built.globals;
  return trial;
}

}  // namespace

MATRIX_SCRIPT_TRIAL CompileScriptTrial(std::string_view script) {
  CMatrixScriptProcess process;
  MATRIX_SCRIPT_GLOBALS globals;
  return BuildTrial(process, script, TrialLimits(kMatrixScriptTrialLimit), globals);
}

bool CheckScriptCompiles(std::string_view script) {
  return CompileScriptTrial(script).outcome == MATRIX_SCRIPT_TRIAL::OUTCOME::kFinished;
}

MATRIX_SCRIPT_TRIAL RunScriptTest(std::string_view script, std::uint32_t input, const std::vector<std::uint32_t>& outputs,
                                  std::chrono::milliseconds limit) {
  CMatrixScriptProcess process;
  MATRIX_SCRIPT_GLOBALS globals;
  MATRIX_SCRIPT_TRIAL trial = BuildTrial(process, script, TrialLimits(limit), globals);
  if (trial.outcome != MATRIX_SCRIPT_TRIAL::OUTCOME::kFinished) return trial;
  // This must be the process that built the script, under the same key.
  const MATRIX_SCRIPT_RUN run = process.Run(kTrialScript, SCRIPT_ROUTES{{input, outputs}});
  trial.outcome = TrialOutcome(run.outcome);
  trial.reason = run.failure;
  if (!run.Ok()) return trial;
  // With separator ";" the code "A;B" gives "A"; without a match find returns npos and substr
  // keeps everything. An empty separator needs its own case, since find would match it at 0 and
  // leave an empty command.
  const std::size_t end = globals.sp.empty() ? std::string::npos : run.code.find(globals.sp);
  trial.command = run.code.substr(0, end);
  return trial;
}
