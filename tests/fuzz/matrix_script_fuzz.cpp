// Any text as a matrix script, run the way the program runs it: built in the script process and, when it
// builds, switched once there. Whatever the text does to that process (crash the compiler, hold it, take its
// memory, never end), this process goes on: the build or switch fails with its reason within the deadlines,
// and the next text is built by a working process. The text is passed as libFuzzer gives it, with its length
// and no terminator.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devctrl/matrix_script_process.h"

namespace {

MATRIX_SCRIPT_LIMITS FuzzLimits() {
  MATRIX_SCRIPT_LIMITS limits;
  limits.buildTime = std::chrono::milliseconds(300);
  limits.runTime = std::chrono::milliseconds(200);
  return limits;
}

// A failure always says why; a code always stays within its bound.
void Check(bool held) {
  if (!held) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CMatrixScriptProcess process(ZEMB_SCRIPT_HOST);
  constexpr SCRIPT_MODEL kModel = 1;
  const MATRIX_SCRIPT_BUILD built =
      process.Build(kModel, std::string_view(reinterpret_cast<const char*>(data), size), FuzzLimits());
  Check(built.Ok() == built.failure.empty());
  if (!built.Ok()) return 0;
  const MATRIX_SCRIPT_RUN run = process.Run(kModel, SWITCH_ROUTES{{1, {2, 3}}});
  Check(run.Ok() ? run.code.size() <= FuzzLimits().maxCodeBytes : !run.failure.empty() && run.code.empty());
  return 0;
}
