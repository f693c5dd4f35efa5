#pragma once
// Change notices: the "request" documents the database offers the client-platform link after a write that
// succeeded. Each builder returns the notice's text (raw XML, no declaration). The notices carry what the
// write was given, never anything read back, and never a password.
#include <cstdint>
#include <string>

#include "core/lorq_resource.h"
#include "core/rights_records.h"
#include "resdb/signal_param_key.h"

namespace notice {
std::string XmlUiUpdated(std::int32_t type, const std::string& model, const std::string& xml);
std::string XmlUiDeleted(std::int32_t type, const std::string& model);
std::string MatrixScriptUpdated(const std::string& model, const std::string& script);
std::string MatrixScriptDeleted(const std::string& model);
std::string CustomDataUpdated(const std::string& oid, const std::string& data);
std::string CustomDataDeleted(const std::string& oid);
std::string SignalParamUpdated(const std::string& paramFile, const std::string& signalOid,
                               const SIGNAL_PARAM_KEY& key, const SIGNAL_PARAM_LIST& params);
std::string ParamFileDeleted(const std::string& paramFile);
std::string ResourceAdded(const std::string& userOid, const std::string& groupOid, const LORQ_RESOURCE_PTR& resource);
std::string ResourceModified(const std::string& groupOid, const LORQ_RESOURCE_PTR& resource);
std::string ResourceDeleted(const std::string& userOid, const LORQ_RESOURCE_PTR& resource);
std::string ResourceMoved(const std::string& targetGroupOid, const LORQ_RESOURCE_PTR& resource);
// Every entry in the form of its own class.
std::string UserRightSet(const std::string& userOid, const USER_RIGHT_LIST& grants, const USER_RIGHT_LIST& revokes);
}  // namespace notice
