#pragma once
// Compiling a matrix script and running it once on sample channels, each time in a script process of its
// own bounded as the matrix-script runner's is (devctrl/matrix_script_process.h), so that a script behaves
// alike in both and none can hold the dialog longer than its bounds, take the program's memory or crash it.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MATRIX_SCRIPT_TRIAL {
  enum class OUTCOME {
    kFinished,
    kFailed,    // the script does not build, has no make_code, goes beyond a bound or ends with an exception
    kTimedOut,  // compiling, the global initialisers or make_code ran out of time
    kEnded,     // the script process died (or could not start)
  };
  OUTCOME outcome = OUTCOME::kFailed;
  // The bytes of the first command the script made: up to its first separator, or all of them.
  std::string command;
  std::string reason;  // why it did not finish, in a few words
};

// What a test run may take before it is aborted; a fragment that never ends must not hold the dialog.
inline constexpr std::chrono::milliseconds kMatrixScriptTrialLimit{2000};

// Builds the script (UTF-8; converted to the legacy code page first, as stored scripts are run): compiles it
// and runs its global initialisers. kFinished when it builds; the command stays empty.
MATRIX_SCRIPT_TRIAL CompileScriptTrial(std::string_view script);
// Whether the script builds within the bounds.
bool CheckScriptCompiles(std::string_view script);

// Runs make_code with one input and its outputs, in the order given. The global initialisers and make_code
// each get limit.
MATRIX_SCRIPT_TRIAL RunScriptTest(std::string_view script, std::uint32_t input, const std::vector<std::uint32_t>& outputs,
                                  std::chrono::milliseconds limit = kMatrixScriptTrialLimit);
