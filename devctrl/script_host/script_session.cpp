/*
 * Holds one script's engine and turns build and run requests into replies. A build compiles the
 * text, reports that through the callback, runs the global initialisers, reads the settings the
 * script keeps in globals and looks up make_code; entry_ is set only when all of this worked. A
 * run needs that entry, fills two arrays from the routes and calls make_code with them. Both work
 * inside the engine's counting scope and copy their reply out of it, and both release the thread's
 * AngelScript data last.
 */
#include "devctrl/script_host/script_session.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <algorithm>
#include <limits>

#include "devctrl/script_host/matrix_script_bounds.h"

using namespace AngelScript;

namespace {

// RunCounted sets its arguments by position to match this: the inputs, the outputs of each input,
// and the string the script fills. A change here needs the same change there.
constexpr const char* kEntryDeclaration =
    "void make_code( const array<uint> &in, const array<array<uint>> &in, string &out code)";

struct SESSION_ARRAY_DELETER {
  // CScriptArray is reference counted: Create hands over one reference and this gives it back,
  // where a plain delete would ignore other holders.
  void operator()(CScriptArray* array) const { array->Release(); }
};
using SESSION_ARRAY = std::unique_ptr<CScriptArray, SESSION_ARRAY_DELETER>;

// AngelScript keeps data per calling thread until the thread says it is done with it.
struct SESSION_THREAD_RELEASE {
  ~SESSION_THREAD_RELEASE() { asThreadCleanup(); }
};

// The words the log has always given a failed build, then the reason.
std::string BuildFailureReport(const MATRIX_SCRIPT_RESULT& result) {
  switch (result.outcome) {
    case MATRIX_SCRIPT_OUTCOME::kNoSection: return "\nAddScriptSection() failed.\n";
    case MATRIX_SCRIPT_OUTCOME::kNotCompiled: return "\nBuild() failed.\n" + result.reason;
    default: return MatrixScriptNotUsedNote(result.reason);
  }
}

// The short form for the reply's failure field; BuildFailureReport makes the full text. By default
// only the first line of the reason is taken, or all of it when it has no line break.
std::string BuildFailureLine(const MATRIX_SCRIPT_RESULT& result) {
  switch (result.outcome) {
    case MATRIX_SCRIPT_OUTCOME::kNoSection: return "the engine refused its text";
    case MATRIX_SCRIPT_OUTCOME::kNotCompiled: return "it does not compile";
    default: return result.reason.substr(0, result.reason.find('\n'));
  }
}

std::string Cut(std::string text) {
  if (text.size() > kScriptReplyTextBytes) text.resize(kScriptReplyTextBytes);
  return text;
}

// What a script's engine made is let go under its budget, so that the budget counts what the engine holds; a
// reply leaves the session, and is copied outside the budget.
template <typename Reply, typename Work>
Reply CountedWork(CBoundedScriptEngine& engine, const Work& work) {
  Reply reply;
  {
    // Declared before counted, so that it is destroyed after it and the release of counted is
    // still counted back.
    const CBoundedScriptEngine::CountingScope counting(engine);
    const Reply counted = work();
    // A null budget suspends the counting for the copy alone. Since counted is const, the
    // assignment copies; a move would carry memory charged to the engine out into the reply.
    const platform::ScopedAllocationBudget uncounted(nullptr, false);
    reply = counted;
  }
  return reply;
}

// Tells the failure twice, as one line and as a note for the log, and passes transient on, so that
// a lack of resources is not taken for the script's doing.
SCRIPT_BUILD_REPLY Failed(const MATRIX_SCRIPT_RESULT& result) {
  SCRIPT_BUILD_REPLY reply;
  reply.outcome = result.outcome;
  reply.failure = Cut(BuildFailureLine(result));
  reply.transient = result.transient;
  reply.notes.push_back(Cut(BuildFailureReport(result)));
  return reply;
}

}  // namespace

// The build's entry and argument types, all owned by the engine.
struct CScriptSession::SCRIPT_ENTRY {
  asIScriptFunction* makeCode = nullptr;
  asITypeInfo* inputsType = nullptr;   // "array<uint>"
  asITypeInfo* outputsType = nullptr;  // "array<array<uint>>"
};

CScriptSession::CScriptSession() = default;

CScriptSession::~CScriptSession() {
  // Declared first and so destroyed last: the thread's data goes only after the engine has been
  // taken down.
  const SESSION_THREAD_RELEASE release;
  entry_.reset();
  engine_.reset();
}

SCRIPT_BUILD_REPLY CScriptSession::Build(const SCRIPT_BUILD_REQUEST& request, const std::function<void()>& onCompiled) {
  const SESSION_THREAD_RELEASE release;
  // The entry points into the module that the next compile discards, so it goes first. If the
  // build then fails, entry_ stays empty and Run answers that nothing is built.
  entry_.reset();
  // An engine takes its limits at construction and cannot change them, so new limits need a new
  // engine. The old one is let go before the new one is made, so that the two never exist
  // together.
  if (!engine_ || !(request.limits == limits_)) {
    engine_.reset();
    limits_ = request.limits;
    engine_ = std::make_unique<CBoundedScriptEngine>(limits_);
  }
  return CountedWork<SCRIPT_BUILD_REPLY>(*engine_, [&] { return BuildCounted(request.script, onCompiled); });
}

SCRIPT_BUILD_REPLY CScriptSession::BuildCounted(std::string_view script, const std::function<void()>& onCompiled) {
  const MATRIX_SCRIPT_RESULT compiled = engine_->Compile(script);
  if (!compiled.Ok()) return Failed(compiled);
  // Called only after a successful compile and before any code of the script runs, so that the
  // receiver can tell the two phases apart.
  onCompiled();
  const MATRIX_SCRIPT_RESULT initialised = engine_->InitialiseGlobals();
  if (!initialised.Ok()) return Failed(initialised);

  SCRIPT_BUILD_REPLY reply;
  // Module() is non-null only once the initialisers have succeeded, and they also give the globals
  // their values, so the reading cannot come earlier. Its notes and globals stay in the reply even
  // when make_code turns out to be absent.
  reply.globals = ReadGlobals(reply.notes);
  auto entry = std::make_unique<SCRIPT_ENTRY>();
  entry->makeCode = engine_->Module()->GetFunctionByDecl(kEntryDeclaration);
  if (!entry->makeCode) {
    reply.outcome = MATRIX_SCRIPT_OUTCOME::kNotCompiled;
    reply.failure = "it has no make_code";
    reply.notes.push_back(std::string("\nThe script has no ") + kEntryDeclaration + ".\n");
    return reply;
  }
  entry->inputsType = engine_->Engine()->GetTypeInfoByDecl("array<uint>");
  entry->outputsType = engine_->Engine()->GetTypeInfoByDecl("array<array<uint>>");
  if (!entry->inputsType || !entry->outputsType) {
    reply.outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
    reply.failure = "the engine has no array types";
    return reply;
  }
  reply.outcome = MATRIX_SCRIPT_OUTCOME::kDone;
  // Stored last, so that entry_ is either empty or complete.
  entry_ = std::move(entry);
  return reply;
}

MATRIX_SCRIPT_GLOBALS CScriptSession::ReadGlobals(std::vector<std::string>& notes) const {
  asIScriptModule* module = engine_->Module();
  MATRIX_SCRIPT_GLOBALS globals;
  // Returns the variable's address and sets typeId, or returns null when the script has no such
  // global. The callers must compare typeId before casting, since the address carries no type.
  const auto find = [&](const char* name, int* typeId) -> void* {
    const int index = module->GetGlobalVarIndexByName(name);
    if (index < 0 || module->GetGlobalVar(static_cast<asUINT>(index), nullptr, nullptr, typeId) < 0) return nullptr;
    return module->GetAddressOfGlobalVar(static_cast<asUINT>(index));
  };
  const auto ignored = [&](const char* name) {
    notes.push_back(std::string("\nThe script's ") + name + " has another type than expected and is ignored.\n");
  };
  int typeId = 0;
  if (void* sp = find("sp", &typeId)) {
    if (typeId == engine_->Engine()->GetTypeIdByDecl("string")) {
      // A separator longer than any code the script may make never occurs in one: the code goes whole, as
      // with no separator.
      const auto& separator = *static_cast<const std::string*>(sp);
      if (separator.size() <= limits_.maxCodeBytes) globals.sp = separator;
    } else {
      ignored("sp");
    }
  }
  // A 32-bit integer counts whether it is signed or unsigned.
  const auto readInt = [&](const char* name, std::int64_t fallback) -> std::int64_t {
    void* address = find(name, &typeId);
    if (!address) return fallback;
    if (typeId == asTYPEID_INT32) return *static_cast<const std::int32_t*>(address);
    // The 64-bit result holds both ranges: a uint of 4000000000 stays positive and is cut to the
    // upper limit, where 32 signed bits would make it negative.
    if (typeId == asTYPEID_UINT32) return *static_cast<const std::uint32_t*>(address);
    ignored(name);
    return fallback;
  };
  // Only a value above the limit earns a note. With limits 0 and 1000, 5000 becomes 1000 with a
  // note, and -5 becomes 0 without one.
  const auto clamp = [&](const char* name, std::int64_t value, std::int64_t low, std::int64_t high) -> std::int64_t {
    const auto kept = std::clamp(value, low, high);
    if (kept != value && value > high) {
      notes.push_back(std::string("\nThe script's ") + name + " " + std::to_string(value) + " is above " +
                      std::to_string(high) + "; " + std::to_string(high) + " is used.\n");
    }
    return kept;
  };
  globals.cmdDelayMs = static_cast<std::uint32_t>(clamp("nCmdDelay", readInt("nCmdDelay", 0), 0, limits_.maxCmdDelayMs));
  globals.switchDelayMs =
      static_cast<std::uint32_t>(clamp("nSwitchDelay", readInt("nSwitchDelay", 0), 0, limits_.maxSwitchDelayMs));
  // The low bound is the smallest 32-bit value, so zero and negative repeats pass unchanged; a
  // script without nRepeat gets 1.
  globals.repeat = static_cast<std::int32_t>(
      clamp("nRepeat", readInt("nRepeat", 1), std::numeric_limits<std::int32_t>::min(), limits_.maxRepeat));
  return globals;
}

// Static, so that a model with no session at all can be answered in the same words.
SCRIPT_RUN_REPLY CScriptSession::NotBuilt() {
  SCRIPT_RUN_REPLY reply;
  reply.report = "\nThe script has not been built.\n";
  return reply;
}

SCRIPT_RUN_REPLY CScriptSession::Run(const SCRIPT_RUN_REQUEST& request) {
  // A set entry_ also means that engine_ exists, which the call below relies on.
  if (!entry_) return NotBuilt();
  const SESSION_THREAD_RELEASE release;
  return CountedWork<SCRIPT_RUN_REPLY>(*engine_, [&] { return RunCounted(request.routes); });
}

SCRIPT_RUN_REPLY CScriptSession::RunCounted(const SCRIPT_ROUTES& routes) {
  SCRIPT_RUN_REPLY reply;
  const auto count = static_cast<asUINT>(routes.size());
  // The arrays run in parallel: routes from 1 to 2 and 3, and from 4 to 5, give the inputs 1, 4
  // and the outputs (2, 3), (5).
  const SESSION_ARRAY inputs(CScriptArray::Create(entry_->inputsType, count));
  const SESSION_ARRAY outputs(CScriptArray::Create(entry_->outputsType, count));
  if (!inputs || !outputs) {
    reply.report = "\nThe script's arguments could not be made.\n";
    return reply;
  }
  asUINT i = 0;
  for (const auto& [input, targets] : routes) {
    *static_cast<asUINT*>(inputs->At(i)) = input;
    auto* inner = static_cast<CScriptArray*>(outputs->At(i));
    // The inner arrays start empty and must be sized before At has elements to give.
    inner->Resize(static_cast<asUINT>(targets.size()));
    asUINT j = 0;
    for (const auto output : targets) *static_cast<asUINT*>(inner->At(j++)) = output;
    ++i;
  }
  // The context gets plain addresses and takes no reference, so both arrays and reply.code must
  // outlive the call, as they do here.
  const MATRIX_SCRIPT_RESULT run = engine_->Call(entry_->makeCode, [&](asIScriptContext& context) {
    context.SetArgAddress(0, inputs.get());
    context.SetArgAddress(1, outputs.get());
    context.SetArgAddress(2, &reply.code);
  });
  reply.outcome = run.outcome;
  if (!run.Ok()) {
    // A run that failed midway may already have written part of its code; none of it may go out.
    reply.code.clear();
    reply.report = Cut(run.reason);
  } else if (reply.code.size() > limits_.maxCodeBytes) {
    // The run itself succeeded, so its outcome is turned into a failure here. Code of exactly
    // maxCodeBytes is still accepted, and the size goes into the report before the code is
    // cleared.
    reply.outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
    reply.report = "\nThe script made " + std::to_string(reply.code.size()) + " bytes, more than " +
                   std::to_string(limits_.maxCodeBytes) + "; nothing is sent.\n";
    reply.code.clear();
  }
  return reply;
}
