#pragma once
// The small XML readers and writers of the server core: "item" lists of (oid, value) pairs and of values,
// window request lists, and child texts.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/list_xml.h"
#include "core/window_requests.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"

// Loads text (UTF-8, or UTF-16 with byte-order mark) and reads the (oid, value) "item" list under the root's
// child childName into pairs. A text that does not parse leaves pairs as it was.
void LoadXmlFromText(const char* childName, std::string_view text, std::vector<OID_VALUE>& pairs);
// The same for a list of window requests per wall ("item" with "oid" and its "window" requests); false when
// the text does not parse.
bool ParseWndRequestXml(const char* childName, std::string_view text, std::vector<WALL_WND_REQUEST>& requests);
// The "value" attribute of every element of the "item" list under the archive's child childName.
void ReadXmlValueSet(const XML_ARCHIVE& archive, const char* childName, std::set<std::string>& values);
// Writes the pairs under the archive's child childName as "item" elements with "oid" and "value".
void SaveXmlChild(const XML_ARCHIVE& archive, const char* childName, const std::vector<OID_VALUE>& pairs);
// The key "window" with a list of window results, for the result writers.
template <typename Results>
XML_FIELD<const Results> MakeWindowXmlItem(const Results& results) {
  return {"window", &results};
}
// Copies the text of the archive's child childName (added when missing) into text when it has any.
void ReadXmlChildText(const XML_ARCHIVE& archive, const char* childName, std::string& text);
