#pragma once
// Every option of the system: its key, class, default, whether it is registered with the option manager
// and the group it belongs to. Owners build their options from here so that keys and defaults live in one
// place.
#include <memory>
#include <span>
#include <string_view>

#include "core/sys_opt.h"

class CSysOptMgr;

enum class SysOptClass {
  kText,             // CLocalSysOpt
  kBool,             // CBoolOption
  kInt,              // CIntOption
  kGroup,            // CGroupOption
  kProParamMax,      // CProParamMaxRepeatCount
  kAPShareProtocol,  // CAPShareProtocol
  kSPAsEP,           // CZavSPAsEp
  kDebugLog,         // CDebugLogOpt
  kSdkPath,          // C3RdSdkPath
  kResMatchMode,     // CResMatchMode
};

struct SysOptDefinition {
  std::string_view key;
  SysOptClass optionClass;
  std::string_view defaultValue;
  bool registered;        // entered into the option manager by its owner
  std::string_view group;  // the group whose member it is, or empty
};

std::span<const SysOptDefinition> SysOptDefinitions();
const SysOptDefinition* FindSysOptDefinition(std::string_view key);

// A new option of the table's class and default (loaded from the option file); null for unknown keys.
// "DEBUG" is built without an installer and "3RD_SDK_PATH" on the work folder: owners that need more
// construct those two themselves.
std::shared_ptr<ISysOpt> MakeSysOpt(std::string_view key);
template <typename T>
std::shared_ptr<T> MakeSysOptAs(std::string_view key) {
  return std::dynamic_pointer_cast<T>(MakeSysOpt(key));
}

// Registers option as the table says: as a member of its group, alone, or (for options that are not
// registered, and keys outside the table) not at all.
void RegisterSysOpt(CSysOptMgr& manager, const std::shared_ptr<ISysOpt>& option);
