#include "gui/dialogs/matrix_script_trial.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <memory>

#include "core/code_page.h"
#include "devctrl/matrix_script_engine.h"

using namespace AngelScript;

namespace {

using TrialClock = std::chrono::steady_clock;

struct TRIAL_ENGINE_DELETER {
  void operator()(asIScriptEngine* engine) const { engine->ShutDownAndRelease(); }
};
struct TRIAL_CONTEXT_DELETER {
  void operator()(asIScriptContext* context) const { context->Release(); }
};
struct TRIAL_ARRAY_DELETER {
  void operator()(CScriptArray* array) const { array->Release(); }
};

// AngelScript keeps data per thread until told; declared first, this lets it go after the engine.
struct TRIAL_THREAD_RELEASE {
  ~TRIAL_THREAD_RELEASE() { asThreadCleanup(); }
};

void IgnoreTrialMessages(const asSMessageInfo*, void*) {}

void AbortWhenLate(asIScriptContext* context, void* param) {
  if (TrialClock::now() >= *static_cast<TrialClock::time_point*>(param)) context->Abort();
}

// The engine with the script built in its unnamed module; null when any of it fails.
std::unique_ptr<asIScriptEngine, TRIAL_ENGINE_DELETER> BuildTrialEngine(std::string_view script) {
  std::string legacy;
  if (!WideToOem(legacy, script)) return nullptr;
  std::unique_ptr<asIScriptEngine, TRIAL_ENGINE_DELETER> engine(asCreateScriptEngine());
  if (!engine) return nullptr;
  engine->SetMessageCallback(asFUNCTION(IgnoreTrialMessages), nullptr, asCALL_CDECL);
  if (!ConfigureMatrixScriptEngine(engine.get())) return nullptr;
  asIScriptModule* module = engine->GetModule("", asGM_ALWAYS_CREATE);
  if (!module || module->AddScriptSection("script", legacy.data(), legacy.size()) < 0 || module->Build() < 0) {
    return nullptr;
  }
  return engine;
}

}  // namespace

bool CheckScriptCompiles(std::string_view script) {
  const TRIAL_THREAD_RELEASE release;
  return BuildTrialEngine(script) != nullptr;
}

MATRIX_SCRIPT_TRIAL RunScriptTest(std::string_view script, std::uint32_t input, const std::vector<std::uint32_t>& outputs,
                                  std::chrono::milliseconds limit) {
  const TRIAL_THREAD_RELEASE release;
  MATRIX_SCRIPT_TRIAL trial;
  {
    const auto engine = BuildTrialEngine(script);
    if (!engine) return trial;
    asIScriptModule* module = engine->GetModule("");
    asIScriptFunction* makeCode = module->GetFunctionByDecl(
        "void make_code( const array<uint> &in, const array<array<uint>> &in, string &out code)");
    asITypeInfo* inputsType = engine->GetTypeInfoByDecl("array<uint>");
    asITypeInfo* outputsType = engine->GetTypeInfoByDecl("array<array<uint>>");
    const std::unique_ptr<asIScriptContext, TRIAL_CONTEXT_DELETER> context(engine->CreateContext());
    if (!makeCode || !inputsType || !outputsType || !context) return trial;

    const std::unique_ptr<CScriptArray, TRIAL_ARRAY_DELETER> inputs(CScriptArray::Create(inputsType, 1u));
    const std::unique_ptr<CScriptArray, TRIAL_ARRAY_DELETER> outputArrays(CScriptArray::Create(outputsType, 1u));
    *static_cast<asUINT*>(inputs->At(0)) = input;
    auto* inner = static_cast<CScriptArray*>(outputArrays->At(0));
    inner->Resize(static_cast<asUINT>(outputs.size()));
    for (asUINT i = 0; i < outputs.size(); ++i) *static_cast<asUINT*>(inner->At(i)) = outputs[i];

    std::string code;
    if (context->Prepare(makeCode) < 0) return trial;
    context->SetArgAddress(0, inputs.get());
    context->SetArgAddress(1, outputArrays.get());
    context->SetArgAddress(2, &code);
    TrialClock::time_point deadline = TrialClock::now() + limit;
    context->SetLineCallback(asFUNCTION(AbortWhenLate), &deadline, asCALL_CDECL);
    const int outcome = context->Execute();
    context->Unprepare();
    if (outcome == asEXECUTION_ABORTED) trial.outcome = MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut;
    if (outcome != asEXECUTION_FINISHED) return trial;

    std::string separator;
    const int index = module->GetGlobalVarIndexByName("sp");
    int typeId = 0;
    if (index >= 0 && module->GetGlobalVar(static_cast<asUINT>(index), nullptr, nullptr, &typeId) >= 0 &&
        typeId == engine->GetTypeIdByDecl("string")) {
      separator = *static_cast<const std::string*>(module->GetAddressOfGlobalVar(static_cast<asUINT>(index)));
    }
    const std::size_t end = separator.empty() ? std::string::npos : code.find(separator);
    trial.command = code.substr(0, end);
    trial.outcome = MATRIX_SCRIPT_TRIAL::OUTCOME::kFinished;
  }
  return trial;
}
