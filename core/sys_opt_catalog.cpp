/*
 * Holds the table of the system's options and turns its rows into live objects. An owner asks
 * MakeSysOpt for a key, which looks up the row and builds the class the row names, and then hands
 * the object to RegisterSysOpt, which looks the row up again by the object's own key to decide
 * whether and how it enters the manager. The table is constant and nothing else is kept between
 * calls, so the two steps are joined only by the key.
 */
#include "core/sys_opt_catalog.h"

#include <algorithm>

#include "core/builtin_options.h"
#include "core/group_option.h"
#include "core/int_option.h"
#include "core/sdk_path_option.h"
#include "core/sys_opt_mgr.h"

namespace {

using C = SysOptClass;
constexpr std::string_view kDevelopDebug = CGroupOption::kDevelopDebug;

// Lookup stops at the first row with a matching key, so a second row with the same key would never
// be used. A row that names a group also needs that group registered earlier: the manager enters
// the option either way but joins it only to a group it already knows.
constexpr SysOptDefinition kDefinitions[] = {
    {"KELTO", C::kText, "Kelto://127.0.0.1:5962", true, kDevelopDebug},
    {"HESTRA", C::kText, "Hestra://127.0.0.1:5800/MsgPort=5801", true, kDevelopDebug},
    {kDevelopDebug, C::kGroup, "", true, ""},
    {"@Develop-Offline-Debug", C::kBool, "false", true, kDevelopDebug},
    {"@Develop-Test-Rtsp", C::kText, "rtsp://127.0.0.1:8554/lorq", true, kDevelopDebug},
    {C3RdSdkPath::kKey, C::kSdkPath, "", true, kDevelopDebug},
    {CDebugLogOpt::kKey, C::kDebugLog, "DEBUG_NONE", true, ""},
    {CResMatchMode::kKey, C::kResMatchMode, "begin-match", true, ""},
    {"PREEMPTIVE", C::kBool, "false", false, ""},
    {"ShowAllWndWhenApplyMode", C::kBool, "true", true, ""},
    {"ShowAllWndWhenOpenMultiWnd", C::kBool, "true", true, ""},
    {"AllowQundaUseManyProc", C::kBool, "false", true, ""},
    {CProParamMaxRepeatCount::kKey, C::kProParamMax, "1", false, ""},
    {"WEBCONFIG", C::kText, "127.0.0.1:80", true, ""},
    {"DVS_REPLACED", C::kBool, "true", true, ""},
    {"Open-Close-Dual-link", C::kBool, "false", true, ""},
    {"Proc-Open-Close", C::kBool, "false", true, ""},
    {"AllowOperSameLevelWnd", C::kBool, "true", true, ""},
    {CZavSPAsEp::kKey, C::kSPAsEP, "false", true, ""},
    {CAPShareProtocol::kKey, C::kAPShareProtocol, "AP", true, ""},
    {"CloseWndDelay", C::kInt, "100", true, ""},
    {"WALLECHO", C::kText, "127.0.0.1", true, ""},
    {"WALLECHOCMDPORT", C::kText, "8030", true, ""},
    {"TRANSMIT", C::kText, "127.0.0.1:8030", true, ""},
    {"RASMO-ECHO-SVR", C::kText, "127.0.0.1", true, ""},
};

}  // namespace

std::span<const SysOptDefinition> SysOptDefinitions() { return kDefinitions; }

const SysOptDefinition* FindSysOptDefinition(std::string_view key) {
  // Keys compare byte for byte, so "kelto" does not find "KELTO".
  auto found = std::find_if(std::begin(kDefinitions), std::end(kDefinitions),
                            [key](const SysOptDefinition& d) { return d.key == key; });
  return found == std::end(kDefinitions) ? nullptr : found;
}

std::shared_ptr<ISysOpt> MakeSysOpt(std::string_view key) {
  const SysOptDefinition* d = FindSysOptDefinition(key);
  if (!d) return nullptr;
  std::string k(d->key), value(d->defaultValue);
  switch (d->optionClass) {
    case C::kText: return std::make_shared<CLocalSysOpt>(k, value);
    case C::kBool: return std::make_shared<CBoolOption>(k, value);
    case C::kInt: return std::make_shared<CIntOption>(k, value);
    case C::kGroup: return std::make_shared<CGroupOption>(k);
    // From here on the constructors receive neither key nor default from this function, unlike the
    // text, bool and int classes above.
    case C::kProParamMax: return std::make_shared<CProParamMaxRepeatCount>();
    case C::kAPShareProtocol: return std::make_shared<CAPShareProtocol>();
    case C::kSPAsEP: return std::make_shared<CZavSPAsEp>();
    case C::kDebugLog: return std::make_shared<CDebugLogOpt>();
    case C::kSdkPath: return std::make_shared<C3RdSdkPath>();
    case C::kResMatchMode: return std::make_shared<CResMatchMode>();
  }
  // Reached only when no case matches. As the switch has no default, a compiler with switch
  // warnings can point out a new class that lacks a case.
  return nullptr;
}

void RegisterSysOpt(CSysOptMgr& manager, const std::shared_ptr<ISysOpt>& option) {
  if (!option) return;
  const SysOptDefinition* d = FindSysOptDefinition(option->GetOid());
  // "PREEMPTIVE", for example, has a row but is marked as not registered, so it stops here.
  if (!d || !d->registered) return;
  if (d->group.empty()) manager.AddSysOpt(option);
  else manager.AddSysOptToGroup(d->group, option);
}
