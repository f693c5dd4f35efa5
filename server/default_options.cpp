/*
 * Creates the server's options, registers them with the option manager and keeps shared references
 * for later use. KeepSdkPathOption has to run before SetDefaultOptions if the SDK path option is
 * to join the develop group. One mutex guards the kept references, and it is not held during calls
 * into the manager.
 */
#include "server/default_options.h"

#include <memory>
#include <mutex>
#include <string>

#include "core/builtin_options.h"
#include "core/combox_option.h"
#include "core/group_option.h"
#include "core/sdk_path_option.h"
#include "core/sys_opt_catalog.h"
#include "core/sys_opt_mgr.h"
#include "server/debug_log.h"

namespace {

// The default options that server initialisation keeps (besides the manager's own references).
struct DefaultOptions {
  std::mutex mutex;
  std::shared_ptr<ISysOpt> kelto;
  std::shared_ptr<ISysOpt> hestra;
  std::shared_ptr<CBoolOption> offlineDebug;
  std::shared_ptr<ISysOpt> testRtsp;
  std::shared_ptr<C3RdSdkPath> sdkPath;
};

DefaultOptions& Defaults() {
  static DefaultOptions defaults;
  return defaults;
}

constexpr const char* kKelto = "KELTO";
constexpr const char* kHestra = "HESTRA";
constexpr const char* kOfflineDebug = "@Develop-Offline-Debug";
constexpr const char* kTestRtsp = "@Develop-Test-Rtsp";

}  // namespace

void KeepSdkPathOption(const std::filesystem::path& workFolder) {
  // Built before the lock is taken, so other threads do not wait for the constructor.
  auto option = std::make_shared<C3RdSdkPath>(workFolder);
  std::lock_guard lock(Defaults().mutex);
  Defaults().sdkPath = std::move(option);
}

void RegisterDebugLogOption() {
  // The value "DEBUG_CONSOLE" installs the standard-error log. Any other value installs a
  // discarding log, which still replaces the previous one.
  auto option = std::make_shared<CDebugLogOpt>([](const std::string& value) { SetDebugLog(MakeDebugLogFor(value)); });
  CSysOptMgr::Instance().AddSysOpt(std::move(option));
}

RESULT_PAIR SetDefaultOptions() {
  auto& defaults = Defaults();
  auto kelto = MakeSysOpt(kKelto);
  auto hestra = MakeSysOpt(kHestra);
  auto group = std::make_shared<CGroupOption>(CGroupOption::kDevelopDebug);
  auto offlineDebug = MakeSysOptAs<CBoolOption>(kOfflineDebug);
  auto testRtsp = MakeSysOpt(kTestRtsp);
  std::shared_ptr<C3RdSdkPath> sdkPath;
  {
    std::lock_guard lock(defaults.mutex);
    defaults.kelto = kelto;
    defaults.hestra = hestra;
    defaults.offlineDebug = offlineDebug;
    defaults.testRtsp = testRtsp;
    // Copied under the lock so that the loop below can use it after the lock is gone. It is null
    // when KeepSdkPathOption has not run.
    sdkPath = defaults.sdkPath;
  }
  auto& manager = CSysOptMgr::Instance();
  // The group goes in first, since the members below refer to it only by its key.
  manager.AddSysOpt(group);
  for (const std::shared_ptr<ISysOpt>& member : {hestra, kelto, std::shared_ptr<ISysOpt>(offlineDebug), testRtsp,
                                                 std::shared_ptr<ISysOpt>(sdkPath)}) {
    // Skips an option that does not exist, such as an SDK path that was never kept.
    if (member) manager.AddSysOptToGroup(CGroupOption::kDevelopDebug, member);
  }
  return {0, result_module::kServer};
}

void ReleaseDefaultOptions() {
  // Runs before the lock is taken, so the manager drops its references without this mutex being
  // held. The kept sdkPath stays, so a later SetDefaultOptions can add it again.
  CSysOptMgr::Instance().Clear();
  auto& defaults = Defaults();
  std::lock_guard lock(defaults.mutex);
  defaults.kelto.reset();
  defaults.hestra.reset();
  defaults.offlineDebug.reset();
}

bool IsOffLineDebugEnabled() {
  auto& defaults = Defaults();
  std::lock_guard lock(defaults.mutex);
  // The pointer test gives false before SetDefaultOptions and after ReleaseDefaultOptions. The
  // lock keeps the option from being released during the read.
  return defaults.offlineDebug && defaults.offlineDebug->GetBool();
}
