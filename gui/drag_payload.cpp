/*
 * Carries signal records through a drag as XML. The source side filters and prints the records,
 * then wraps the text under a MIME type containing the process id. The target side checks that
 * type, reports an effect and parses the text back into records.
 */
#include "gui/drag_payload.h"

#include <unistd.h>

#include <QMimeData>

#include "core/list_xml.h"
#include "core/record_xml.h"
#include "core/type_codes.h"
#include "core/xml_archive.h"

namespace {

constexpr const char* kPayloadRoot = "VResource";
constexpr const char* kFormatGuid = "{5C16030A-DC4E-4FFC-9E48-B46D76F8DC58}";

}  // namespace

std::string DragClipboardFormatName(std::int64_t processId) {
  return "ZEMB-" + std::to_string(processId) + "@" + kFormatGuid;
}

// A MIME subtype is one token: the name's "@" becomes "." and its braces go; letters are lower case.
QString DragMimeType(std::int64_t processId) {
  // For process 42 the result starts with "application/x-zemb-42.5c16030a-", the rest of the
  // identifier following without braces.
  QString subtype = QString::fromStdString(DragClipboardFormatName(processId)).toLower();
  subtype.replace('@', '.').remove('{').remove('}');
  return "application/x-" + subtype;
}

QString DragMimeType() {
  // Built once, as the process id stays the same while drags are checked repeatedly.
  static const QString type = DragMimeType(static_cast<std::int64_t>(getpid()));
  return type;
}

std::string BuildDragPayload(const LORQ_RESOURCE_LIST& records) {
  LORQ_RESOURCE_LIST signals;
  for (const LORQ_RESOURCE_PTR& record : records) {
    // Records of other kinds are dropped silently, so a mixed selection still drags its signals.
    if (RecordCast<BASE_SIGNAL_RESOURCE>(record)) signals.push_back(record);
  }
  if (signals.empty()) return {};
  std::string text;
  XmlPrintResourcesByType(restype::kSignal, false, kPayloadRoot, signals, text);
  return text;
}

std::unique_ptr<QMimeData> MakeDragMimeData(const std::string& payload) {
  auto data = std::make_unique<QMimeData>();
  data->setData(DragMimeType(), QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
  return data;
}

std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> ReadDragPayload(const QByteArray& payload) {
  std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> signals;
  if (payload.isEmpty() || payload.size() > kMaxDragPayloadBytes) return signals;
  XML_ARCHIVE archive;
  XmlGetVersion(archive, std::string_view(payload.constData(), static_cast<std::size_t>(payload.size())));
  if (!archive.node) return signals;
  XmlReadSignalList(archive, "list", signals);
  return signals;
}

// Looks only at the format; the content is examined later by ReadDragPayload.
bool IsAcceptableDrag(const QMimeData* data) { return data && data->hasFormat(DragMimeType()); }

Qt::DropAction DropEffectFor(Qt::KeyboardModifiers modifiers, Qt::DropActions allowed) {
  Qt::DropAction effect = Qt::IgnoreAction;
  // Ctrl is tested first and wins when both keys are held. If copying is not allowed, effect stays
  // at IgnoreAction and the choice falls through to the defaults below, so Ctrl on a source that
  // only allows moving gives a move.
  if (modifiers.testFlag(Qt::ControlModifier)) {
    if (allowed.testFlag(Qt::CopyAction)) effect = Qt::CopyAction;
  } else if (modifiers.testFlag(Qt::ShiftModifier)) {
    if (allowed.testFlag(Qt::MoveAction)) effect = Qt::MoveAction;
  }
  if (effect != Qt::IgnoreAction) return effect;
  if (allowed.testFlag(Qt::MoveAction)) return Qt::MoveAction;
  return allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
}
