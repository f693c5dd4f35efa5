#include "resdb/column_xml.h"

#include "core/item_xml.h"
#include "core/window_xml.h"
#include "core/xml_archive.h"

namespace resdb {
namespace {
constexpr char kRoot[] = "VResource";
constexpr char kData[] = "VData";

template <class Write>
std::string WriteColumn(Write&& write) {
  XML_ARCHIVE archive(kRoot);
  if (!archive.node) return {};
  write(archive);
  return XmlArchiveToText(archive);
}

template <class Read>
void ReadColumn(std::string_view text, Read&& read) {
  if (text.empty()) return;
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  if (archive.node) read(archive);
}
}  // namespace

std::string ExtraToText(const TEXT_MAP& extra) {
  return WriteColumn([&](const XML_ARCHIVE& a) { XmlWriteExtra(a, XML_FIELD<const XmlTextMap>(kData, &extra)); });
}

void ExtraFromText(std::string_view text, TEXT_MAP& extra) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadPairList(a, XML_FIELD<XmlTextMap>(kData, &extra)); });
}

std::string PermissionToText(const std::set<std::string>& permission) {
  return WriteColumn([&](const XML_ARCHIVE& a) {
    XmlWriteStringList(a, XML_FIELD<const std::set<std::string>>(kData, &permission));
  });
}

void PermissionFromText(std::string_view text, std::set<std::string>& permission) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadStringList(a, kData, permission); });
}

std::string SpathRoadsToText(const SPATH_ROAD_LIST& roads) {
  return WriteColumn([&](const XML_ARCHIVE& a) { XmlWriteSpathRoadList(a, XML_FIELD<const SPATH_ROAD_LIST>(kData, &roads)); });
}

void SpathRoadsFromText(std::string_view text, SPATH_ROAD_LIST& roads) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadSpathRoads(a, XML_FIELD<SPATH_ROAD_LIST>(kData, &roads)); });
}

std::string CubeDesktopToText(const std::vector<CUBE_DESKTOP>& desktops) {
  return WriteColumn([&](const XML_ARCHIVE& a) {
    XmlWriteCubeDesktop(a, XML_FIELD<const std::vector<CUBE_DESKTOP>>(kData, &desktops));
  });
}

void CubeDesktopFromText(std::string_view text, std::vector<CUBE_DESKTOP>& desktops) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) {
    XmlReadDesktopList(a, XML_FIELD<std::vector<CUBE_DESKTOP>>(kData, &desktops));
  });
}

std::string NestedMapToText(const XmlNestedTextMap& map) {
  return WriteColumn([&](const XML_ARCHIVE& a) { XmlWriteModeExtra(a, XML_FIELD<const XmlNestedTextMap>(kData, &map)); });
}

void NestedMapFromText(std::string_view text, XmlNestedTextMap& map) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadNestedMap(a, XML_FIELD<XmlNestedTextMap>(kData, &map)); });
}
}  // namespace resdb
