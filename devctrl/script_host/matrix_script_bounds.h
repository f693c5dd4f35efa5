#pragma once
// The bounds within which the script process compiles and runs every matrix script: the check of the text
// (matrix_script_text_check.h), compiling on a thread with a deep stack, a memory budget for everything the
// script's engine holds and makes, a bound on the script objects the collector holds, and the engine's own
// call-depth limits. A script that goes beyond one counts as a script that does not build, or as a run that
// failed. Its Print output is cut beyond a bound of each build and run (script_print.h). Time is the
// program's to bound: it ends the process when a build or a run takes too long.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devctrl/matrix_script_limits.h"
#include "devctrl/script_host/matrix_script_text_check.h"
#include "platform/allocation_budget.h"

namespace AngelScript {
class asIScriptContext;
class asIScriptEngine;
class asIScriptFunction;
class asIScriptModule;
}  // namespace AngelScript

struct MATRIX_SCRIPT_RESULT {
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string reason;  // what to report; for runs the texts the script runner has always written
  bool transient = false;  // the process lacked what it needed (a thread): no doing of the script
  bool Ok() const { return outcome == MATRIX_SCRIPT_OUTCOME::kDone; }
};

// One script engine with the matrix-script vocabulary, kept within the limits. Not for two threads at once.
class CBoundedScriptEngine {
 public:
  explicit CBoundedScriptEngine(const MATRIX_SCRIPT_LIMITS& limits);
  ~CBoundedScriptEngine();
  CBoundedScriptEngine(const CBoundedScriptEngine&) = delete;
  CBoundedScriptEngine& operator=(const CBoundedScriptEngine&) = delete;

  // Compiles the text (narrow, taken with its length) as the section "script" of a new default module, the
  // last one discarded.
  MATRIX_SCRIPT_RESULT Compile(std::string_view text);
  // Runs the global initialisers of the module just compiled.
  MATRIX_SCRIPT_RESULT InitialiseGlobals();
  // The module of the last build, once compiled and initialised; null while either failed.
  AngelScript::asIScriptModule* Module() const { return module_; }
  AngelScript::asIScriptEngine* Engine() const;

  // Prepares the context with the function, lets setArguments fill in the arguments, executes within the
  // bounds, and unprepares. Whatever the run makes that the caller keeps is to be handled inside a
  // CountingScope, so that its release is counted back.
  MATRIX_SCRIPT_RESULT Call(AngelScript::asIScriptFunction* function,
                            const std::function<void(AngelScript::asIScriptContext&)>& setArguments);

  // While this lives, the calling thread counts its allocations against the engine's budget without being
  // refused any.
  class CountingScope {
   public:
    explicit CountingScope(CBoundedScriptEngine& engine) : scope_(engine.budget_.get(), false) {}

   private:
    platform::ScopedAllocationBudget scope_;
  };

 private:
  struct STATE;
  bool MakeEngine();

  const MATRIX_SCRIPT_LIMITS limits_;
  std::unique_ptr<platform::AllocationBudget> budget_;
  std::unique_ptr<STATE> state_;
  AngelScript::asIScriptModule* compiled_ = nullptr;  // owned by the engine; not yet initialised
  AngelScript::asIScriptModule* module_ = nullptr;    // owned by the engine
};
