#include "gui/dialogs/matrix_script_trial.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <memory>

#include "core/code_page.h"
#include "devctrl/matrix_script_bounds.h"

using namespace AngelScript;

namespace {

struct TRIAL_ARRAY_DELETER {
  void operator()(CScriptArray* array) const { array->Release(); }
};

// AngelScript keeps data per thread until told; declared first, this lets it go after the engine.
struct TRIAL_THREAD_RELEASE {
  ~TRIAL_THREAD_RELEASE() { asThreadCleanup(); }
};

// The runner's bounds, with the trial's time for each run.
MATRIX_SCRIPT_LIMITS TrialLimits(std::chrono::milliseconds limit) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = limit;
  return limits;
}

}  // namespace

bool CheckScriptCompiles(std::string_view script) {
  std::string legacy;
  if (!WideToOem(legacy, script)) return false;
  const TRIAL_THREAD_RELEASE release;
  CBoundedScriptEngine engine(TrialLimits(kMatrixScriptTrialLimit));
  return engine.Build(legacy).Ok();
}

MATRIX_SCRIPT_TRIAL RunScriptTest(std::string_view script, std::uint32_t input, const std::vector<std::uint32_t>& outputs,
                                  std::chrono::milliseconds limit) {
  MATRIX_SCRIPT_TRIAL trial;
  std::string legacy;
  if (!WideToOem(legacy, script)) return trial;
  const TRIAL_THREAD_RELEASE release;
  CBoundedScriptEngine engine(TrialLimits(limit));
  const CBoundedScriptEngine::CountingScope counting(engine);
  const MATRIX_SCRIPT_RESULT built = engine.Build(legacy);
  if (built.outcome == MATRIX_SCRIPT_OUTCOME::kTimedOut) trial.outcome = MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut;
  if (!built.Ok()) return trial;
  asIScriptModule* module = engine.Module();
  asIScriptFunction* makeCode = module->GetFunctionByDecl(
      "void make_code( const array<uint> &in, const array<array<uint>> &in, string &out code)");
  asITypeInfo* inputsType = engine.Engine()->GetTypeInfoByDecl("array<uint>");
  asITypeInfo* outputsType = engine.Engine()->GetTypeInfoByDecl("array<array<uint>>");
  if (!makeCode || !inputsType || !outputsType) return trial;

  const std::unique_ptr<CScriptArray, TRIAL_ARRAY_DELETER> inputs(CScriptArray::Create(inputsType, 1u));
  const std::unique_ptr<CScriptArray, TRIAL_ARRAY_DELETER> outputArrays(CScriptArray::Create(outputsType, 1u));
  if (!inputs || !outputArrays) return trial;
  *static_cast<asUINT*>(inputs->At(0)) = input;
  auto* inner = static_cast<CScriptArray*>(outputArrays->At(0));
  inner->Resize(static_cast<asUINT>(outputs.size()));
  for (asUINT i = 0; i < outputs.size(); ++i) *static_cast<asUINT*>(inner->At(i)) = outputs[i];

  std::string code;
  const MATRIX_SCRIPT_RESULT run = engine.Call(makeCode, [&](asIScriptContext& context) {
    context.SetArgAddress(0, inputs.get());
    context.SetArgAddress(1, outputArrays.get());
    context.SetArgAddress(2, &code);
  });
  if (run.outcome == MATRIX_SCRIPT_OUTCOME::kTimedOut) trial.outcome = MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut;
  if (!run.Ok()) return trial;

  std::string separator;
  const int index = module->GetGlobalVarIndexByName("sp");
  int typeId = 0;
  if (index >= 0 && module->GetGlobalVar(static_cast<asUINT>(index), nullptr, nullptr, &typeId) >= 0 &&
      typeId == engine.Engine()->GetTypeIdByDecl("string")) {
    separator = *static_cast<const std::string*>(module->GetAddressOfGlobalVar(static_cast<asUINT>(index)));
  }
  const std::size_t end = separator.empty() ? std::string::npos : code.find(separator);
  trial.command = code.substr(0, end);
  trial.outcome = MATRIX_SCRIPT_TRIAL::OUTCOME::kFinished;
  return trial;
}
