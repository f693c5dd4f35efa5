/*
 * Forwards functions with C linkage to the server's singletons, so that modules can look them up
 * by their plain names. The simpler calls lead to fuller ones: the resource getters end in
 * InterGetLORQResouceEx, and GetDataFromResouce ends in GetDataFromResDB. Text and resource
 * lookups leave the caller's output unchanged when they fail.
 */
#include "server/host_interface.h"

#include <new>
#include <utility>

#include "core/sys_opt_mgr.h"
#include "core/vocabularies.h"
#include "server/default_options.h"
#include "server/msg_broadcaster.h"
#include "server/redund_interface.h"
#include "server/resource_mgr.h"
#include "server/startup_config.h"

namespace {
constexpr RESULT_PAIR kResourceNotFound{0x2006, result_module::kServer};
}  // namespace

extern "C" {

const char* GetZEMBWorkPath() { return CurrentStartupConfig().workFolder.c_str(); }

// The agent holds no log of its own, so a module may create one before the debug log is installed
// and its later calls still reach that log. Because of nothrow, an allocation failure gives null
// instead of an exception.
CDebugLog* CreateDebugLog() { return new (std::nothrow) CDebugLogAgent(); }

// The parameter is this call's own reference, so moving it on leaves the caller's pointer intact.
void AddSysOpt(std::shared_ptr<ISysOpt> option) { CSysOptMgr::Instance().AddSysOpt(std::move(option)); }

RESULT_PAIR GetSysOptValue(const std::string& key, std::string& value) {
  return CSysOptMgr::Instance().GetSysOptValue(key, value);
}

RESULT_PAIR GetDataFromResDB(const std::string& key, const std::string& name, std::string& text) {
  // Built in place: a list initialiser would copy the name (a model of megabytes) twice.
  KEYED_TEXT_LIST rows;
  // One row carries the request and the answer: the name goes in as first, and the text comes back
  // as second.
  rows.emplace_back(name, std::string());
  const RESULT_PAIR result = CLORQResourceMgr::Instance().GetResData(key, rows);
  // The row is local, so its text can be moved out without a copy. On failure, text keeps its old
  // value.
  if (result.Succeeded() && !rows.empty()) text = std::move(rows.front().second);
  return result;
}

RESULT_PAIR GetDataFromResouce(const std::string& key, const std::vector<const std::string*>& names, std::string& text) {
  // Just the first name counts, and later entries are ignored. The test for an empty list must
  // come before front().
  if (names.empty() || !names.front()) return {0, 0};
  return GetDataFromResDB(key, *names.front(), text);
}

RESULT_PAIR GetLORQResouce(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& resource) {
  // Same as GetLORQResouceEx with full set to 1.
  return InterGetLORQResouceEx(type, oid, 1, false, true, resource);
}

RESULT_PAIR GetLORQResouceEx(std::int32_t type, const std::string& oid, std::int32_t full, LORQ_RESOURCE_PTR& resource) {
  return InterGetLORQResouceEx(type, oid, full, false, true, resource);
}

RESULT_PAIR InterGetLORQResouceEx(std::int32_t type, const std::string& oid, std::int32_t full, bool flag1, bool flag2,
                                  LORQ_RESOURCE_PTR& resource) {
  // Any nonzero full counts as true, so 1, 2 and -1 ask for the same thing.
  LORQ_RESOURCE_PTR found = CLORQResourceMgr::Instance().GetResource(type, oid, full != 0, flag1, flag2);
  if (!found) return kResourceNotFound;  // the caller's pointer stays as it was
  resource = std::move(found);
  return {0, result_module::kServer};
}

void BroadcastLORQMsg(VMSG_LIST& messages) { CLORQMsgBroadcaster::Instance().PostMsgList(messages); }

void LORQConvertAPSignalOut(std::int32_t* code) {
  // Converts in place, and a null pointer is ignored.
  if (code) *code = MapSignalTypeCode(*code);
}

RESULT_PAIR LORQ2KIRRegisterRecvFunc(void* function, void* context) {
  return CRedundinterfaceAPI::Instance().RegisterRecvFunc(function, context);
}
RESULT_PAIR LORQ2KIRRegisterSendFunc(void* function, void* context) {
  return CRedundinterfaceAPI::Instance().RegisterSendFunc(function, context);
}
RESULT_PAIR LORQ2KIRSendData(const char* command, const std::string& xml) {
  return CRedundinterfaceAPI::Instance().SendData(command, xml);
}
bool LORQ2KIRIsNormal() { return CRedundinterfaceAPI::Instance().IsNormal(); }

bool IsOffLineDebug() { return IsOffLineDebugEnabled(); }

}  // extern "C"

// Referencing this function pulls this file, and with it every export above, into the executable.
void KeepHostInterfaceExported() {}
