#pragma once
// Compiling a matrix script and running it once on sample channels, each time in an engine of its own
// bounded as the matrix-script runner's engine is (devctrl/matrix_script_bounds.h), so that a script behaves
// alike in both and none can hold the dialog, take the program's memory or crash it.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MATRIX_SCRIPT_TRIAL {
  enum class OUTCOME { kFinished, kFailed, kTimedOut };
  OUTCOME outcome = OUTCOME::kFailed;
  // The bytes of the first command the script made: up to its first separator, or all of them.
  std::string command;
};

// What a test run may take before it is aborted; a fragment that never ends must not hold the dialog.
inline constexpr std::chrono::milliseconds kMatrixScriptTrialLimit{2000};

// Whether the script (UTF-8; converted to the legacy code page first, as stored scripts are run) builds and
// its global initialisers run within the bounds.
bool CheckScriptCompiles(std::string_view script);

// Runs make_code with one input and its outputs. kFailed when the script does not build, goes beyond a
// bound, has no make_code of the runner's declaration, or ends with an exception; kTimedOut when its global
// initialisers or make_code run longer than limit.
MATRIX_SCRIPT_TRIAL RunScriptTest(std::string_view script, std::uint32_t input, const std::vector<std::uint32_t>& outputs,
                                  std::chrono::milliseconds limit = kMatrixScriptTrialLimit);
