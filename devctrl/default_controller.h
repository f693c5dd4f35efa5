#pragma once
// The built-in device controller: it drives a matrix switcher (or decollator) over the comm port its
// control string names, turning every switch and release into command bytes with the model's matrix
// script. Also the built-in controller plug-in's three entries.
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <map>

#include "devctrl/comm_base.h"
#include "devctrl/device_controller.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl/tcp_port.h"

struct DEFAULT_CONTROLLER_OPTIONS {
  MATRIX_SCRIPT_LIMITS scriptLimits;
  TCP_TIMING tcpTiming;
};

class CDefaultController : public CDeviceController {
 public:
  explicit CDefaultController(DEFAULT_CONTROLLER_OPTIONS options = {});
  ~CDefaultController() override;

  // The model of the attached device, set only when a script was found for it.
  std::string GetModel() override;
  // For a LORQ_DEVICE_RESOURCE: fetches the model's script ("SCRIPT_MATRIX") and builds it when one is
  // stored; keeps or replaces the main port by the control string's prefix and opens it with the string, and
  // the extra port so by the extra settings (none: it goes). 0; -1 for any other record (nothing changes).
  RESULT_PAIR Attach(const LORQ_RESOURCE_PTR& resource) override;
  // Rebuilds the script runner with the script; the model stays. 0 whatever the build gave. The build (as
  // an attach's) runs beside the caller; a switch waits for it.
  RESULT_PAIR SetScript(const std::string& script) override;
  RESULT_PAIR Reserved3(std::uint32_t) override;
  // Runs the script for the main port, then for the extra port. 0.
  RESULT_PAIR Switch(const SWITCH_ROUTES& routes, std::uint32_t context, std::uint32_t* delayMs) override;
  RESULT_PAIR Release(const SWITCH_ROUTES& routes, std::uint32_t context) override;
  RESULT_PAIR Reserved6(std::uint32_t) override;
  RESULT_PAIR Reserved7(std::uint32_t) override;
  RESULT_PAIR Reserved8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override;
  RESULT_PAIR Reserved9(std::uint32_t, std::uint32_t, std::uint32_t) override;
  RESULT_PAIR Reserved10(std::uint32_t, std::uint32_t) override;

  // Begins, without waiting, what the ports' next sends in the operator action under way wait for first (a TCP
  // matrix's connect), when the matrix has a script: the matrices an action drives are waited for together.
  void Reach();
  // Waits for the script build the last attach or SetScript started: whether the matrix has a script to
  // run.
  bool ScriptReady() const { return runner_->HasScript(); }
  // The ports as chosen by the last attach (for inspection): null when none.
  const CCommBase* MainPort() const { return mainPort_.get(); }
  const CCommBase* ExtraPort() const { return extraPort_.get(); }

 private:
  std::unique_ptr<CCommBase> MakePort(const std::string& controlString) const;
  // Keeps the port when it is of the control string's kind (or the string's kind is unknown), else makes one,
  // and opens it with the string for the device.
  void Reattach(std::unique_ptr<CCommBase>& port, const std::string& controlString, const std::string& oid);
  void Run(const SWITCH_ROUTES& routes, std::uint32_t* delayMs, MATRIX_MODE mode);

  const DEFAULT_CONTROLLER_OPTIONS options_;
  std::shared_mutex lock_;
  std::unique_ptr<CCommBase> mainPort_;
  std::unique_ptr<CCommBase> extraPort_;
  std::unique_ptr<CMatrixScriptRunner> runner_;
};

// The script stored for model under "SCRIPT_MATRIX", in the legacy code page; nullopt when the host has no
// store, nothing is stored or the text cannot be converted.
std::optional<std::string> FetchMatrixScript(const std::string& model);
// The model's script (as stored, UTF-8) in the legacy code page; nullopt when the code page cannot hold it,
// which is told as the model's script not used (debug output, status line, standard error).
std::optional<std::string> MatrixScriptInCodePage(const std::string& model, const std::string& script);

// While one lives on a thread, FetchMatrixScript asks the host once for each model and answers again from
// what it was told: the controllers made for one notification (thousands of matrices of a few models)
// share their models' look-ups. Memos nest; the innermost serves.
class MatrixScriptMemo {
 public:
  MatrixScriptMemo();
  ~MatrixScriptMemo();
  MatrixScriptMemo(const MatrixScriptMemo&) = delete;
  MatrixScriptMemo& operator=(const MatrixScriptMemo&) = delete;

  // The memo of this thread, or null.
  static MatrixScriptMemo* Active();
  // What a look-up of a model gave: the script, or nullopt and why (logged again at each answer; a script
  // the code page cannot hold is told of once, at the look-up).
  struct Answer {
    std::optional<std::string> script;
    std::string failure;
  };
  // The answer remembered for model, or null when it was not asked yet.
  const Answer* Find(const std::string& model) const;
  void Remember(const std::string& model, Answer answer);

 private:
  MatrixScriptMemo* const outer_;
  // Ordered: a look-up compares a model only as far as it differs, where a hash reads it whole each time.
  std::map<std::string, Answer> answers_;
};

// The built-in plug-in. Init takes the host's debug log and offline switch (or stand-ins that discard and
// answer off) and answers true; Create makes a default controller attached to the device; Uninit lets the
// debug log go.
bool DevCtrlInit();
CDeviceController* DevCtrlCreate(const LORQ_RESOURCE_PTR* resource);
void DevCtrlUninit();
