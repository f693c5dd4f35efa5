#include "devctrl/matrix_script_runner.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <thread>

#include "devctrl/comm_base.h"
#include "devctrl/devctrl_host.h"
#include "devctrl/matrix_commands.h"
#include "devctrl/matrix_script_engine.h"
#include "platform/debug_output.h"
#include "server/debug_log.h"

using namespace AngelScript;

namespace {

constexpr const char* kEntryDeclaration =
    "void make_code( const array<uint> &in, const array<array<uint>> &in, string &out code)";

struct ARRAY_DELETER {
  void operator()(CScriptArray* array) const { array->Release(); }
};
using ARRAY_PTR = std::unique_ptr<CScriptArray, ARRAY_DELETER>;

// AngelScript keeps data per calling thread until the thread says it is done with it; threads that switch
// matrices (a plan's worker, say) end without saying so, so each call lets it go before it returns.
struct THREAD_DATA_RELEASE {
  ~THREAD_DATA_RELEASE() { asThreadCleanup(); }
};

// The Part's words for a failed build, then the reason.
std::string BuildFailureReport(const MATRIX_SCRIPT_RESULT& result) {
  switch (result.outcome) {
    case MATRIX_SCRIPT_OUTCOME::kNoSection: return "\nAddScriptSection() failed.\n";
    case MATRIX_SCRIPT_OUTCOME::kNotCompiled: return "\nBuild() failed.\n" + result.reason;
    default: return "\nThe script is not used: " + result.reason + "\n";
  }
}

std::string BuildFailureLine(const MATRIX_SCRIPT_RESULT& result) {
  switch (result.outcome) {
    case MATRIX_SCRIPT_OUTCOME::kNoSection: return "the engine refused its text";
    case MATRIX_SCRIPT_OUTCOME::kNotCompiled: return "it does not compile";
    default: return result.reason.substr(0, result.reason.find('\n'));
  }
}

}  // namespace

// The build's entry and argument types, all owned by the engine; absent while no valid build exists.
struct CMatrixScriptRunner::SCRIPT_ENTRY {
  asIScriptFunction* makeCode = nullptr;
  asITypeInfo* inputsType = nullptr;   // "array<uint>"
  asITypeInfo* outputsType = nullptr;  // "array<array<uint>>"
};

CMatrixScriptRunner::CMatrixScriptRunner(MATRIX_SCRIPT_LIMITS limits) : limits_(limits) {}

CMatrixScriptRunner::~CMatrixScriptRunner() {
  const THREAD_DATA_RELEASE release;
  engine_.reset();
}

bool CMatrixScriptRunner::HasScript() const {
  std::lock_guard lock(mutex_);
  return entry_ != nullptr;
}

MATRIX_SCRIPT_GLOBALS CMatrixScriptRunner::Globals() const {
  std::lock_guard lock(mutex_);
  return globals_;
}

std::string CMatrixScriptRunner::BuildFailure() const {
  std::lock_guard lock(mutex_);
  return buildFailure_;
}

bool CMatrixScriptRunner::Build(std::string_view script) {
  std::lock_guard lock(mutex_);
  entry_.reset();
  if (!engine_) engine_ = std::make_unique<CBoundedScriptEngine>(limits_);
  const CBoundedScriptEngine::CountingScope counting(*engine_);
  const THREAD_DATA_RELEASE release;
  const MATRIX_SCRIPT_RESULT built = engine_->Build(script);
  if (!built.Ok()) {
    platform::DebugOutput(BuildFailureReport(built));
    buildFailure_ = BuildFailureLine(built);
    return false;
  }
  ReadGlobals();
  auto entry = std::make_unique<SCRIPT_ENTRY>();
  entry->makeCode = engine_->Module()->GetFunctionByDecl(kEntryDeclaration);
  if (!entry->makeCode) {
    std::string message = "\nThe script has no ";
    message.append(kEntryDeclaration).append(".\n");
    platform::DebugOutput(message);
    buildFailure_ = "it has no make_code";
    return false;
  }
  entry->inputsType = engine_->Engine()->GetTypeInfoByDecl("array<uint>");
  entry->outputsType = engine_->Engine()->GetTypeInfoByDecl("array<array<uint>>");
  if (!entry->inputsType || !entry->outputsType) {
    buildFailure_ = "the engine has no array types";
    return false;
  }
  buildFailure_.clear();
  entry_ = std::move(entry);
  return true;
}

void CMatrixScriptRunner::ReadGlobals() {
  asIScriptModule* module = engine_->Module();
  MATRIX_SCRIPT_GLOBALS globals;
  const auto find = [&](const char* name, int* typeId) -> void* {
    const int index = module->GetGlobalVarIndexByName(name);
    if (index < 0 || module->GetGlobalVar(static_cast<asUINT>(index), nullptr, nullptr, typeId) < 0) return nullptr;
    return module->GetAddressOfGlobalVar(static_cast<asUINT>(index));
  };
  const auto ignored = [](const char* name) {
    platform::DebugOutput(std::string("\nThe script's ") + name + " has another type than expected and is ignored.\n");
  };
  int typeId = 0;
  if (void* sp = find("sp", &typeId)) {
    if (typeId == engine_->Engine()->GetTypeIdByDecl("string")) {
      globals.sp = *static_cast<const std::string*>(sp);
    } else {
      ignored("sp");
    }
  }
  // A 32-bit integer counts whether it is signed or unsigned.
  const auto readInt = [&](const char* name, std::int64_t fallback) -> std::int64_t {
    void* address = find(name, &typeId);
    if (!address) return fallback;
    if (typeId == asTYPEID_INT32) return *static_cast<const std::int32_t*>(address);
    if (typeId == asTYPEID_UINT32) return *static_cast<const std::uint32_t*>(address);
    ignored(name);
    return fallback;
  };
  const auto clamp = [](const char* name, std::int64_t value, std::int64_t low, std::int64_t high) -> std::int64_t {
    const auto kept = std::clamp(value, low, high);
    if (kept != value && value > high) {
      platform::DebugOutput(std::string("\nThe script's ") + name + " " + std::to_string(value) + " is above " +
                            std::to_string(high) + "; " + std::to_string(high) + " is used.\n");
    }
    return kept;
  };
  globals.cmdDelayMs = static_cast<std::uint32_t>(clamp("nCmdDelay", readInt("nCmdDelay", 0), 0, limits_.maxCmdDelayMs));
  globals.switchDelayMs =
      static_cast<std::uint32_t>(clamp("nSwitchDelay", readInt("nSwitchDelay", 0), 0, limits_.maxSwitchDelayMs));
  globals.repeat = static_cast<std::int32_t>(
      clamp("nRepeat", readInt("nRepeat", 1), std::numeric_limits<std::int32_t>::min(), limits_.maxRepeat));
  globals_ = std::move(globals);
}

void CMatrixScriptRunner::MakeCode(CCommBase& port, const SWITCH_ROUTES& routes, std::uint32_t* delayMs,
                                   MATRIX_MODE mode) {
  std::lock_guard lock(mutex_);
  if (!entry_) return;
  // What the run makes (the code, the argument arrays, the engine's data for this thread) is let go under the
  // engine's budget too.
  const CBoundedScriptEngine::CountingScope counting(*engine_);
  const THREAD_DATA_RELEASE release;
  const ARRAY_PTR inputs(CScriptArray::Create(entry_->inputsType, static_cast<asUINT>(routes.size())));
  const ARRAY_PTR outputs(CScriptArray::Create(entry_->outputsType, static_cast<asUINT>(routes.size())));
  if (!inputs || !outputs) return;
  asUINT i = 0;
  for (const auto& [input, targets] : routes) {
    *static_cast<asUINT*>(inputs->At(i)) = static_cast<asUINT>(input);
    auto* inner = static_cast<CScriptArray*>(outputs->At(i));
    inner->Resize(static_cast<asUINT>(targets.size()));
    asUINT j = 0;
    for (const auto output : targets) *static_cast<asUINT*>(inner->At(j++)) = static_cast<asUINT>(output);
    ++i;
  }
  std::string code;
  const MATRIX_SCRIPT_RESULT run = engine_->Call(entry_->makeCode, [&](asIScriptContext& context) {
    context.SetArgAddress(0, inputs.get());
    context.SetArgAddress(1, outputs.get());
    context.SetArgAddress(2, &code);
  });
  if (!run.Ok()) {
    platform::DebugOutput(run.reason);
    return;
  }
  if (code.size() > limits_.maxCodeBytes) {
    platform::DebugOutput("\nThe script made " + std::to_string(code.size()) + " bytes, more than " +
                          std::to_string(limits_.maxCodeBytes) + "; nothing is sent.\n");
    return;
  }
  SendCode(code, port, mode);
  if (delayMs) *delayMs = globals_.switchDelayMs;
}

void CMatrixScriptRunner::SendCode(std::string_view code, CCommBase& port, MATRIX_MODE mode) {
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
  const MATRIX_COMMANDS commands = SplitMatrixCode(code, globals_.sp);
  const auto pause = std::chrono::milliseconds(globals_.cmdDelayMs);
  for (const auto command : commands.separated) {
    std::int32_t left = globals_.repeat;
    do {
      send(command);
      --left;
      if (pause.count() > 0) {
        if (left < 0) break;
        std::this_thread::sleep_for(pause);
      }
    } while (left > 0);
  }
  if (!commands.trailing.empty()) send(commands.trailing);
  if (log) host->log->LogStream(log);
}
