#include "resdb/column_xml.h"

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

std::string NestedMapToText(const XmlNestedTextMap& map) {
  return WriteColumn([&](const XML_ARCHIVE& a) { XmlWriteModeExtra(a, XML_FIELD<const XmlNestedTextMap>(kData, &map)); });
}

void NestedMapFromText(std::string_view text, XmlNestedTextMap& map) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadNestedMap(a, XML_FIELD<XmlNestedTextMap>(kData, &map)); });
}
}  // namespace resdb
