#pragma once
// The text a parameter list is stored as: root "VResource" (version "1") with one "VData" holding one
// "item" per pair, attributes "oid" and "value".
#include <string>
#include <string_view>

#include "core/xml_archive.h"
#include "resdb/signal_param_key.h"

// One "item" per pair under element, attributes "oid" then "value".
void WriteSignalParamItems(const XML_ARCHIVE& element, const SIGNAL_PARAM_LIST& params);
std::string SignalParamsToXml(const SIGNAL_PARAM_LIST& params);
// Any root name is accepted; a text that does not parse gives an empty list.
void SignalParamsFromXml(std::string_view text, SIGNAL_PARAM_LIST& out);
