// Any text as a matrix script, within the bounds the script runner keeps: it is checked, compiled, its global
// initialisers run and, when it has the runner's make_code, one switch is made. No text may crash the
// program, hang it or take its memory; the text is passed as libFuzzer gives it, with its length and no
// terminator, so a read past its end is seen.
#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "devctrl/matrix_script_bounds.h"

using namespace AngelScript;

namespace {

struct FUZZ_ARRAY_RELEASE {
  void operator()(CScriptArray* array) const { array->Release(); }
};

MATRIX_SCRIPT_LIMITS FuzzLimits() {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = std::chrono::milliseconds(200);
  return limits;
}

void SwitchOnce(CBoundedScriptEngine& engine) {
  asIScriptFunction* makeCode = engine.Module()->GetFunctionByDecl(
      "void make_code( const array<uint> &in, const array<array<uint>> &in, string &out code)");
  asITypeInfo* inputsType = engine.Engine()->GetTypeInfoByDecl("array<uint>");
  asITypeInfo* outputsType = engine.Engine()->GetTypeInfoByDecl("array<array<uint>>");
  if (!makeCode || !inputsType || !outputsType) return;
  const std::unique_ptr<CScriptArray, FUZZ_ARRAY_RELEASE> inputs(CScriptArray::Create(inputsType, 1u));
  const std::unique_ptr<CScriptArray, FUZZ_ARRAY_RELEASE> outputs(CScriptArray::Create(outputsType, 1u));
  if (!inputs || !outputs) return;
  *static_cast<asUINT*>(inputs->At(0)) = 1;
  auto* targets = static_cast<CScriptArray*>(outputs->At(0));
  targets->Resize(2);
  *static_cast<asUINT*>(targets->At(0)) = 2;
  *static_cast<asUINT*>(targets->At(1)) = 3;
  std::string code;
  engine.Call(makeCode, [&](asIScriptContext& context) {
    context.SetArgAddress(0, inputs.get());
    context.SetArgAddress(1, outputs.get());
    context.SetArgAddress(2, &code);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    CBoundedScriptEngine engine(FuzzLimits());
    const CBoundedScriptEngine::CountingScope counting(engine);
    if (engine.Build(std::string_view(reinterpret_cast<const char*>(data), size)).Ok()) SwitchOnce(engine);
  }
  asThreadCleanup();
  return 0;
}
