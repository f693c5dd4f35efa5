#pragma once
// Small helpers shared by the XML tests.
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/xml_archive.h"

namespace xmltest {

// A root archive on the parsed UTF-8 text.
inline XML_ARCHIVE Parse(std::string_view text) {
  XML_ARCHIVE archive;
  XmlParseText(text, archive);
  return archive;
}

// The archive's text. Parsed and printed again it must stay the same (names and values, non-ASCII ones
// included), except that an element with an empty text prints as an empty element.
inline std::string PrintedAndReparsed(const XML_ARCHIVE& archive) {
  std::string text = XmlArchiveToText(archive);
  EXPECT_EQ(XmlArchiveToText(Parse(text)), std::regex_replace(text, std::regex("<([A-Za-z-]+)></\\1>"), "<$1/>"));
  return text;
}

// A record of class Record with its base fields set.
template <class Record>
std::shared_ptr<Record> Make(const char* oid, std::int32_t type, const char* name) {
  auto record = std::make_shared<Record>();
  record->oid = oid;
  record->type = type;
  record->name = name;
  return record;
}

}  // namespace xmltest
