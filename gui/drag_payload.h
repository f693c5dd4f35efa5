#pragma once
// Drag and drop of resources between the views of one running program. The dragged records travel as
// UTF-8 XML ("VResource" root, the signals in their brief form under "list", no terminating NUL) under one
// private MIME type that names the process, so that only a drop target of the same process takes them.
// The resource lists' drag and the wall view's drop both go through these functions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <Qt>

#include "core/lorq_resource.h"
#include "core/signal_records.h"

class QMimeData;

// The drag payload's registered name, "ZEMB-<process id>@{5C16030A-DC4E-4FFC-9E48-B46D76F8DC58}".
std::string DragClipboardFormatName(std::int64_t processId);
// The MIME type made from that name; the current process's when no id is given.
QString DragMimeType(std::int64_t processId);
QString DragMimeType();

// The payload of the dragged records in their order. Only signals travel; without any the text is empty
// and no drag starts.
std::string BuildDragPayload(const LORQ_RESOURCE_LIST& records);
// The data of one drag: the payload under this process's MIME type.
std::unique_ptr<QMimeData> MakeDragMimeData(const std::string& payload);

// Payloads above this size are refused unread.
inline constexpr qsizetype kMaxDragPayloadBytes = 1 << 20;
// The signals of a payload in document order; empty for an empty, oversized or unreadable payload.
std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> ReadDragPayload(const QByteArray& payload);

// Whether a drop target of this process takes the data: it must carry this process's payload.
bool IsAcceptableDrag(const QMimeData* data);
// The effect a drop target reports: Ctrl asks for a copy, Shift for a move; with neither (or when the
// source does not allow what was asked) a move when allowed, else a copy when allowed, else nothing.
Qt::DropAction DropEffectFor(Qt::KeyboardModifiers modifiers, Qt::DropActions allowed);
