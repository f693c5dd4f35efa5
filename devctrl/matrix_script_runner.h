#pragma once
// Runs a matrix model's script: its make_code function turns a device's routes into command bytes, which
// are cut at the script's separator sp and written to a comm port nRepeat times each with nCmdDelay
// milliseconds after each write; nSwitchDelay is reported to the caller. One engine per runner; a runner
// serves one call at a time. Scripts are bounded (matrix_script_bounds.h): compiling, the global
// initialisers and each make_code; the globals are read only when declared with the expected type (a 32-bit
// integer, signed or unsigned; sp a string) and are clamped to the limits.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "devctrl/device_controller.h"
#include "devctrl/matrix_script_bounds.h"

class CCommBase;

// The script's globals as the runner uses them (after the defaults and the limits).
struct MATRIX_SCRIPT_GLOBALS {
  std::string sp;                 // default empty
  std::uint32_t cmdDelayMs = 0;   // nCmdDelay; negative values count as 0
  std::uint32_t switchDelayMs = 0;  // nSwitchDelay; negative values count as 0
  std::int32_t repeat = 1;        // nRepeat; 0 or less sends once without a pause
};

enum class MATRIX_MODE : std::uint8_t { kSwitch = 0, kRelease = 1 };

class CMatrixScriptRunner {
 public:
  explicit CMatrixScriptRunner(MATRIX_SCRIPT_LIMITS limits = {});
  ~CMatrixScriptRunner();
  CMatrixScriptRunner(const CMatrixScriptRunner&) = delete;
  CMatrixScriptRunner& operator=(const CMatrixScriptRunner&) = delete;

  // Compiles the script (narrow text) in place of the last one, runs its global initialisers and reads its
  // globals. False, with the reason in the debug output and in BuildFailure, when it does not build, goes
  // beyond a limit, or has no
  // "void make_code(const array<uint> &in, const array<array<uint>> &in, string &out code)"; the runner
  // then produces nothing until a build succeeds.
  bool Build(std::string_view script);
  // Why the last build failed, in a few words; empty after a successful one.
  std::string BuildFailure() const;
  // Runs make_code with the routes (inputs ascending; element i of the second array lists the outputs of
  // input i, ascending) and sends the code to port. When the script finished normally, *delayMs (if given)
  // receives nSwitchDelay. A script that fails, times out or produces more than maxCodeBytes sends nothing
  // and is reported to the debug output.
  void MakeCode(CCommBase& port, const SWITCH_ROUTES& routes, std::uint32_t* delayMs, MATRIX_MODE mode);

  bool HasScript() const;
  MATRIX_SCRIPT_GLOBALS Globals() const;

 private:
  struct SCRIPT_ENTRY;
  void ReadGlobals();
  void SendCode(std::string_view code, CCommBase& port, MATRIX_MODE mode);

  const MATRIX_SCRIPT_LIMITS limits_;
  mutable std::mutex mutex_;
  MATRIX_SCRIPT_GLOBALS globals_;
  std::string buildFailure_;
  // The engine comes with the first script: configuring one costs about a million instructions, and most
  // controllers of a large installation never get a script.
  std::unique_ptr<CBoundedScriptEngine> engine_;
  std::unique_ptr<SCRIPT_ENTRY> entry_;
};
