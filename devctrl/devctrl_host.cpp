/*
 * Holds the process's one set of host services as a constant snapshot behind a mutex. Readers take
 * a shared pointer and go on using it without the lock, even after a setter has put another set in
 * its place. Both setters pass their set through Complete, which fills in a missing log, stop or
 * scripts.
 */
#include "devctrl/devctrl_host.h"

#include <mutex>

#include "devctrl/matrix_model_script.h"
#include "platform/stop_latch.h"
#include "server/debug_log.h"

namespace {

// stop is filled before scripts, because the script pool made here takes it over.
std::shared_ptr<const DEVCTRL_HOST> Complete(DEVCTRL_HOST host) {
  if (!host.log) host.log = std::make_shared<CDebugLog>();
  if (!host.stop) host.stop = platform::SharedProgramStop();
  if (!host.scripts) {
    MATRIX_SCRIPT_POOL_OPTIONS pool;
    pool.stop = host.stop;
    host.scripts = std::make_shared<CMatrixModelScripts>(std::move(pool));
  }
  return std::make_shared<const DEVCTRL_HOST>(std::move(host));
}

struct HOST_SLOT {
  std::mutex mutex;
  std::shared_ptr<const DEVCTRL_HOST> host = Complete({});
};
HOST_SLOT& Slot() {
  static HOST_SLOT slot;
  return slot;
}

}  // namespace

std::shared_ptr<const DEVCTRL_HOST> DevCtrlHost() {
  std::lock_guard lock(Slot().mutex);
  return Slot().host;
}

void SetDevCtrlHost(DEVCTRL_HOST host) {
  auto complete = Complete(std::move(host));
  std::lock_guard lock(Slot().mutex);
  Slot().host = std::move(complete);
}

// Copying, changing and storing under one lock keeps a set stored by another thread from being
// lost in between.
void SetDevCtrlDataFetch(FETCH_DATA_FN fetch) {
  std::lock_guard lock(Slot().mutex);
  DEVCTRL_HOST copy = *Slot().host;
  copy.fetchData = std::move(fetch);
  Slot().host = Complete(std::move(copy));
}

bool DevCtrlIsOffline() {
  const auto host = DevCtrlHost();
  return host->isOffline && host->isOffline();
}

platform::DeviceAction DevCtrlAction() {
  // Joining asks nothing of the host: this runs before every command a matrix is sent.
  if (platform::DeviceAction::Current()) return platform::DeviceAction();
  return platform::DeviceAction(platform::kDeviceActionTime, DevCtrlHost()->stop.get());
}
