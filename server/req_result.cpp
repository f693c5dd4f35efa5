/*
 * Writes results as XML text in two ways: through a document tree started by MakeResponseDocument,
 * or, for a ready-made body, piece by piece into the stream. The detail writers fill the record
 * element with the version or the per-wall window results. The user-log records reuse the wall
 * writer and go either to a file or into SQL text.
 */
#include "server/req_result.h"

#include <fstream>

#include "core/window_xml.h"
#include "core/xml_fields.h"
#include "core/xml_keys.h"
#include "platform/text.h"

// With the module in the upper half, success is not the text "0": {0, 0x10001} gives
// 281479271677952, and {1, 0x10001} gives 281479271677953.
std::string StatusText(RESULT_PAIR status) { return std::to_string(static_cast<std::int64_t>(status.Value())); }

XML_ARCHIVE CMD_RESULT::MakeResponseDocument() const {
  XML_ARCHIVE document(xmlkey::response);
  XmlAppendTextChild(document.node, xmlkey::status, StatusText(status));
  // A stamp that was never set leaves its element out instead of writing an empty one.
  if (start) XmlAppendTextChild(document.node, "start", *start);
  if (end) XmlAppendTextChild(document.node, "end", *end);
  return document;
}

void CMD_RESULT::WriteXml(std::ostream& out) const { out << XmlArchiveToText(MakeResponseDocument()); }

void CMD_RESULT_NOT_SERIALIZE::WriteXml(std::ostream& out) const {
  out << "<response version=\"1\"><status>" << StatusText(status) << "</status>";
  if (start) out << "<start>" << XmlEscape(*start) << "</start>";
  if (end) out << "<end>" << XmlEscape(*end) << "</end>";
  // Without a body the record element is left out altogether, as in a plain status result.
  const std::string text = body.str();
  if (!text.empty()) out << "<record>" << text << "</record>";
  out << "</response>";
}

void WriteResultDetail(const XML_ARCHIVE& record, const LORQ_INFO& info) {
  XmlAppendTextChild(record.node, xmlkey::version, info.version);
}

namespace {
// The two wall results differ only in their window type, so the caller passes in how the windows
// are written and the wall's attributes stay the same in both.
template <typename Result, typename WriteWindows>
void WriteWalls(const XML_ARCHIVE& record, const std::vector<WALL_WND_OPRESULT<Result>>& walls,
                WriteWindows writeWindows) {
  XmlWriteItems(record, walls, [&](const XML_ARCHIVE& item, const WALL_WND_OPRESULT<Result>& wall) {
    XmlAppendAttribute(item.node, xmlkey::oid, wall.oid);
    XmlAppendAttribute(item.node, xmlkey::status, StatusText(wall.status));
    writeWindows(item, wall.window);
  });
}
}  // namespace

// The flat form, which ExecWndRequest sends back as its answer: one status entry per window.
void WriteResultDetail(const XML_ARCHIVE& record, const WALL_WND_RESULTS& walls) {
  WriteWalls(record, walls, [](const XML_ARCHIVE& item, const std::vector<WND_OPRESULT_INDEX>& windows) {
    XmlWriteList(item, MakeXmlField(xmlkey::window, windows), XmlWriteStatusEntry);
  });
}

// The form with nested statuses, which ExecWndRequest keeps for the user log.
void WriteResultDetail(const XML_ARCHIVE& record, const WALL_WND_STATUS_TREES& walls) {
  WriteWalls(record, walls, [](const XML_ARCHIVE& item, const std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& windows) {
    XmlWriteStatusTree(item, MakeXmlField(xmlkey::window, windows));
  });
}

std::string XmlEscape(std::string_view text) {
  // Bytes that are not UTF-8 and control characters that XML does not allow become U+FFFD, so that the
  // document stays well-formed whatever the text holds.
  const std::string valid = platform::IsValidUtf8(text) ? std::string(text) : platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
  std::string escaped;
  escaped.reserve(valid.size());
  for (char c : valid) {
    // The cast matters: where char is signed, the bytes of a multi-byte character are negative and
    // would pass for control characters.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      escaped += "\xEF\xBF\xBD";
      continue;
    }
    // Each input character is replaced once and the output is not scanned again, so text that is
    // already escaped gets its ampersands escaped a second time.
    switch (c) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': escaped += "&amp;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

namespace {
// A record without a reply stream is written as empty text.
std::string ReplyText(const std::shared_ptr<std::ostringstream>& reply) { return reply ? reply->str() : std::string(); }

XML_ARCHIVE WallsDocument(RESULT_PAIR result, const WALL_WND_STATUS_TREES& walls) {
  XML_ARCHIVE document(xmlkey::response);
  XmlAppendTextChild(document.node, xmlkey::status, StatusText(result));
  WriteResultDetail(XML_ARCHIVE(document, XmlGetOrAddChild(document.node, xmlkey::record)), walls);
  return document;
}
}  // namespace

// The template's members have no general body in the header, so a new detail type needs its own
// pair of specialisations, declared there before use.
template <>
void REPLY_USERLOG::WriteXml(const std::string& path) const {
  // Binary mode keeps the reply's line ends as they are on every platform; an earlier file at the
  // path is overwritten.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << ReplyText(detail);
}

template <>
void REPLY_USERLOG::WriteSqlText(std::ostream& out) const {
  WriteSqlLiteral(out, ReplyText(detail));
}

template <>
void WALLS_USERLOG::WriteXml(const std::string& path) const {
  XmlSaveFile(WallsDocument(result, detail), path);
}

template <>
void WALLS_USERLOG::WriteSqlText(std::ostream& out) const {
  WriteSqlLiteral(out, XmlArchiveToText(WallsDocument(result, detail)));
}
