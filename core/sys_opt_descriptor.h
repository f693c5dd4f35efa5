#pragma once
// Option descriptors are built as XML nodes, so that any text in them comes out escaped.
#include <pugixml.hpp>

#include <ostream>
#include <string>
#include <string_view>

// <item oid="key" type="type" value="value" ui="ui"> appended to parent.
pugi::xml_node AppendDescriptorItem(pugi::xml_node parent, std::string_view key, const char* type,
                                    std::string_view value, const char* ui);
// <name>text</name> appended to parent.
pugi::xml_node AppendTextElement(pugi::xml_node parent, const char* name, std::string_view text);
// Prints the document's elements without declaration or white space; an empty element is written as a
// start and an end tag ("<default></default>"), as the descriptors' fixed texts have it.
void PrintDescriptor(const pugi::xml_document& doc, std::ostream& out);
// text escaped for a double-quoted attribute value.
std::string EscapeAttributeValue(std::string_view text);
