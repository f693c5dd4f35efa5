/*
 * Creates the wall's options once through the option manager and then answers single questions
 * about them from any thread. Create builds every option object and reads the three time-outs into
 * locals first, then moves them all into the member slots under one lock. The readers take the
 * same lock for each call, so two calls in a row may see the state before and after a Create.
 * Options stay live objects that are asked at each read, while the time-outs are plain numbers
 * kept from Create.
 */
#include "wall/wall_options.h"

#include <sstream>

#include "core/builtin_options.h"
#include "core/int_option.h"
#include "core/option_file.h"
#include "core/sys_opt_catalog.h"
#include "server/debug_log.h"

namespace {

// Builds the option from the catalogue and registers it when the catalogue says so.
template <class T>
std::shared_ptr<T> Make(CSysOptMgr& manager, const char* key) {
  auto option = MakeSysOptAs<T>(key);
  RegisterSysOpt(manager, option);
  return option;
}

}  // namespace

// Loading happens before lock_ is taken, so readers are held up only for the moves at the end and
// never meet a half-filled set of slots.
void CWallOptions::Create(CSysOptMgr& manager) {
  auto preemptive = Make<CBoolOption>(manager, "PREEMPTIVE");
  // Only this option's absence is logged; Preemptive() then answers false. The log itself may be
  // absent too.
  if (!preemptive) {
    if (auto log = GetDebugLog()) {
      auto text = std::make_unique<std::ostringstream>();
      *text << "\nDISABLE PREEMPTIVE!";
      log->LogWideStream(text);
    }
  }
  auto applyMode = Make<CBoolOption>(manager, "ShowAllWndWhenApplyMode");
  auto openMulti = Make<CBoolOption>(manager, "ShowAllWndWhenOpenMultiWnd");
  auto qunda = Make<CBoolOption>(manager, "AllowQundaUseManyProc");
  auto pparam = Make<CProParamMaxRepeatCount>(manager, CProParamMaxRepeatCount::kKey);
  auto web = Make<CLocalSysOpt>(manager, "WEBCONFIG");
  auto dvs = Make<CBoolOption>(manager, "DVS_REPLACED");
  auto dualLink = Make<CBoolOption>(manager, "Open-Close-Dual-link");
  auto procOpenClose = Make<CBoolOption>(manager, "Proc-Open-Close");
  auto sameLevel = Make<CBoolOption>(manager, "AllowOperSameLevelWnd");
  Make<CZavSPAsEp>(manager, CZavSPAsEp::kKey);  // the option manager holds it; the route search reads its flag
  auto apShare = Make<CAPShareProtocol>(manager, CAPShareProtocol::kKey);
  auto closeDelay = Make<CIntOption>(manager, "CloseWndDelay");
  // The second argument is the fallback, and it equals the member's initial value, so a reader
  // that comes before Create gets the same 0, 3000 and 0.
  const std::int32_t ipVideo = GetLocalOptionInt("IPVIDEO_DEF_TIMEOUT", 0);
  const std::int32_t app = GetLocalOptionInt("APP_DEF_TIMEOUT", 3000);
  const std::int32_t qundaTimeout = GetLocalOptionInt("QUNDA_DEF_TIMEOUT", 0);

  std::lock_guard guard(lock_);
  preemptive_ = std::move(preemptive);
  showAllWndWhenApplyMode_ = std::move(applyMode);
  showAllWndWhenOpenMultiWnd_ = std::move(openMulti);
  allowQundaUseManyProc_ = std::move(qunda);
  pparamMax_ = std::move(pparam);
  webConfig_ = std::move(web);
  dvsReplaced_ = std::move(dvs);
  openCloseDualLink_ = std::move(dualLink);
  procOpenClose_ = std::move(procOpenClose);
  allowOperSameLevelWnd_ = std::move(sameLevel);
  apShareProtocol_ = std::move(apShare);
  closeWndDelay_ = std::move(closeDelay);
  ipVideoTimeout_ = ipVideo;
  appTimeout_ = app;
  qundaTimeout_ = qundaTimeout;
}

void CWallOptions::ReleaseApShareProtocol() {
  // Declared before the guard and so destroyed after it: if this was the last reference, the
  // object is destroyed with lock_ already free. A caller that fetched the pointer earlier keeps
  // its object.
  std::shared_ptr<CAPShareProtocol> released;
  std::lock_guard guard(lock_);
  released.swap(apShareProtocol_);
}

// Call it with lock_ held, because option refers to a member slot that Create may replace.
bool CWallOptions::Flag(const std::shared_ptr<CBoolOption>& option, bool missing) {
  return option ? option->GetBool() : missing;
}

bool CWallOptions::Preemptive() const {
  std::lock_guard guard(lock_);
  return Flag(preemptive_, false);
}
bool CWallOptions::ShowAllWndWhenApplyMode() const {
  std::lock_guard guard(lock_);
  return Flag(showAllWndWhenApplyMode_, true);
}
bool CWallOptions::ShowAllWndWhenOpenMultiWnd() const {
  std::lock_guard guard(lock_);
  return Flag(showAllWndWhenOpenMultiWnd_, true);
}
bool CWallOptions::AllowQundaUseManyProc() const {
  std::lock_guard guard(lock_);
  return Flag(allowQundaUseManyProc_, false);
}
bool CWallOptions::DvsReplaced() const {
  std::lock_guard guard(lock_);
  return Flag(dvsReplaced_, true);
}
// Hands out a shared copy, which may be null and stays valid after the lock is gone.
std::shared_ptr<CBoolOption> CWallOptions::OpenCloseDualLink() const {
  std::lock_guard guard(lock_);
  return openCloseDualLink_;
}
std::shared_ptr<CBoolOption> CWallOptions::ProcOpenClose() const {
  std::lock_guard guard(lock_);
  return procOpenClose_;
}
std::shared_ptr<CAPShareProtocol> CWallOptions::ApShareProtocol() const {
  std::lock_guard guard(lock_);
  return apShareProtocol_;
}
std::int32_t CWallOptions::CloseWndDelayMs() const {
  std::lock_guard guard(lock_);
  const std::int32_t delay = closeWndDelay_ ? closeWndDelay_->GetInt() : 100;
  // A stored 0 is kept as no pause; -1 gives 100.
  return delay < 0 ? 100 : delay;
}
std::int32_t CWallOptions::IpVideoTimeoutMs() const {
  std::lock_guard guard(lock_);
  return ipVideoTimeout_;
}
std::int32_t CWallOptions::AppTimeoutMs() const {
  std::lock_guard guard(lock_);
  return appTimeout_;
}
std::int32_t CWallOptions::QundaTimeoutMs() const {
  std::lock_guard guard(lock_);
  return qundaTimeout_;
}
