/*
 * Converts a parameter list to its stored XML text and back, with the pairs kept in list order
 * under one "VData" element.
 */
#include "resdb/signal_param_xml.h"

#include "core/list_xml.h"
#include "core/xml_fields.h"

void WriteSignalParamItems(const XML_ARCHIVE& element, const SIGNAL_PARAM_LIST& params) {
  XmlWriteItems(element, params, [](const XML_ARCHIVE& item, const SIGNAL_PARAM_LIST::value_type& pair) {
    XmlAppendAttribute(item.node, "oid", pair.first);
    XmlAppendAttribute(item.node, "value", pair.second);
  });
}

std::string SignalParamsToXml(const SIGNAL_PARAM_LIST& params) {
  XML_ARCHIVE archive("VResource");
  WriteSignalParamItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, "VData")), params);
  return XmlArchiveToText(archive);
}

void SignalParamsFromXml(std::string_view text, SIGNAL_PARAM_LIST& out) {
  XML_ARCHIVE archive;
  XmlParseText(text, archive);
  // Without a root node there is nothing to read, so out stays as the caller passed it.
  if (!archive.node) return;
  XmlReadOidValueList(archive, MakeXmlField("VData", out));
}
