#include "devctrl/script_host/matrix_script_bounds.h"

#include <angelscript.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <sstream>
#include <utility>

#include "devctrl/script_host/matrix_script_engine.h"
#include "devctrl/script_host/script_print.h"
#include "platform/deep_stack.h"
#include "platform/outside_signal.h"

using namespace AngelScript;

namespace {

// The compiler recurses per nesting level of an expression or statement; a script within the text limit
// stays far inside this.
constexpr std::size_t kCompileStackBytes = std::size_t{256} << 20;
constexpr asPWORD kScriptStackBytes = 4 << 20;
constexpr asPWORD kNestedCalls = 100;
// Enough of the compiler's messages to show what is wrong with a script, not a flood for a long broken one.
constexpr std::size_t kMessageBytes = 4096;

struct ENGINE_RELEASE {
  void operator()(asIScriptEngine* engine) const { engine->ShutDownAndRelease(); }
};
struct CONTEXT_RELEASE {
  void operator()(asIScriptContext* context) const { context->Release(); }
};

// The compiler's (and the initialisers') messages of the last build.
struct SCRIPT_MESSAGES {
  std::string text;
  bool collectInformation = false;
};

// What the line callback checks: the budget and the objects the collector holds.
struct RUN_WATCH {
  const platform::AllocationBudget* budget = nullptr;
  asUINT maxObjects = 0;
  bool objectsExceeded = false;

  void Start() { objectsExceeded = false; }
};

void StopScriptBeyondBounds(asIScriptContext* context, void* param) {
  auto& watch = *static_cast<RUN_WATCH*>(param);
  asUINT objects = 0;
  context->GetEngine()->GetGCStatistics(&objects);
  watch.objectsExceeded = watch.objectsExceeded || objects > watch.maxObjects;
  if (watch.budget->Exceeded() || watch.objectsExceeded) context->Abort();
}

}  // namespace

struct CBoundedScriptEngine::STATE {
  CScriptPrint print{std::cout};  // the engine's Print, which it outlives
  std::unique_ptr<asIScriptEngine, ENGINE_RELEASE> engine;
  std::unique_ptr<asIScriptContext, CONTEXT_RELEASE> context;
  SCRIPT_MESSAGES messages;
  RUN_WATCH watch;
};

namespace {

void CollectScriptMessages(const asSMessageInfo* message, void* param) {
  auto& log = *static_cast<SCRIPT_MESSAGES*>(param);
  if (message->type == asMSGTYPE_WARNING) return;
  if (message->type == asMSGTYPE_INFORMATION && !log.collectInformation) return;
  std::string& messages = log.text;
  if (messages.size() >= kMessageBytes) return;
  // Called from inside the compiler, which must not see an exception.
  try {
    messages += std::string(message->section ? message->section : "") + " (" + std::to_string(message->row) +
                ", " + std::to_string(message->col) + "): " + (message->message ? message->message : "") + "\n";
    if (messages.size() >= kMessageBytes) messages += "...\n";
  } catch (...) {
  }
}

// ": " and the messages, one after the other on one line; nothing without messages.
std::string OnOneLine(std::string_view messages) {
  std::string line;
  for (std::size_t start = 0; start < messages.size();) {
    const std::size_t end = std::min(messages.find('\n', start), messages.size());
    if (end > start) line.append(line.empty() ? ": " : "; ").append(messages.substr(start, end - start));
    start = end + 1;
  }
  return line;
}

std::string PartOutcomeText(asIScriptContext& context, int executed) {
  std::ostringstream report;
  if (executed == asEXECUTION_ABORTED) {
    report << "The script was aborted before it could finish. Probably it timed out.\n";
  } else if (executed == asEXECUTION_EXCEPTION) {
    report << "The script ended with an exception.\n";
    if (const asIScriptFunction* function = context.GetExceptionFunction()) {
      report << "func: " << function->GetDeclaration() << "\n";
      report << "modl: " << (function->GetModuleName() ? function->GetModuleName() : "") << "\n";
      report << "sect: " << (function->GetScriptSectionName() ? function->GetScriptSectionName() : "") << "\n";
    }
    report << "line: " << context.GetExceptionLineNumber() << "\n";
    report << "desc: " << (context.GetExceptionString() ? context.GetExceptionString() : "") << "\n";
  } else {
    report << "The script ended for some unforeseen reason (" << executed << ").\n";
  }
  return report.str();
}

// Runs inside a bound function whose request went beyond the budget: the function still gets its memory, and
// the script is aborted as soon as it returns. Neither a refused request nor a script exception raised here
// would do: the engine then destroys a value the function never made (seen with "t = t + t" in a loop).
void StopScriptOverBudget() {
  if (asIScriptContext* context = asGetActiveContext()) context->Abort();
}

void UseBudgetedScriptMemory() {
  static std::once_flag once;
  std::call_once(once, [] { asSetGlobalMemoryFunctions(platform::BudgetedMalloc, platform::BudgetedFree); });
}

}  // namespace

CBoundedScriptEngine::CBoundedScriptEngine(const MATRIX_SCRIPT_LIMITS& limits)
    : limits_(limits),
      budget_(std::make_unique<platform::AllocationBudget>(limits.maxMemoryBytes, StopScriptOverBudget)),
      state_(std::make_unique<STATE>()) {
  UseBudgetedScriptMemory();
  state_->watch.budget = budget_.get();
  state_->watch.maxObjects = limits_.maxScriptObjects;
}

CBoundedScriptEngine::~CBoundedScriptEngine() {
  // The context goes before its engine.
  state_->context.reset();
  state_->engine.reset();
}

asIScriptEngine* CBoundedScriptEngine::Engine() const { return state_->engine.get(); }

bool CBoundedScriptEngine::MakeEngine() {
  auto& s = *state_;
  if (s.engine && s.context) return true;
  s.context.reset();
  s.engine.reset(asCreateScriptEngine());
  if (!s.engine) return false;
  s.engine->SetMessageCallback(asFUNCTION(CollectScriptMessages), &s.messages, asCALL_CDECL);
  s.engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, false);
  s.engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, limits_.maxCallDepth);
  s.engine->SetEngineProperty(asEP_MAX_STACK_SIZE, kScriptStackBytes);
  s.engine->SetEngineProperty(asEP_MAX_NESTED_CALLS, kNestedCalls);
  ConfigureMatrixScriptEngine(s.engine.get());
  SetScriptPrint(*s.engine, &s.print);
  s.context.reset(s.engine->CreateContext());
  if (!s.context) return false;
  s.context->SetLineCallback(asFUNCTION(StopScriptBeyondBounds), &s.watch, asCALL_CDECL);
  return true;
}

MATRIX_SCRIPT_RESULT CBoundedScriptEngine::Compile(std::string_view text) {
  using enum MATRIX_SCRIPT_OUTCOME;
  const CountingScope counting(*this);
  auto& s = *state_;
  module_ = nullptr;
  compiled_ = nullptr;
  budget_->ClearExceeded();
  if (std::string refusal = CheckMatrixScriptText(text, limits_); !refusal.empty()) {
    if (s.engine) s.engine->DiscardModule("");
    return {kRefused, std::move(refusal)};
  }
  {
    const platform::ScopedAllocationBudget enforced(budget_.get(), true);
    if (!MakeEngine()) return {kFailed, "no script engine could be made"};
  }
  s.messages.text.clear();
  bool added = false;
  bool built = false;
  asIScriptModule* module = nullptr;
  try {
    const bool ran = platform::RunOnDeepStack(kCompileStackBytes, [&] {
      const platform::AlternateSignalStack signalStack;
      const platform::ScopedAllocationBudget enforced(budget_.get(), true);
      module = s.engine->GetModule("", asGM_ALWAYS_CREATE);
      // A length of 0 tells the engine to measure the text up to a terminator, which a view need not have
      // (an empty one may point into other text): an empty script is given as a terminated empty text.
      const char* code = text.empty() ? "" : text.data();
      added = module && module->AddScriptSection("script", code, text.size()) >= 0;
      built = added && module->Build() >= 0;
      asThreadCleanup();
    });
    // A process limit or the machine's threads used up: another time there may be one.
    if (!ran) return {kFailed, "no thread to compile the script on", true};
  } catch (const std::exception& error) {
    return {kFailed, std::string("compiling failed: ") + error.what()};
  }
  if (!built || budget_->Exceeded()) {
    // Nothing of a failed build is kept.
    if (module) module->Discard();
    if (!added) return {kNoSection, {}};
    if (budget_->Exceeded()) {
      return {kOutOfMemory, "compiling went beyond the memory limit of " +
                                std::to_string(limits_.maxMemoryBytes) + " bytes"};
    }
    return {kNotCompiled, s.messages.text};
  }
  compiled_ = module;
  return {kDone, {}};
}

MATRIX_SCRIPT_RESULT CBoundedScriptEngine::InitialiseGlobals() {
  using enum MATRIX_SCRIPT_OUTCOME;
  if (!compiled_) return {kFailed, "no script was compiled"};
  const CountingScope counting(*this);
  auto& s = *state_;
  asIScriptModule* module = std::exchange(compiled_, nullptr);
  s.messages.text.clear();
  s.messages.collectInformation = true;
  s.watch.Start();
  s.print.Start("build");
  int initialised = 0;
  {
    const platform::ScopedAllocationBudget enforced(budget_.get(), true);
    initialised = module->ResetGlobalVars(s.context.get());
  }
  s.messages.collectInformation = false;
  s.context->Unprepare();
  if (initialised < 0) {
    MATRIX_SCRIPT_RESULT result{kException, "the global variables could not be initialised" + OnOneLine(s.messages.text)};
    if (s.watch.objectsExceeded) {
      result = {kOutOfMemory, "the global variables' initialisers made more than " +
                                  std::to_string(limits_.maxScriptObjects) + " script objects"};
    } else if (budget_->Exceeded()) {
      result = {kOutOfMemory, "the global variables' initialisers went beyond the memory limit of " +
                                  std::to_string(limits_.maxMemoryBytes) + " bytes"};
    }
    module->Discard();
    return result;
  }
  module_ = module;
  return {kDone, {}};
}

MATRIX_SCRIPT_RESULT CBoundedScriptEngine::Call(asIScriptFunction* function,
                                                const std::function<void(asIScriptContext&)>& setArguments) {
  using enum MATRIX_SCRIPT_OUTCOME;
  auto& s = *state_;
  // What an earlier run left in the module's globals beyond the limit would grow with every run.
  if (budget_->InUse() > static_cast<std::int64_t>(limits_.maxMemoryBytes)) {
    return {kOutOfMemory, "The script holds more than its memory limit of " + std::to_string(limits_.maxMemoryBytes) +
                              " bytes and is not run.\n"};
  }
  if (!s.context || !function || s.context->Prepare(function) < 0) {
    return {kFailed, "\nFailed to prepare the context.\n"};
  }
  budget_->ClearExceeded();
  setArguments(*s.context);
  s.watch.Start();
  s.print.Start("run");
  int executed = 0;
  {
    const platform::ScopedAllocationBudget enforced(budget_.get(), true);
    executed = s.context->Execute();
  }
  MATRIX_SCRIPT_RESULT result{kDone, {}};
  if (s.watch.objectsExceeded) {
    result = {kOutOfMemory, "The script made more than " + std::to_string(limits_.maxScriptObjects) +
                                " script objects and was stopped.\n"};
  } else if (budget_->Exceeded()) {
    result = {kOutOfMemory, "The script went beyond its memory limit of " + std::to_string(limits_.maxMemoryBytes) +
                                " bytes and was stopped.\n"};
  } else if (executed != asEXECUTION_FINISHED) {
    result.reason = PartOutcomeText(*s.context, executed);
    result.outcome = executed == asEXECUTION_ABORTED     ? kTimedOut
                     : executed == asEXECUTION_EXCEPTION ? kException
                                                         : kFailed;
  }
  s.context->Unprepare();
  return result;
}
