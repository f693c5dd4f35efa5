// The matrix scripts of a test program run in the script process its build made.
#include "devctrl/matrix_script_process.h"

namespace {
[[maybe_unused]] const bool kScriptHostKnown = (SetMatrixScriptHostProgram(ZEMB_SCRIPT_HOST), true);
}  // namespace
