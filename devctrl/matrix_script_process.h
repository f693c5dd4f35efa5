#pragma once
// The program's link to one matrix-script process (devctrl/script_host): the script engine compiles and runs
// a script there, so that no script can crash the program, hold it or take its memory. The link keeps the
// script's time bounds (compiling, the global initialisers, each make_code) and ends the process when one
// passes, when the process dies or when it answers anything but its protocol: that build or run has failed,
// and the next build starts a new process. Not for two threads at once, but for Cancel.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devctrl/device_controller.h"
#include "devctrl/matrix_script_limits.h"
#include "devctrl/matrix_script_messages.h"

namespace platform {
class ChildProcess;
}

// The script process's program: zemb_script_host in the running executable's folder, where the build puts
// it beside zemb, unless another was set (test programs set the one their build made).
std::filesystem::path MatrixScriptHostProgram();
void SetMatrixScriptHostProgram(std::filesystem::path program);

struct MATRIX_SCRIPT_BUILD {
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string failure;             // why the script cannot be used, in a few words; empty when built
  std::vector<std::string> notes;  // what the build has to say in the debug output, in order
  MATRIX_SCRIPT_GLOBALS globals;
  // The failure may not come again: the time ran out (on a busy machine, perhaps), or no process could be
  // started.
  bool transient = false;
  bool Ok() const { return outcome == MATRIX_SCRIPT_OUTCOME::kDone; }
};

struct MATRIX_SCRIPT_RUN {
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string code;     // what make_code made, when it finished
  std::string report;   // what the debug output gets when it did not
  std::string failure;  // the same in a few words
  MATRIX_SCRIPT_GLOBALS globals;  // of the build that ran
  bool Ok() const { return outcome == MATRIX_SCRIPT_OUTCOME::kDone; }
};

class CMatrixScriptProcess {
 public:
  explicit CMatrixScriptProcess(MATRIX_SCRIPT_LIMITS limits, std::filesystem::path program = MatrixScriptHostProgram());
  ~CMatrixScriptProcess();
  CMatrixScriptProcess(const CMatrixScriptProcess&) = delete;
  CMatrixScriptProcess& operator=(const CMatrixScriptProcess&) = delete;

  const MATRIX_SCRIPT_LIMITS& Limits() const { return limits_; }
  // Builds the script (narrow text) in place of the last one.
  MATRIX_SCRIPT_BUILD Build(std::string_view script);
  // Runs make_code of the last build on the routes; kFailed without a report when that build failed. A
  // process ended since that build is replaced by a new one that builds the script again first.
  MATRIX_SCRIPT_RUN Run(const SWITCH_ROUTES& routes);
  // The same with the inputs and each input's outputs in the order given.
  MATRIX_SCRIPT_RUN Run(const SCRIPT_ROUTES& routes);
  // From any thread: what runs now fails at once, and so does all that follows.
  void Cancel();

 private:
  struct FRAME;
  struct FAILURE;
  static constexpr int kGarbage = -1;  // in place of an I/O outcome: the process answered no frame of its kind

  // The running process, started when there is none; null, with the reason, when none could be started.
  platform::ChildProcess* Process(FAILURE& failure);
  // A frame read or written before the deadline; on anything else the process is ended, and failure says why
  // (late, when the deadline passed).
  bool ReadFrame(std::chrono::steady_clock::time_point deadline, const std::string& late, FRAME& frame, FAILURE& failure);
  bool WriteFrame(const std::vector<std::uint8_t>& frame, std::chrono::steady_clock::time_point deadline,
                  const std::string& late, FAILURE& failure);
  // Ends the process after an exchange ended with io (a platform::ChildIo, or kGarbage).
  FAILURE EndProcess(int io, const std::string& late);
  MATRIX_SCRIPT_BUILD BuildInProcess(std::string_view script);

  const MATRIX_SCRIPT_LIMITS limits_;
  const std::filesystem::path program_;
  std::mutex processMutex_;  // the process pointer, for Cancel
  std::unique_ptr<platform::ChildProcess> process_;
  bool cancelled_ = false;
  std::string script_;  // the last script built
  bool built_ = false;  // and whether it built
  MATRIX_SCRIPT_GLOBALS globals_;
};
