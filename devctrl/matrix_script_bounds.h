#pragma once
// The bounds within which every matrix script is compiled and run, wherever that happens (the controllers' script
// runners, the script dialog's trial and its check before storing, the fuzz target): the check of the text
// (matrix_script_text_check.h), compiling on a thread with a deep stack, a memory budget for everything the script's
// engine holds and makes, the engine's own call-depth limits, and a time limit on each run (the global initialisers,
// one make_code) through the line callback. A script that goes beyond one counts as a script that does not build, or as
// a run that failed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devctrl/matrix_script_text_check.h"
#include "platform/allocation_budget.h"

namespace AngelScript {
class asIScriptContext;
class asIScriptEngine;
class asIScriptFunction;
class asIScriptModule;
}  // namespace AngelScript

struct MATRIX_SCRIPT_LIMITS {
  std::chrono::milliseconds runTime{1000};  // a run (the global initialisers, one make_code) is aborted after this
  std::int32_t maxRepeat = 10;
  std::uint32_t maxCmdDelayMs = 10000;
  std::uint32_t maxSwitchDelayMs = 10000;
  std::size_t maxCodeBytes = 1 << 20;    // a longer code is refused whole
  std::size_t maxTextBytes = 16 * 1024;  // a longer script is not compiled
  // Compiling time and stack grow with nesting, exponentially for template types, and with the cube of the
  // operators of one expression (a chain of 2000 "+ 1" takes most of a minute): scripts beyond these are not
  // compiled. A statement ends at ';', '{' or '}' outside parentheses, so that an anonymous function or an
  // initialiser list does not end the expression around it.
  std::uint32_t maxBracketNesting = 64;  // ( [ {
  std::uint32_t maxTypeNesting = 8;      // array<array<...>>
  std::uint32_t maxConditionals = 32;    // ?: in one statement
  std::uint32_t maxOperators = 64;       // operators (with members . and indices [) in one statement
  std::uint32_t maxControls = 32;        // if, for, while, do, switch in one statement: nested without braces
  // Held by the engine, its module and what its runs make; a run that reaches it is stopped, and the script
  // is not run again while its module holds more.
  std::size_t maxMemoryBytes = 32 << 20;
  // Script objects the garbage collector holds: freeing a chain of them takes time that grows with the
  // square of its length, so a run that makes more is stopped as one beyond the memory limit is.
  std::uint32_t maxScriptObjects = 5000;
  std::uint32_t maxCallDepth = 1000;      // script functions calling one another
};

enum class MATRIX_SCRIPT_OUTCOME : std::uint8_t {
  kDone,
  kRefused,      // the text is beyond a limit; not compiled
  kNoSection,    // the engine refused the text as a script section
  kNotCompiled,  // the compiler's errors are the reason
  kTimedOut,
  kOutOfMemory,
  kException,
  kFailed,  // no engine, no thread to compile on, or an outcome the engine does not say more of
};

struct MATRIX_SCRIPT_RESULT {
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string reason;  // what to report; for runs the texts the script runner has always written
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
  // last one discarded, and runs its global initialisers.
  MATRIX_SCRIPT_RESULT Build(std::string_view text);
  // The module of the last build; null while it failed.
  AngelScript::asIScriptModule* Module() const { return module_; }
  AngelScript::asIScriptEngine* Engine() const;

  // Prepares the context with the function, lets setArguments fill in the arguments, executes within the
  // limits, and unprepares. Whatever the run makes that the caller keeps is to be handled inside a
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
  AngelScript::asIScriptModule* module_ = nullptr;  // owned by the engine
};
