#pragma once
// Runs a matrix model's script: its make_code function turns a device's routes into command bytes, which
// are cut at the script's separator sp and written to a comm port nRepeat times each with nCmdDelay
// milliseconds after each write; nSwitchDelay is reported to the caller. The script is built and run in a
// script process (matrix_model_script.h), shared by the runners of one model: one build and one set of the
// script's globals for all of its matrices. Its bounds (matrix_script_limits.h) hold for compiling, the
// global initialisers and each make_code; the globals are read only when declared with the expected type (a
// 32-bit integer, signed or unsigned; sp a string) and are clamped to the limits. A code is sent only within
// the bounds of one switch's commands and pauses (matrix_commands.h), and its pauses end when the program
// is to end (DEVCTRL_HOST::stop): what was not sent by then is left.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "devctrl/device_controller.h"
#include "devctrl/matrix_script_limits.h"

class CCommBase;
class CMatrixModelScript;
namespace platform {
class DeviceAction;
}

enum class MATRIX_MODE : std::uint8_t { kSwitch = 0, kRelease = 1 };

class CMatrixScriptRunner {
 public:
  explicit CMatrixScriptRunner(MATRIX_SCRIPT_LIMITS limits = {});
  ~CMatrixScriptRunner();
  CMatrixScriptRunner(const CMatrixScriptRunner&) = delete;
  CMatrixScriptRunner& operator=(const CMatrixScriptRunner&) = delete;

  // Starts building the script (narrow text) of the model in place of the last one, and returns: the runner
  // now runs the model's script, which the runners of that model share. A runner that never named a model
  // has a script of its own.
  void StartBuild(const std::string& model, std::string_view script);
  // The same for the runner's present model (shared with its runners, not copied: a model may hold megabytes).
  void StartRebuild(std::string_view script);
  // The runner's present model; empty while it never named one.
  std::string Model() const;
  // Builds the script as StartBuild does for the runner's present model, and waits for the build. False,
  // with the reason in the debug output and in BuildFailure, when it does not build, goes beyond a limit, or
  // has no "void make_code(const array<uint> &in, const array<array<uint>> &in, string &out code)"; the
  // runner then produces nothing until a build succeeds.
  bool Build(std::string_view script);
  // Why the last build failed, in a few words; empty after a successful one. Waits for a build under way, as
  // HasScript and Globals do.
  std::string BuildFailure() const;
  // Runs make_code with the routes (inputs ascending; element i of the second array lists the outputs of
  // input i, ascending) once the build under way is done, and sends the code to port. When the script
  // finished normally, *delayMs (if given) receives nSwitchDelay. A script that fails, runs out of time or
  // produces more than maxCodeBytes, and a code beyond the bounds of one switch's commands and pauses, send
  // nothing and are reported as a failed run (debug output; the model's notice when it is named). A switch that
  // is not sent for no fault of its script (the action's time is used up, or the script's process did not serve
  // it: MATRIX_SCRIPT_RUN::transient) is told on port as not sent, counted with the action's commands.
  void MakeCode(CCommBase& port, const SWITCH_ROUTES& routes, std::uint32_t* delayMs, MATRIX_MODE mode);

  bool HasScript() const;
  // A script was given (built or being built), without waiting for its build: MakeCode may send something.
  bool HasScriptGiven() const { return Script() != nullptr; }
  MATRIX_SCRIPT_GLOBALS Globals() const;

 private:
  std::shared_ptr<CMatrixModelScript> Script() const;
  // Within the action MakeCode runs in.
  void SendCode(std::string_view code, const MATRIX_SCRIPT_GLOBALS& globals, CCommBase& port, MATRIX_MODE mode,
                const platform::DeviceAction& action);

  const MATRIX_SCRIPT_LIMITS limits_;
  mutable std::mutex mutex_;  // script_
  std::mutex callMutex_;
  // The script comes with the first build: most controllers of a large installation never get one.
  std::shared_ptr<CMatrixModelScript> script_;
};
