#pragma once
// The host interface: plain functions that the executable exports by name, through which plug-in modules
// and internal modules reach the server's services. A module finds each with dlsym(RTLD_DEFAULT, name) and
// treats a missing one as a service that is not there. The functions pass standard-library types, so a
// module must be built with the same compiler and library as the program. Text is UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "server/debug_log.h"
#include "server/messages.h"

class ISysOpt;

extern "C" {
// The work folder, ending with "/"; valid for the life of the process.
const char* GetZEMBWorkPath();
// A new log that forwards to the process-wide debug log; the caller deletes it. Null when out of memory.
CDebugLog* CreateDebugLog();
// Registers an option with the option manager.
void AddSysOpt(std::shared_ptr<ISysOpt> option);
// The value of a registered option, else of the option file's item: {0, 0x10001} when found (value is
// then set), else {1, 0x10001} and value stays as it was.
RESULT_PAIR GetSysOptValue(const std::string& key, std::string& value);
// The keyed text name under key from the resource manager.
RESULT_PAIR GetDataFromResDB(const std::string& key, const std::string& name, std::string& text);
// GetDataFromResDB with the first name of the list; {0, 0} for an empty list or a null first entry.
RESULT_PAIR GetDataFromResouce(const std::string& key, const std::vector<const std::string*>& names, std::string& text);
// A stored resource by type and OID: {0, 0x10001} with resource set, else {0x2006, 0x10001}.
RESULT_PAIR GetLORQResouce(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& resource);
RESULT_PAIR GetLORQResouceEx(std::int32_t type, const std::string& oid, std::int32_t full, LORQ_RESOURCE_PTR& resource);
RESULT_PAIR InterGetLORQResouceEx(std::int32_t type, const std::string& oid, std::int32_t full, bool flag1, bool flag2,
                                  LORQ_RESOURCE_PTR& resource);
// Posts the messages to the broadcaster (see CLORQMsgBroadcaster::PostMsgList).
void BroadcastLORQMsg(VMSG_LIST& messages);
// Replaces a signal-type code by its "AP" processor output code; a code without one stays.
void LORQConvertAPSignalOut(std::int32_t* code);
// The client-platform link. No link module is loaded in this system: the calls answer {0x1001, 0} and
// LORQ2KIRIsNormal false.
RESULT_PAIR LORQ2KIRRegisterRecvFunc(void* function, void* context);
RESULT_PAIR LORQ2KIRRegisterSendFunc(void* function, void* context);
RESULT_PAIR LORQ2KIRSendData(const char* command, const std::string& xml);
bool LORQ2KIRIsNormal();
// Whether the option "@Develop-Offline-Debug" is on: processor and display-unit operations then succeed
// without any device input or output.
bool IsOffLineDebug();
}

// The names of the exported functions, for the modules that look them up.
inline constexpr const char* kHostInterfaceNames[] = {
    "AddSysOpt",           "BroadcastLORQMsg",         "CreateDebugLog",         "GetDataFromResDB",
    "GetDataFromResouce",  "GetLORQResouce",           "GetLORQResouceEx",       "GetSysOptValue",
    "GetZEMBWorkPath",     "InterGetLORQResouceEx",    "IsOffLineDebug",         "LORQ2KIRIsNormal",
    "LORQ2KIRRegisterRecvFunc", "LORQ2KIRRegisterSendFunc", "LORQ2KIRSendData",   "LORQConvertAPSignalOut"};

// The executable calls this so that the linker keeps the host interface, which nothing inside the program
// calls, in the executable's exported symbols.
void KeepHostInterfaceExported();
