#pragma once
// Containers kept in a column as XML text: a root "VResource" (version "1") holding one "VData" element
// with the container's items. Reading takes "VData" under the root, whatever the root's name; an empty or
// unparsable text gives an empty container.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/lorq_resource.h"
#include "core/window_records.h"
#include "core/xml_fields.h"

namespace resdb {
std::string ExtraToText(const TEXT_MAP& extra);
void ExtraFromText(std::string_view text, TEXT_MAP& extra);

std::string PermissionToText(const std::set<std::string>& permission);
void PermissionFromText(std::string_view text, std::set<std::string>& permission);

std::string SpathRoadsToText(const SPATH_ROAD_LIST& roads);
void SpathRoadsFromText(std::string_view text, SPATH_ROAD_LIST& roads);

std::string CubeDesktopToText(const std::vector<CUBE_DESKTOP>& desktops);
void CubeDesktopFromText(std::string_view text, std::vector<CUBE_DESKTOP>& desktops);

std::string NestedMapToText(const XmlNestedTextMap& map);
void NestedMapFromText(std::string_view text, XmlNestedTextMap& map);
}  // namespace resdb
