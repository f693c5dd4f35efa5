/*
 * Keeps one device's script runner and its ports in step with the device's record, and runs the
 * script for those ports on each switch or release. Attach and SetScript hold the lock exclusively
 * while switches share it, so a port is not replaced under a running switch. Script text comes
 * from the host's store through FetchMatrixScript, which asks the thread's innermost memo first
 * and remembers failed look-ups there too.
 */
#include "devctrl/default_controller.h"

#include <mutex>

#include "core/code_page.h"
#include "core/device_records.h"
#include "core/shown_name.h"
#include "devctrl/control_string.h"
#include "devctrl/devctrl_host.h"
#include "devctrl/hex_text.h"
#include "devctrl/kelto_port.h"
#include "devctrl/matrix_script_notice.h"
#include "devctrl/udp_port.h"
#include "platform/debug_output.h"

namespace {

// The results of this controller are plain 64-bit numbers without a module half.
constexpr RESULT_PAIR kDone{};
// All 64 bits set: -1 when read as a signed number.
constexpr RESULT_PAIR kRefused = RESULT_PAIR::FromValue(~std::uint64_t{0});

constexpr const char* kMatrixScriptKey = "SCRIPT_MATRIX";

// A port of none of the three classes gives kNone, which differs from any kind Reattach would ask
// for, so such a port is replaced.
COMM_PORT_KIND KindOf(const CCommBase& port) {
  if (dynamic_cast<const CKelto*>(&port)) return COMM_PORT_KIND::kSerial;
  if (dynamic_cast<const CTCP*>(&port)) return COMM_PORT_KIND::kTcp;
  if (dynamic_cast<const CUDP*>(&port)) return COMM_PORT_KIND::kUdp;
  return COMM_PORT_KIND::kNone;
}

}  // namespace

namespace {
// One per thread, so the memos need no lock and a memo never serves another thread's look-ups.
thread_local MatrixScriptMemo* activeScriptMemo = nullptr;

// With no store the answer is empty and silent; with nothing found it carries a failure text,
// which FetchMatrixScript logs. A failed conversion leaves the text empty, because it has been
// told of already.
MatrixScriptMemo::Answer AskHostForScript(const std::string& model) {
  const auto host = DevCtrlHost();
  if (!host->fetchData) return {};
  std::string text;
  // Found is code 0, whatever the module that answered.
  if (const RESULT_PAIR result = host->fetchData(kMatrixScriptKey, model, text); result.code != 0) {
    return {std::nullopt, "No matrix script for model \"" + ShownName(model) + "\" (" + HexText(result.Value()) + ")"};
  }
  // One that cannot be converted is told of here, once for the matrices that share the look-up.
  return {MatrixScriptInCodePage(model, text), {}};
}
}  // namespace

// The manager's UpdateScripts converts through here as well, so fetched and newly stored scripts
// reach the runner in the same encoding.
std::optional<std::string> MatrixScriptInCodePage(const std::string& model, const std::string& script) {
  std::string narrow;
  if (!WideToOem(narrow, script)) {
    TellMatrixScript(model, platform::DeviceFault::kScriptNotUsed, "it cannot be held in the legacy code page");
    return std::nullopt;
  }
  return narrow;
}

// The memo in force is saved before it is replaced. With A alive, making B sets B active with A as
// its outer, and B's end restores A; memos must therefore end on their own thread, in reverse
// order of making.
MatrixScriptMemo::MatrixScriptMemo() : outer_(activeScriptMemo) { activeScriptMemo = this; }

MatrixScriptMemo::~MatrixScriptMemo() { activeScriptMemo = outer_; }

MatrixScriptMemo* MatrixScriptMemo::Active() { return activeScriptMemo; }

// The pointer stays valid while further models are remembered, since a std::map does not move its
// entries; it ends with the memo.
const MatrixScriptMemo::Answer* MatrixScriptMemo::Find(const std::string& model) const {
  const auto found = answers_.find(model);
  return found == answers_.end() ? nullptr : &found->second;
}

void MatrixScriptMemo::Remember(const std::string& model, Answer answer) { answers_[model] = std::move(answer); }

std::optional<std::string> FetchMatrixScript(const std::string& model) {
  MatrixScriptMemo* memo = MatrixScriptMemo::Active();
  const MatrixScriptMemo::Answer* answer = memo ? memo->Find(model) : nullptr;
  // Declared outside the branch because, without a memo, answer points at it until the return.
  MatrixScriptMemo::Answer asked;
  if (!answer) {
    asked = AskHostForScript(model);
    if (memo) {
      memo->Remember(model, std::move(asked));
      // asked has been moved from by now, so the answer is read back from the memo.
      answer = memo->Find(model);
    } else {
      answer = &asked;
    }
  }
  if (!answer->failure.empty()) platform::DebugOutput(answer->failure);
  return answer->script;
}

CDefaultController::CDefaultController(DEFAULT_CONTROLLER_OPTIONS options)
    : options_(options), runner_(std::make_unique<CMatrixScriptRunner>(options.scriptLimits)) {}

CDefaultController::~CDefaultController() = default;

std::string CDefaultController::GetModel() {
  std::shared_lock lock(lock_);
  return runner_->Model();
}

std::unique_ptr<CCommBase> CDefaultController::MakePort(const std::string& controlString) const {
  switch (CommPortKindOf(controlString)) {
    case COMM_PORT_KIND::kSerial: return std::make_unique<CKelto>();
    case COMM_PORT_KIND::kTcp: return std::make_unique<CTCP>(options_.tcpTiming);
    case COMM_PORT_KIND::kUdp: return std::make_unique<CUDP>();
    case COMM_PORT_KIND::kNone: break;
  }
  return nullptr;
}

// The cast comes before the lock and before any change, so a refused record leaves the controller
// as it was. A missing or empty script starts no build and leaves the runner alone.
RESULT_PAIR CDefaultController::Attach(const LORQ_RESOURCE_PTR& resource) {
  const auto device = RecordCast<LORQ_DEVICE_RESOURCE>(resource);
  if (!device) return kRefused;
  std::unique_lock lock(lock_);
  if (const auto script = FetchMatrixScript(device->model); script && !script->empty()) {
    runner_->StartBuild(device->model, *script);
  }
  Reattach(mainPort_, device->ctrlstring, device->oid);
  if (const auto extra = BuildExtraControlString(device->extra)) {
    Reattach(extraPort_, *extra, device->oid);
  } else {
    // Missing extra settings drop the extra port, whereas a main control string of unknown kind
    // leaves the main port in place.
    extraPort_.reset();
  }
  return kDone;
}

void CDefaultController::Reattach(std::unique_ptr<CCommBase>& port, const std::string& controlString,
                                  const std::string& oid) {
  // A port of the same kind is kept: what it wrote, and what the action under way lost, is still told of the device.
  const COMM_PORT_KIND kind = CommPortKindOf(controlString);
  // A serial port given a TCP string is replaced by a new CTCP; given another serial string it
  // stays and is only opened again.
  if (kind != COMM_PORT_KIND::kNone && (!port || KindOf(*port) != kind)) port = MakePort(controlString);
  // Reached with no port only when there was none before and the string's kind is unknown.
  if (!port) return;
  // The OID goes in before Open, so that the port already carries this device's OID while it
  // opens.
  port->SetDeviceOid(oid);
  port->Open(controlString);
  port->WithdrawOtherLinks();
}

// The exclusive lock makes this wait for the switches already running on the controller.
RESULT_PAIR CDefaultController::SetScript(const std::string& script) {
  std::unique_lock lock(lock_);
  runner_->StartRebuild(script);
  return kDone;
}

// The shared lock is held until both ports are served, so an Attach waits for the whole run.
// Release passes a null delayMs.
void CDefaultController::Run(const SWITCH_ROUTES& routes, std::uint32_t* delayMs, MATRIX_MODE mode) {
  std::shared_lock lock(lock_);
  if (mainPort_) runner_->MakeCode(*mainPort_, routes, delayMs, mode);
  if (extraPort_) runner_->MakeCode(*extraPort_, routes, delayMs, mode);
}

void CDefaultController::Reach() {
  std::shared_lock lock(lock_);
  if (!runner_->HasScriptGiven()) return;
  if (mainPort_) mainPort_->Reach();
  if (extraPort_) extraPort_->Reach();
}

// Run returns nothing, so the answer is 0 whatever happened on the ports.
RESULT_PAIR CDefaultController::Switch(const SWITCH_ROUTES& routes, std::uint32_t, std::uint32_t* delayMs) {
  Run(routes, delayMs, MATRIX_MODE::kSwitch);
  return kDone;
}

RESULT_PAIR CDefaultController::Release(const SWITCH_ROUTES& routes, std::uint32_t) {
  Run(routes, nullptr, MATRIX_MODE::kRelease);
  return kDone;
}

// Does nothing but wait for an attach or a script change that holds the lock.
RESULT_PAIR CDefaultController::Reserved3(std::uint32_t) {
  std::shared_lock lock(lock_);
  return kDone;
}
RESULT_PAIR CDefaultController::Reserved6(std::uint32_t) {
  std::shared_lock lock(lock_);
  return kDone;
}
RESULT_PAIR CDefaultController::Reserved7(std::uint32_t) {
  std::shared_lock lock(lock_);
  return kDone;
}
// The slots from 8 on refuse; they touch no state and so take no lock.
RESULT_PAIR CDefaultController::Reserved8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return kRefused; }
RESULT_PAIR CDefaultController::Reserved9(std::uint32_t, std::uint32_t, std::uint32_t) { return kRefused; }
RESULT_PAIR CDefaultController::Reserved10(std::uint32_t, std::uint32_t) { return kRefused; }
