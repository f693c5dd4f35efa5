/*
 * Converts between XML text and plain values: wall requests, oid and value pairs, string sets and
 * single texts. LoadXmlFromText takes whatever could be read of a text, while ParseWndRequestXml
 * insists on the whole.
 */
#include "server/req_xml.h"

#include "core/window_xml.h"
#include "core/xml_keys.h"

void LoadXmlFromText(const char* childName, std::string_view text, std::vector<OID_VALUE>& pairs) {
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  // With nothing readable the caller's pairs stay untouched.
  if (!archive.node) return;
  XmlReadOidValueList(archive, MakeXmlField(childName, pairs));
}

bool ParseWndRequestXml(const char* childName, std::string_view text, std::vector<WALL_WND_REQUEST>& requests) {
  // The archive takes whatever part of a broken text the library could read; a request acts only on a
  // text that parses as a whole.
  pugi::xml_document probe;
  if (!probe.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto) ||
      !probe.document_element()) {
    return false;
  }
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  if (!archive.node) return false;
  XmlReadWindowRefList(archive, MakeXmlField(childName, requests));
  // True says only that the text was sound; the list may still be empty.
  return true;
}

void ReadXmlValueSet(const XML_ARCHIVE& archive, const char* childName, std::set<std::string>& values) {
  std::vector<std::string> list;
  XmlSerializeNamedList(archive, MakeXmlField(childName, list));
  // Adds to what the set already holds; repeated values collapse into one.
  values.insert(list.begin(), list.end());
}

void SaveXmlChild(const XML_ARCHIVE& archive, const char* childName, const std::vector<OID_VALUE>& pairs) {
  XmlWriteList(archive, MakeXmlField(childName, pairs), [](const XML_ARCHIVE& item, const OID_VALUE& pair) {
    XmlAppendAttribute(item.node, xmlkey::oid, pair.first);
    XmlAppendAttribute(item.node, "value", pair.second);
  });
}

void ReadXmlChildText(const XML_ARCHIVE& archive, const char* childName, std::string& text) {
  // A missing child is added to the document, so this read can change it.
  pugi::xml_node child = XmlGetOrAddChild(archive.node, childName);
  for (pugi::xml_node node : child.children()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      // Only the first text or CDATA node counts: "a", an element, then "b" gives "a". With none,
      // text keeps its old value.
      text = node.value();
      return;
    }
  }
}
