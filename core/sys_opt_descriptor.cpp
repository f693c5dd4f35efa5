/*
 * Builds option descriptors as pugixml nodes and prints them compactly, with a separate escaper
 * for attribute values that are written as plain text.
 */
#include "core/sys_opt_descriptor.h"

#include <string>

pugi::xml_node AppendDescriptorItem(pugi::xml_node parent, std::string_view key, const char* type,
                                    std::string_view value, const char* ui) {
  // pugixml takes NUL-terminated strings here and a string_view need not end in NUL, hence the
  // std::string copies.
  pugi::xml_node item = parent.append_child("item");
  item.append_attribute("oid").set_value(std::string(key).c_str());
  item.append_attribute("type").set_value(type);
  item.append_attribute("value").set_value(std::string(value).c_str());
  item.append_attribute("ui").set_value(ui);
  return item;
}

pugi::xml_node AppendTextElement(pugi::xml_node parent, const char* name, std::string_view text) {
  pugi::xml_node element = parent.append_child(name);
  element.text().set(std::string(text).c_str());
  return element;
}

void PrintDescriptor(const pugi::xml_document& doc, std::ostream& out) {
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
           pugi::encoding_utf8);
}

std::string EscapeAttributeValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // A parser would turn a raw tab or line break in an attribute into a blank; a tab
        // therefore becomes "&#9;". The cast keeps UTF-8 bytes from 0x80 up out of this branch
        // where char is signed.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}
