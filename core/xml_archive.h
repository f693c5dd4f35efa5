#pragma once
// The archive every XML document of the system goes through: a root archive owns a pugixml document, a
// sub-archive borrows one element of it. Serialisers take an archive positioned on the element of the
// record they write or read. Readers never report errors: a missing or unreadable member keeps its value.
// Text is UTF-8 throughout; files are read as UTF-8 or UTF-16 (with byte-order mark) and written as UTF-8.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

struct XML_ARCHIVE {
  std::uint32_t version = 1;
  pugi::xml_node node;  // null when no document could be built
  // Owned by a root archive; null in a sub-archive, whose node belongs to its root's document.
  std::unique_ptr<pugi::xml_document> document;

  // An empty root archive to load a text or file into.
  XML_ARCHIVE();
  // A new document whose root element is named rootName and carries version="1".
  explicit XML_ARCHIVE(const char* rootName);
  // A sub-archive on an element of the parent's document; it must not outlive the root archive.
  XML_ARCHIVE(const XML_ARCHIVE& parent, pugi::xml_node element);

  XML_ARCHIVE(XML_ARCHIVE&&) noexcept = default;
  XML_ARCHIVE& operator=(XML_ARCHIVE&&) noexcept = default;
  XML_ARCHIVE(const XML_ARCHIVE&) = delete;
  XML_ARCHIVE& operator=(const XML_ARCHIVE&) = delete;
  ~XML_ARCHIVE();
};

// The archive's node and its subtree, raw (no declaration, indentation or line breaks), UTF-8.
void XmlArchiveToText(const XML_ARCHIVE& archive, std::string& text);
std::string XmlArchiveToText(const XML_ARCHIVE& archive);
// Appends the node and its subtree to text, printed as XmlArchiveToText prints it.
void XmlAppendNodeText(pugi::xml_node node, std::string& text);

// Loads a text from outside (UTF-8, or UTF-16 with byte-order mark) and reads the root's "version".
void XmlGetVersion(XML_ARCHIVE& archive, std::string_view text);
// Parses a UTF-8 text of the program; the version is not read.
void XmlParseText(std::string_view text, XML_ARCHIVE& archive);
void ReadXmlVersionAttr(XML_ARCHIVE& archive, std::string_view text);

// False when the file cannot be read or does not parse; the archive then has no node.
bool XmlLoadFile(const std::filesystem::path& path, XML_ARCHIVE& archive);
bool LoadXmlFileWithVersion(const std::filesystem::path& path, XML_ARCHIVE& archive);
// Writes <?xml version="1.0"?> and the archive's node raw as UTF-8 without byte-order mark, through a
// temporary file renamed over path, so that a failure or a crash never leaves a partial file. False when the
// file cannot be written completely (path is then untouched); a read-only file is not replaced.
bool XmlSaveFile(const XML_ARCHIVE& archive, const std::filesystem::path& path);

// The first child element named key, appended when there is none; null when parent is null or cannot
// hold elements.
pugi::xml_node XmlGetOrAddChild(pugi::xml_node parent, const char* key);

// "0x"/"0X" and up to the last eight characters as hexadecimal, else unsigned decimal saturating at
// 4294967295 (a leading "-" negates modulo 2^32); text without digits gives 0.
std::uint32_t ParseUIntHexOrDec(std::string_view text);

// The node's "value" attribute, empty when missing.
std::string XmlGetValueText(const XML_ARCHIVE& archive);
