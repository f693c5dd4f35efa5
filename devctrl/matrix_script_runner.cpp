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

using Clock = std::chrono::steady_clock;

constexpr const char* kEntryDeclaration =
    "void make_code( const array<uint> &in, const array<array<uint>> &in, string &out code)";

struct ENGINE_DELETER {
  void operator()(asIScriptEngine* engine) const { engine->ShutDownAndRelease(); }
};
struct CONTEXT_DELETER {
  void operator()(asIScriptContext* context) const { context->Release(); }
};
struct ARRAY_DELETER {
  void operator()(CScriptArray* array) const { array->Release(); }
};
using ARRAY_PTR = std::unique_ptr<CScriptArray, ARRAY_DELETER>;

// AngelScript keeps data per calling thread until the thread says it is done with it; threads that switch
// matrices (a plan's worker, say) end without saying so, so each call lets it go when it returns.
struct THREAD_DATA_RELEASE {
  ~THREAD_DATA_RELEASE() { asThreadCleanup(); }
};

void CollectErrors(const asSMessageInfo* message, void* param) {
  if (message->type != asMSGTYPE_ERROR) return;
  auto& errors = *static_cast<std::string*>(param);
  errors += std::string(message->section) + " (" + std::to_string(message->row) + ", " +
            std::to_string(message->col) + "): " + message->message + "\n";
}

void StopWhenLate(asIScriptContext* context, void* param) {
  if (Clock::now() >= *static_cast<Clock::time_point*>(param)) context->Abort();
}

void ReportOutcome(asIScriptContext* context, int outcome) {
  std::ostringstream report;
  if (outcome == asEXECUTION_ABORTED) {
    report << "The script was aborted before it could finish. Probably it timed out.\n";
  } else if (outcome == asEXECUTION_EXCEPTION) {
    report << "The script ended with an exception.\n";
    if (const asIScriptFunction* function = context->GetExceptionFunction()) {
      report << "func: " << function->GetDeclaration() << "\n";
      report << "modl: " << (function->GetModuleName() ? function->GetModuleName() : "") << "\n";
      report << "sect: " << (function->GetScriptSectionName() ? function->GetScriptSectionName() : "") << "\n";
    }
    report << "line: " << context->GetExceptionLineNumber() << "\n";
    report << "desc: " << context->GetExceptionString() << "\n";
  } else {
    report << "The script ended for some unforeseen reason (" << outcome << ").\n";
  }
  platform::DebugOutput(report.str());
}

}  // namespace

struct CMatrixScriptRunner::ENGINE_STATE {
  std::unique_ptr<asIScriptEngine, ENGINE_DELETER> engine;
  std::unique_ptr<asIScriptContext, CONTEXT_DELETER> context;
  asIScriptFunction* makeCode = nullptr;  // owned by the module
  asITypeInfo* inputsType = nullptr;      // "array<uint>"
  asITypeInfo* outputsType = nullptr;     // "array<array<uint>>"
  std::string errors;                     // the compiler's errors of the last build
  Clock::time_point deadline;             // of the running call
};

// The engine comes with the first script: configuring one costs about a million instructions, and most
// controllers of a large installation never get a script.
CMatrixScriptRunner::CMatrixScriptRunner(MATRIX_SCRIPT_LIMITS limits)
    : limits_(limits), state_(std::make_unique<ENGINE_STATE>()) {}

CMatrixScriptRunner::~CMatrixScriptRunner() {
  // The context goes before its engine.
  state_->context.reset();
  state_->engine.reset();
}

void CMatrixScriptRunner::CreateEngine() {
  auto& s = *state_;
  s.makeCode = nullptr;
  s.inputsType = nullptr;
  s.outputsType = nullptr;
  s.context.reset();
  s.engine.reset(asCreateScriptEngine());
  if (!s.engine) return;
  s.engine->SetMessageCallback(asFUNCTION(CollectErrors), &s.errors, asCALL_CDECL);
  if (!ConfigureMatrixScriptEngine(s.engine.get())) {
    platform::DebugOutput("\nThe matrix-script vocabulary could not be registered.\n");
  }
  s.context.reset(s.engine->CreateContext());
}

bool CMatrixScriptRunner::HasScript() const {
  std::lock_guard lock(mutex_);
  return state_->makeCode != nullptr;
}

MATRIX_SCRIPT_GLOBALS CMatrixScriptRunner::Globals() const {
  std::lock_guard lock(mutex_);
  return globals_;
}

bool CMatrixScriptRunner::Build(std::string_view script) {
  std::lock_guard lock(mutex_);
  const THREAD_DATA_RELEASE release;
  auto& s = *state_;
  s.makeCode = nullptr;
  s.inputsType = nullptr;
  s.outputsType = nullptr;
  if (!s.engine || !s.context) CreateEngine();
  if (!s.engine || !s.context) return false;
  s.context->Unprepare();
  asIScriptModule* module = s.engine->GetModule("", asGM_ALWAYS_CREATE);
  s.errors.clear();
  if (!module || module->AddScriptSection("script", script.data(), script.size()) < 0) {
    platform::DebugOutput("\nAddScriptSection() failed.\n");
    return false;
  }
  if (module->Build() < 0) {
    std::string message = "\nBuild() failed.\n";
    message += s.errors;
    platform::DebugOutput(message);
    return false;
  }
  ReadGlobals();
  s.makeCode = module->GetFunctionByDecl(kEntryDeclaration);
  if (!s.makeCode) {
    std::string message = "\nThe script has no ";
    message.append(kEntryDeclaration).append(".\n");
    platform::DebugOutput(message);
    return false;
  }
  s.inputsType = s.engine->GetTypeInfoByDecl("array<uint>");
  s.outputsType = s.engine->GetTypeInfoByDecl("array<array<uint>>");
  if (!s.inputsType || !s.outputsType) s.makeCode = nullptr;
  return s.makeCode != nullptr;
}

void CMatrixScriptRunner::ReadGlobals() {
  asIScriptModule* module = state_->engine->GetModule("");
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
    if (typeId == state_->engine->GetTypeIdByDecl("string")) {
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
  const THREAD_DATA_RELEASE release;
  auto& s = *state_;
  if (!s.makeCode || !s.inputsType || !s.outputsType) return;
  const ARRAY_PTR inputs(CScriptArray::Create(s.inputsType, static_cast<asUINT>(routes.size())));
  const ARRAY_PTR outputs(CScriptArray::Create(s.outputsType, static_cast<asUINT>(routes.size())));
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
  if (s.context->Prepare(s.makeCode) < 0) {
    platform::DebugOutput("\nFailed to prepare the context.\n");
    return;
  }
  std::string code;
  s.context->SetArgAddress(0, inputs.get());
  s.context->SetArgAddress(1, outputs.get());
  s.context->SetArgAddress(2, &code);
  s.deadline = Clock::now() + limits_.runTime;
  s.context->SetLineCallback(asFUNCTION(StopWhenLate), &s.deadline, asCALL_CDECL);
  const int outcome = s.context->Execute();
  if (outcome != asEXECUTION_FINISHED) ReportOutcome(s.context.get(), outcome);
  s.context->ClearLineCallback();
  s.context->Unprepare();
  if (outcome != asEXECUTION_FINISHED) return;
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
