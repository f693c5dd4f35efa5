/*
 * Formats numbers, bools, texts and maps as XML text and parses them back, working on the element
 * an archive is positioned on. Writers turn the value into text first and append it as a text node
 * or attribute. Element readers fetch the child through XmlGetOrAddChild, and the numeric ones
 * assign only when the shared decimal parser returned a value. Maps go through the list helpers of
 * the header with one sub-archive per item, and the nested form reuses the flat one on the child
 * "second". Nothing is kept between calls.
 */
#include "core/xml_fields.h"

#include <charconv>

#include "core/string_utils.h"
#include "core/vocabularies.h"

namespace {

template <class T>
std::string NumberText(T value) {
  // The longest value formatted here, 18446744073709551615, has 20 digits, so to_chars cannot run
  // out of room and its error code needs no check.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}


// Sign and magnitude of a decimal number after optional white space; nullopt without digits or when the
// magnitude exceeds limit.
struct SignedMagnitude {
  bool negative;
  std::uint64_t magnitude;
};
// Stops at the first character after the digits, so "12ab" gives 12; a blank between sign and
// digits gives nullopt.
std::optional<SignedMagnitude> ParseDecimal(std::string_view text, std::uint64_t limit) {
  std::size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digitsBegin = i;
  std::uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Tested after each digit, which also prevents overflow: the limits passed here are at most
    // 2^32-1, so ten times an accepted magnitude plus 9 stays far below 2^64. A limit near 2^64
    // would let the product wrap before this test.
    if (magnitude > limit) return std::nullopt;
  }
  if (i == digitsBegin) return std::nullopt;
  return SignedMagnitude{negative, magnitude};
}

// The digits carry no terminating null; size marks their end. View() points into the returned
// object, so a temporary serves only until the end of the full expression that uses it.
template <class T>
XmlNumberText NumberDigits(T value) {
  XmlNumberText text;
  const char* end = std::to_chars(text.digits, text.digits + sizeof text.digits, value).ptr;
  text.size = static_cast<std::size_t>(end - text.digits);
  return text;
}

}  // namespace

XmlNumberText XmlUIntDigits(std::uint32_t value) { return NumberDigits(value); }
XmlNumberText XmlIntDigits(std::int32_t value) { return NumberDigits(value); }
std::string XmlUIntText(std::uint32_t value) { return NumberText(value); }
std::string XmlIntText(std::int32_t value) { return NumberText(value); }
std::string XmlUInt64Text(std::uint64_t value) { return NumberText(value); }

std::optional<std::uint32_t> XmlParseUInt(std::string_view text) {
  const auto parsed = ParseDecimal(text, 0xFFFFFFFFu);
  if (!parsed) return std::nullopt;
  const auto value = static_cast<std::uint32_t>(parsed->magnitude);
  // Negates modulo 2^32: "-4294967295" gives 1 and "-0" gives 0.
  return parsed->negative ? 0u - value : value;
}

std::optional<std::int32_t> XmlParseInt(std::string_view text) {
  // The limit is one above the largest positive value so that "-2147483648" gets through; the
  // positive 2147483648 is turned away further down.
  const auto parsed = ParseDecimal(text, 0x80000000u);
  if (!parsed) return std::nullopt;
  // Negated in 64 bits, because 2147483648 does not fit an int32 before its sign is applied.
  if (parsed->negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(parsed->magnitude));
  if (parsed->magnitude > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<std::int32_t>(parsed->magnitude);
}

bool XmlParseBoolText(std::string_view text) { return TextToBool(text); }

// Judges the number, not its spelling: "01" is true and "-0" is false, while "2" exceeds the limit
// and "-1" fails the sign test.
std::optional<bool> XmlParseBoolStream(std::string_view text) {
  const auto parsed = ParseDecimal(text, 1);
  if (!parsed || (parsed->negative && parsed->magnitude != 0)) return std::nullopt;
  return parsed->magnitude == 1;
}

const std::string& XmlBoolText(bool value) { return BoolToText(value ? 1 : 0); }

// pugixml returns an empty string, never null, for a null element or one without text, so the
// std::string can be built without a check.
std::string XmlElementText(pugi::xml_node element) { return element.text().get(); }

// The view lasts only as long as the document keeps this text unchanged; copy it, or use
// XmlElementText, to hold on to it.
std::string_view XmlElementTextView(pugi::xml_node element) { return element.text().get(); }

// The length is passed along because a string_view need not end in a null. With a null element
// append_child yields a null node, and set_value on that does nothing.
void XmlAppendText(pugi::xml_node element, std::string_view text) {
  element.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

// Writing the same key twice leaves two text nodes in one child, and readers still take the first,
// so each key is to be written once per record.
void XmlAppendTextChild(pugi::xml_node parent, const char* key, std::string_view text) {
  XmlAppendText(XmlGetOrAddChild(parent, key), text);
}

void XmlAppendAttribute(pugi::xml_node element, const char* key, std::string_view text) {
  element.append_attribute(key).set_value(text.data(), text.size());
}

void XmlWriteTextField(const XML_ARCHIVE& archive, XML_FIELD<const std::string> field) {
  XmlAppendTextChild(archive.node, field.key, *field.value);
}

// Assigned without a test, so an absent or empty element clears the member, unlike the number
// readers.
void XmlReadTextField(const XML_ARCHIVE& archive, XML_FIELD<std::string> field) {
  *field.value = XmlElementText(XmlGetOrAddChild(archive.node, field.key));
}

void XmlWriteUInt64(const XML_ARCHIVE& archive, XML_FIELD<const std::uint64_t> field) {
  XmlAppendTextChild(archive.node, field.key, XmlUInt64Text(*field.value));
}

void XmlWriteBool(const XML_ARCHIVE& archive, XML_FIELD<const bool> field) {
  XmlAppendTextChild(archive.node, field.key, XmlBoolText(*field.value));
}

// An absent element is parsed as empty text and sets the member to false, whereas
// XmlReadBoolStream would leave it as it was.
void XmlReadBool(const XML_ARCHIVE& archive, XML_FIELD<bool> field) {
  *field.value = XmlParseBoolText(XmlElementTextView(XmlGetOrAddChild(archive.node, field.key)));
}

void XmlWriteBoolStream(const XML_ARCHIVE& archive, XML_FIELD<const bool> field) {
  XmlAppendTextChild(archive.node, field.key, *field.value ? std::string_view("1") : std::string_view("0"));
}

void XmlReadBoolStream(const XML_ARCHIVE& archive, XML_FIELD<bool> field) {
  if (auto v = XmlParseBoolStream(XmlElementTextView(XmlGetOrAddChild(archive.node, field.key)))) *field.value = *v;
}

void XmlWriteTextAttr(const XML_ARCHIVE& archive, XML_FIELD<const std::string> field) {
  XmlAppendAttribute(archive.node, field.key, *field.value);
}

// pugixml gives an empty value for an absent attribute, so the member is cleared then.
void XmlReadTextAttr(const XML_ARCHIVE& archive, XML_FIELD<std::string> field) {
  *field.value = archive.node.attribute(field.key).value();
}

void XmlWriteUInt64Attr(const XML_ARCHIVE& archive, XML_FIELD<const std::uint64_t> field) {
  XmlAppendAttribute(archive.node, field.key, XmlUInt64Text(*field.value));
}

// Adds to what the set already holds; an element without children adds nothing.
void XmlReadStringList(const XML_ARCHIVE& archive, const char* key, std::set<std::string>& texts) {
  XmlVisitItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, key)), [&](const XML_ARCHIVE& item) {
    texts.insert(XmlElementText(item.node));
    return true;
  });
}

// The names "first" and "second" must match those ReadTextMapItems looks up.
void XmlWriteExtra(const XML_ARCHIVE& archive, XML_FIELD<const XmlTextMap> field) {
  XmlWriteList(archive, field, [](const XML_ARCHIVE& item, const XmlTextMap::value_type& entry) {
    XmlAppendTextChild(item.node, "first", entry.first);
    XmlAppendTextChild(item.node, "second", entry.second);
  });
}

namespace {

void ReadTextMapItems(const XML_ARCHIVE& mapElement, XmlTextMap& map) {
  XmlVisitItems(mapElement, [&](const XML_ARCHIVE& item) {
    // emplace does not overwrite, so an entry already in the map also wins over an item with its
    // key. An item lacking "first" goes in under the empty key.
    map.emplace(XmlElementText(XmlGetOrAddChild(item.node, "first")),
                XmlElementText(XmlGetOrAddChild(item.node, "second")));
    return true;
  });
}

}  // namespace

void XmlReadPairList(const XML_ARCHIVE& archive, XML_FIELD<XmlTextMap> field) {
  ReadTextMapItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, field.key)), *field.value);
}

void XmlWriteModeExtra(const XML_ARCHIVE& archive, XML_FIELD<const XmlNestedTextMap> field) {
  XmlWriteList(archive, field, [](const XML_ARCHIVE& item, const XmlNestedTextMap::value_type& entry) {
    XmlAppendTextChild(item.node, "first", entry.first);
    // The item serves as the record of the inner map, so an empty inner map still leaves a
    // "second" element and its outer key survives a round trip.
    XmlWriteExtra(item, MakeXmlField("second", entry.second));
  });
}

void XmlReadNestedMap(const XML_ARCHIVE& archive, XML_FIELD<XmlNestedTextMap> field) {
  XmlVisitItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, field.key)), [&](const XML_ARCHIVE& item) {
    std::string key = XmlElementText(XmlGetOrAddChild(item.node, "first"));
    XmlTextMap inner;
    ReadTextMapItems(XML_ARCHIVE(item, XmlGetOrAddChild(item.node, "second")), inner);
    // The inner map is filled before it is inserted, so for a repeated outer key the later inner
    // map is dropped whole, not merged.
    field.value->emplace(std::move(key), std::move(inner));
    return true;
  });
}
