#pragma once
// Containers kept in a column as XML text: a root "VResource" (version "1") holding one "VData" element
// with the container's items. Reading takes "VData" under the root, whatever the root's name; an empty or
// unparsable text gives an empty container.
#include <set>
#include <string>
#include <string_view>

#include "core/lorq_resource.h"
#include "core/xml_fields.h"

namespace resdb {
std::string ExtraToText(const TEXT_MAP& extra);
void ExtraFromText(std::string_view text, TEXT_MAP& extra);

std::string PermissionToText(const std::set<std::string>& permission);
void PermissionFromText(std::string_view text, std::set<std::string>& permission);

std::string NestedMapToText(const XmlNestedTextMap& map);
void NestedMapFromText(std::string_view text, XmlNestedTextMap& map);
}  // namespace resdb
