#pragma once
// Value forms of the XML archive: how one record member is written into, and read from, the element of
// its record. A member is named by an XML_FIELD {key, pointer to the member}; the function chosen names
// the form (element text, attribute, unsigned or signed decimal, bool as "true"/"false" or "1"/"0").
//
// Element forms get or add the child named by the key; a written value becomes a new text node of it
// (also when empty). Readers take the element's first text or CDATA child. A missing element is added to
// the document being read and reads as empty; a missing or malformed number, or one out of range, leaves
// the member as it was.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/xml_archive.h"

template <class T>
struct XML_FIELD {
  const char* key;
  T* value;

  XML_FIELD(const char* k, T* v) : key(k), value(v) {}
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>)
  XML_FIELD(const XML_FIELD<U>& other) : key(other.key), value(other.value) {}
};

template <class T>
XML_FIELD<T> MakeXmlField(const char* key, T& member) {
  return {key, &member};
}

// Number texts: decimal without grouping, locale-free.
std::string XmlUIntText(std::uint32_t value);
std::string XmlIntText(std::int32_t value);
std::string XmlUInt64Text(std::uint64_t value);
// The same in a buffer of its own, for writing without an allocation.
struct XmlNumberText {
  char digits[24];
  std::size_t size;
  std::string_view View() const { return {digits, size}; }
};
XmlNumberText XmlUIntDigits(std::uint32_t value);
XmlNumberText XmlIntDigits(std::int32_t value);
// Stream extraction: leading white space, optional sign, decimal digits, the rest ignored; nullopt when
// there are no digits or the number is out of range ("-1" reads as 4294967295 unsigned).
std::optional<std::uint32_t> XmlParseUInt(std::string_view text);
std::optional<std::int32_t> XmlParseInt(std::string_view text);
// "true"/"false" without regard to case; anything else is false.
bool XmlParseBoolText(std::string_view text);
// A number 0 or 1; anything else is nullopt.
std::optional<bool> XmlParseBoolStream(std::string_view text);
const std::string& XmlBoolText(bool value);

// The text of an element as readers take it: its first text or CDATA child, else empty.
std::string XmlElementText(pugi::xml_node element);
// The same as a view into the document, for text that is only parsed.
std::string_view XmlElementTextView(pugi::xml_node element);
// Appends a text node holding text (also when empty) to the child named key.
void XmlAppendTextChild(pugi::xml_node parent, const char* key, std::string_view text);
// Appends a text node holding text to element itself.
void XmlAppendText(pugi::xml_node element, std::string_view text);
// Appends an attribute (never replaces one of the same name).
void XmlAppendAttribute(pugi::xml_node element, const char* key, std::string_view text);

// Element text forms.
void XmlWriteTextField(const XML_ARCHIVE& archive, XML_FIELD<const std::string> field);
void XmlReadTextField(const XML_ARCHIVE& archive, XML_FIELD<std::string> field);

template <class T>
  requires std::is_integral_v<T>
void XmlWriteUInt(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  XmlAppendTextChild(archive.node, field.key, XmlUIntDigits(static_cast<std::uint32_t>(*field.value)).View());
}
template <class T>
  requires std::is_integral_v<T>
void XmlWriteInt(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  XmlAppendTextChild(archive.node, field.key, XmlIntDigits(static_cast<std::int32_t>(*field.value)).View());
}
template <class T>
  requires std::is_integral_v<T>
void XmlReadUInt(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  if (auto v = XmlParseUInt(XmlElementTextView(XmlGetOrAddChild(archive.node, field.key))))
    *field.value = static_cast<T>(*v);
}
template <class T>
  requires std::is_integral_v<T>
void XmlReadInt(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  if (auto v = XmlParseInt(XmlElementTextView(XmlGetOrAddChild(archive.node, field.key))))
    *field.value = static_cast<T>(*v);
}
void XmlWriteUInt64(const XML_ARCHIVE& archive, XML_FIELD<const std::uint64_t> field);
void XmlWriteBool(const XML_ARCHIVE& archive, XML_FIELD<const bool> field);
void XmlReadBool(const XML_ARCHIVE& archive, XML_FIELD<bool> field);
void XmlWriteBoolStream(const XML_ARCHIVE& archive, XML_FIELD<const bool> field);
void XmlReadBoolStream(const XML_ARCHIVE& archive, XML_FIELD<bool> field);

// Attribute forms.
void XmlWriteTextAttr(const XML_ARCHIVE& archive, XML_FIELD<const std::string> field);
void XmlReadTextAttr(const XML_ARCHIVE& archive, XML_FIELD<std::string> field);
template <class T>
  requires std::is_integral_v<T>
void XmlWriteUIntAttr(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  XmlAppendAttribute(archive.node, field.key, XmlUIntDigits(static_cast<std::uint32_t>(*field.value)).View());
}
template <class T>
  requires std::is_integral_v<T>
void XmlWriteIntAttr(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  XmlAppendAttribute(archive.node, field.key, XmlIntDigits(static_cast<std::int32_t>(*field.value)).View());
}
template <class T>
  requires std::is_integral_v<T>
void XmlReadUIntAttr(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  if (auto v = XmlParseUInt(archive.node.attribute(field.key).value())) *field.value = static_cast<T>(*v);
}
template <class T>
  requires std::is_integral_v<T>
void XmlReadIntAttr(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  if (auto v = XmlParseInt(archive.node.attribute(field.key).value())) *field.value = static_cast<T>(*v);
}
// "0x" or decimal (ParseUIntHexOrDec); a missing attribute reads 0.
template <class T>
  requires std::is_integral_v<T>
void XmlReadHexOrDecAttr(const XML_ARCHIVE& archive, XML_FIELD<T> field) {
  *field.value = static_cast<T>(ParseUIntHexOrDec(archive.node.attribute(field.key).value()));
}
void XmlWriteUInt64Attr(const XML_ARCHIVE& archive, XML_FIELD<const std::uint64_t> field);

// A grid point: an element with the attributes "x" and "y" as unsigned decimals.
template <class Point>
void XmlWriteGridPoint(const XML_ARCHIVE& archive, XML_FIELD<Point> field) {
  const pugi::xml_node element = XmlGetOrAddChild(archive.node, field.key);
  XmlAppendAttribute(element, "x", XmlUIntDigits(static_cast<std::uint32_t>(field.value->x)).View());
  XmlAppendAttribute(element, "y", XmlUIntDigits(static_cast<std::uint32_t>(field.value->y)).View());
}

// Containers. Entries are the "item" children of the container's element; the first goes into the first
// "item" (added when missing), every further one into a new "item" appended at the end.
template <class Container, class WriteEntry>
void XmlWriteItems(const XML_ARCHIVE& archive, const Container& entries, WriteEntry&& write) {
  pugi::xml_node parent = archive.node;
  pugi::xml_node item;
  for (const auto& entry : entries) {
    item = item ? parent.append_child("item") : XmlGetOrAddChild(parent, "item");
    write(XML_ARCHIVE(archive, item), entry);
  }
}
// The container's element is got or added by key, so it exists (empty) also for an empty container.
template <class Container, class WriteEntry>
void XmlWriteList(const XML_ARCHIVE& archive, XML_FIELD<Container> field, WriteEntry&& write) {
  XmlWriteItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, field.key)), *field.value, write);
}

// Reads positionally: when the element has children at all, the list is resized to their number (of any
// name or kind) and the n-th node from the first "item" on fills the n-th entry. An element without
// children leaves the list as it is.
template <class Visit>
void XmlVisitItems(const XML_ARCHIVE& archive, Visit&& visit) {
  if (!archive.node.first_child()) return;
  for (pugi::xml_node n = XmlGetOrAddChild(archive.node, "item"); n; n = n.next_sibling()) {
    if (!visit(XML_ARCHIVE(archive, n))) return;
  }
}
template <class List, class ReadEntry>
void XmlReadItems(const XML_ARCHIVE& archive, List& list, ReadEntry&& read) {
  std::size_t count = 0;
  for (pugi::xml_node n = archive.node.first_child(); n; n = n.next_sibling()) ++count;
  if (count == 0) return;
  list.resize(count);
  auto entry = list.begin();
  XmlVisitItems(archive, [&](const XML_ARCHIVE& item) {
    read(item, *entry);
    return ++entry != list.end();
  });
}
template <class List, class ReadEntry>
void XmlReadList(const XML_ARCHIVE& archive, XML_FIELD<List> field, ReadEntry&& read) {
  XmlReadItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, field.key)), *field.value, read);
}

// Texts, one "item" each holding the text (a set in ascending byte order, which is code-point order).
template <class Container>
void XmlWriteStringList(const XML_ARCHIVE& archive, XML_FIELD<Container> field) {
  XmlWriteList(archive, field, [](const XML_ARCHIVE& item, const std::string& text) {
    XmlAppendText(item.node, text);
  });
}
// Inserts each item's text into the set; equal texts collapse.
void XmlReadStringList(const XML_ARCHIVE& archive, const char* key, std::set<std::string>& texts);

// Texts, one "item" each holding the text in its attribute "value".
template <class Container>
void XmlWriteNamedList(const XML_ARCHIVE& archive, XML_FIELD<Container> field) {
  XmlWriteList(archive, field, [](const XML_ARCHIVE& item, const std::string& text) {
    XmlAppendAttribute(item.node, "value", text);
  });
}
template <class List>
void XmlSerializeNamedList(const XML_ARCHIVE& archive, XML_FIELD<List> field) {
  XmlReadList(archive, field, [](const XML_ARCHIVE& item, std::string& text) { text = XmlGetValueText(item); });
}

// Numbers, one "item" each holding the number as unsigned decimal, ascending.
template <class Set>
void XmlWriteNumberSet(const XML_ARCHIVE& archive, XML_FIELD<Set> field) {
  XmlWriteList(archive, field, [](const XML_ARCHIVE& item, auto number) {
    XmlAppendText(item.node, XmlUIntDigits(static_cast<std::uint32_t>(number)).View());
  });
}
// Items whose text is not a number are skipped; equal numbers collapse.
template <class Set>
void XmlReadNumberSet(const XML_ARCHIVE& archive, XML_FIELD<Set> field) {
  XmlVisitItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, field.key)), [&](const XML_ARCHIVE& item) {
    if (auto v = XmlParseUInt(XmlElementTextView(item.node)))
      field.value->insert(static_cast<typename Set::value_type>(*v));
    return true;
  });
}

// Maps from text to text: one "item" per entry in ascending key order, with the children "first" (key)
// and "second" (value). Reading inserts, so for a repeated key the first item wins.
using XmlTextMap = std::map<std::string, std::string>;
void XmlWriteExtra(const XML_ARCHIVE& archive, XML_FIELD<const XmlTextMap> field);
void XmlReadPairList(const XML_ARCHIVE& archive, XML_FIELD<XmlTextMap> field);
// The same with an inner map as each entry's "second".
using XmlNestedTextMap = std::map<std::string, XmlTextMap>;
void XmlWriteModeExtra(const XML_ARCHIVE& archive, XML_FIELD<const XmlNestedTextMap> field);
void XmlReadNestedMap(const XML_ARCHIVE& archive, XML_FIELD<XmlNestedTextMap> field);
