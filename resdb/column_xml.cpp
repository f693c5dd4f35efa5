#include "resdb/column_xml.h"

#include <utility>

#include "core/item_xml.h"
#include "core/window_xml.h"
#include "core/xml_archive.h"

namespace resdb {
namespace {
constexpr char kRoot[] = "VResource";
constexpr char kData[] = "VData";

template <class Write>
std::string WriteColumn(Write&& write) {
  XML_ARCHIVE archive(kRoot);
  if (!archive.node) return {};
  write(archive);
  return XmlArchiveToText(archive);
}

template <class Read>
void ReadColumn(std::string_view text, Read&& read) {
  if (text.empty()) return;
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  if (archive.node) read(archive);
}

// Reads the text ExtraToText writes without building a document (every device row of a listing carries
// one): the markup exactly as written, element texts with at most the five named escapes. Anything else
// (other markup, other references, line ends and blank texts the XML reader rewrites, a damaged text) is
// left to the XML reader, which alone knows how it reads those.
class WrittenExtraReader {
 public:
  explicit WrittenExtraReader(std::string_view text) : rest_(text) {}

  // False when the text is not in the written form; extra is then unchanged.
  bool Read(TEXT_MAP& extra) {
    if (!Skip("<VResource version=\"1\"><VData")) return false;
    TEXT_MAP read;
    if (!Skip("/>")) {
      if (!Skip(">")) return false;
      std::string key, value;
      while (Skip("<item><first>")) {
        if (!Text(key) || !Skip("</first><second>") || !Text(value) || !Skip("</second></item>")) return false;
        read.emplace(std::move(key), std::move(value));  // the first of a repeated key wins, as in the XML reader
      }
      if (!Skip("</VData>")) return false;
    }
    if (!Skip("</VResource>") || !rest_.empty()) return false;
    // Entries already in extra stay, as the XML reader's inserts leave them; a record read afresh has none.
    if (extra.empty()) {
      extra.swap(read);
    } else {
      extra.merge(read);
    }
    return true;
  }

 private:
  bool Skip(std::string_view markup) {
    if (!rest_.starts_with(markup)) return false;
    rest_.remove_prefix(markup.size());
    return true;
  }

  // The element text up to the next tag.
  bool Text(std::string& out) {
    const std::size_t end = rest_.find('<');
    if (end == std::string_view::npos) return false;
    const std::string_view raw = rest_.substr(0, end);
    rest_.remove_prefix(end);
    out.clear();
    if (raw.empty()) return true;
    if (raw.find_first_not_of(" \t\n\r") == std::string_view::npos) return false;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      if (c == '\r' || c == '\0') return false;
      if (c != '&') {
        out.push_back(c);
        ++i;
        continue;
      }
      const std::size_t length = Escape(raw.substr(i), out);
      if (length == 0) return false;
      i += length;
    }
    return true;
  }

  // Appends the character a named escape at the start of text stands for; its length, 0 for none.
  static std::size_t Escape(std::string_view text, std::string& out) {
    static constexpr std::pair<std::string_view, char> kEscapes[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [escape, character] : kEscapes) {
      if (text.starts_with(escape)) {
        out.push_back(character);
        return escape.size();
      }
    }
    return 0;
  }

  std::string_view rest_;
};
}  // namespace

std::string ExtraToText(const TEXT_MAP& extra) {
  return WriteColumn([&](const XML_ARCHIVE& a) { XmlWriteExtra(a, XML_FIELD<const XmlTextMap>(kData, &extra)); });
}

void ExtraFromText(std::string_view text, TEXT_MAP& extra) {
  if (text.empty() || WrittenExtraReader(text).Read(extra)) return;
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadPairList(a, XML_FIELD<XmlTextMap>(kData, &extra)); });
}

std::string PermissionToText(const std::set<std::string>& permission) {
  return WriteColumn([&](const XML_ARCHIVE& a) {
    XmlWriteStringList(a, XML_FIELD<const std::set<std::string>>(kData, &permission));
  });
}

void PermissionFromText(std::string_view text, std::set<std::string>& permission) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadStringList(a, kData, permission); });
}

std::string SpathRoadsToText(const SPATH_ROAD_LIST& roads) {
  return WriteColumn([&](const XML_ARCHIVE& a) { XmlWriteSpathRoadList(a, XML_FIELD<const SPATH_ROAD_LIST>(kData, &roads)); });
}

void SpathRoadsFromText(std::string_view text, SPATH_ROAD_LIST& roads) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadSpathRoads(a, XML_FIELD<SPATH_ROAD_LIST>(kData, &roads)); });
}

std::string CubeDesktopToText(const std::vector<CUBE_DESKTOP>& desktops) {
  return WriteColumn([&](const XML_ARCHIVE& a) {
    XmlWriteCubeDesktop(a, XML_FIELD<const std::vector<CUBE_DESKTOP>>(kData, &desktops));
  });
}

void CubeDesktopFromText(std::string_view text, std::vector<CUBE_DESKTOP>& desktops) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) {
    XmlReadDesktopList(a, XML_FIELD<std::vector<CUBE_DESKTOP>>(kData, &desktops));
  });
}

std::string NestedMapToText(const XmlNestedTextMap& map) {
  return WriteColumn([&](const XML_ARCHIVE& a) { XmlWriteModeExtra(a, XML_FIELD<const XmlNestedTextMap>(kData, &map)); });
}

void NestedMapFromText(std::string_view text, XmlNestedTextMap& map) {
  ReadColumn(text, [&](const XML_ARCHIVE& a) { XmlReadNestedMap(a, XML_FIELD<XmlNestedTextMap>(kData, &map)); });
}
}  // namespace resdb
