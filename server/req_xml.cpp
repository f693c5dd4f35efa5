#include "server/req_xml.h"

#include "core/window_xml.h"
#include "core/xml_keys.h"

void LoadXmlFromText(const char* childName, std::string_view text, std::vector<OID_VALUE>& pairs) {
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  if (!archive.node) return;
  XmlReadOidValueList(archive, MakeXmlField(childName, pairs));
}

void ParseWndRequestXml(const char* childName, std::string_view text, std::vector<WALL_WND_REQUEST>& requests) {
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  if (!archive.node) return;
  XmlReadWindowRefList(archive, MakeXmlField(childName, requests));
}

void ReadXmlValueSet(const XML_ARCHIVE& archive, const char* childName, std::set<std::string>& values) {
  std::vector<std::string> list;
  XmlSerializeNamedList(archive, MakeXmlField(childName, list));
  values.insert(list.begin(), list.end());
}

void SaveXmlChild(const XML_ARCHIVE& archive, const char* childName, const std::vector<OID_VALUE>& pairs) {
  XmlWriteList(archive, MakeXmlField(childName, pairs), [](const XML_ARCHIVE& item, const OID_VALUE& pair) {
    XmlAppendAttribute(item.node, xmlkey::oid, pair.first);
    XmlAppendAttribute(item.node, "value", pair.second);
  });
}

void ReadXmlChildText(const XML_ARCHIVE& archive, const char* childName, std::string& text) {
  pugi::xml_node child = XmlGetOrAddChild(archive.node, childName);
  if (child.first_child().type() == pugi::node_pcdata || child.first_child().type() == pugi::node_cdata ||
      !XmlElementText(child).empty()) {
    text = XmlElementText(child);
  }
}
