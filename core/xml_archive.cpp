/*
 * Loads, builds and prints pugixml trees through XML_ARCHIVE, which pairs a document with a
 * current node. The node is only a handle into the document, so an archive made from a parent and
 * an element owns nothing and must not outlive the one holding the document; loading again
 * invalidates nodes taken earlier. Loaders point node at the root element, and those that also set
 * the version read it from that element's attribute.
 */
#include "core/xml_archive.h"

#include "platform/atomic_file.h"

#include "core/string_utils.h"

namespace {

// The default options drop the declaration, comments and processing instructions, so the first
// child of a loaded document is its root element.
constexpr unsigned kParseOptions = pugi::parse_default;

std::uint32_t ReadVersion(pugi::xml_node node) {
  return ParseUIntHexOrDec(node.attribute("version").value());
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class StringWriter final : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

void Load(XML_ARCHIVE& archive, std::string_view text, pugi::xml_encoding encoding) {
  archive.document = std::make_unique<pugi::xml_document>();
  archive.document->load_buffer(text.data(), text.size(), kParseOptions, encoding);
  // Empty text leaves a null node, whose attributes read as "", so ReadVersion gives 0.
  archive.node = archive.document->first_child();
}

}  // namespace

XML_ARCHIVE::XML_ARCHIVE() : document(std::make_unique<pugi::xml_document>()) {}

XML_ARCHIVE::XML_ARCHIVE(const char* rootName) : XML_ARCHIVE() {
  node = document->append_child(rootName);
  node.append_attribute("version").set_value("1");
}

XML_ARCHIVE::XML_ARCHIVE(const XML_ARCHIVE& parent, pugi::xml_node element)
    : version(parent.version), node(element) {}

XML_ARCHIVE::~XML_ARCHIVE() = default;

// Appends without clearing, which lets XmlSaveFile put the declaration in front.
void XmlAppendNodeText(pugi::xml_node node, std::string& text) {
  StringWriter writer(text);
  node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

void XmlArchiveToText(const XML_ARCHIVE& archive, std::string& text) {
  text.clear();
  XmlAppendNodeText(archive.node, text);
}

std::string XmlArchiveToText(const XML_ARCHIVE& archive) {
  std::string text;
  XmlArchiveToText(archive, text);
  return text;
}

void XmlGetVersion(XML_ARCHIVE& archive, std::string_view text) {
  Load(archive, text, pugi::encoding_auto);
  archive.version = ReadVersion(archive.node);
}

// Reads the bytes as UTF-8 whatever the declaration says; XmlGetVersion detects the encoding
// instead.
void XmlParseText(std::string_view text, XML_ARCHIVE& archive) { Load(archive, text, pugi::encoding_utf8); }

void ReadXmlVersionAttr(XML_ARCHIVE& archive, std::string_view text) {
  XmlParseText(text, archive);
  archive.version = ReadVersion(archive.node);
}

bool XmlLoadFile(const std::filesystem::path& path, XML_ARCHIVE& archive) {
  archive.document = std::make_unique<pugi::xml_document>();
  // Drops the handle into the document just replaced, so a failed load leaves a null node, not a
  // dangling one.
  archive.node = pugi::xml_node();
  if (!archive.document->load_file(path.c_str(), kParseOptions, pugi::encoding_auto)) {
    archive.document->reset();
    return false;
  }
  archive.node = archive.document->first_child();
  return true;
}

bool LoadXmlFileWithVersion(const std::filesystem::path& path, XML_ARCHIVE& archive) {
  if (!XmlLoadFile(path, archive)) return false;
  archive.version = ReadVersion(archive.node);
  return true;
}

bool XmlSaveFile(const XML_ARCHIVE& archive, const std::filesystem::path& path) {
  std::string content = "<?xml version=\"1.0\"?>";
  XmlAppendNodeText(archive.node, content);
  return platform::ReplaceFileAtomically(path, content);
}

// Among children with the same key the first is returned; a null parent yields a null node.
pugi::xml_node XmlGetOrAddChild(pugi::xml_node parent, const char* key) {
  pugi::xml_node child = parent.child(key);
  return child ? child : parent.append_child(key);
}

std::uint32_t ParseUIntHexOrDec(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string_view digits = text.substr(2);
    // Keeps the low 32 bits of longer input: "0x123456789" becomes 0x23456789.
    if (digits.size() > 8) digits = digits.substr(digits.size() - 8);
    std::uint32_t value = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) break;
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
  }
  std::size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Clamps before the sign is applied, so "-4294967296" also gives 4294967295. Stopping here
    // keeps value within 32 bits between rounds, so the 64-bit step cannot overflow.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  const auto result = static_cast<std::uint32_t>(value);
  // A minus sign wraps: "-1" gives 4294967295.
  return negative ? 0u - result : result;
}

std::string XmlGetValueText(const XML_ARCHIVE& archive) { return archive.node.attribute("value").value(); }
