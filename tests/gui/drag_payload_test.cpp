/*
 * Checks the life of a drag from signal records to drop. Records are written as an XML string,
 * wrapped in QMimeData under a MIME type that carries the process id, then parsed back into signal
 * records. The first tests pin the type name and the round trip; later ones cover records that
 * must be left out, payloads that must read as empty, which data a drop target takes, and the
 * effect the keys choose. Signals come from the shared MakeSignal helper, so a field that a test
 * does not set keeps the record's default.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QMimeData>
#include <QUrl>

#include "core/device_records.h"
#include "core/group_record.h"
#include "gui/drag_payload.h"
#include "gui_fixtures.h"

namespace {

using gui_test::MakeSignal;

// A fixed id of 1234 lets both names be compared as literals: the MIME form lower-cases the format
// name, drops the braces and turns the '@' into a dot. Without an argument the id is the running
// process's own, and a neighbouring id must give a different type.
TEST(DragPayload, TheMimeTypeIsMadeFromTheProcessesRegisteredFormatName) {
  EXPECT_EQ(DragClipboardFormatName(1234), "ZEMB-1234@{5C16030A-DC4E-4FFC-9E48-B46D76F8DC58}");
  EXPECT_EQ(DragMimeType(1234), "application/x-zemb-1234.5c16030a-dc4e-4ffc-9e48-b46d76f8dc58");
  EXPECT_EQ(DragMimeType(), DragMimeType(getpid()));
  EXPECT_NE(DragMimeType(getpid()), DragMimeType(getpid() + 1));
}

TEST(DragPayload, CarriesTheDraggedSignalsInOrderAsUtf8XmlWithoutATerminatingNul) {
  // The names and the model hold Chinese text, '&', '<' and '>', so the round trip fails if either
  // side skips UTF-8 or XML escaping.
  auto first = MakeSignal("ZEMB_SIGNAL.a", "摄像机 1", sigtype::kVideo);
  first->AttachAudo = true;
  first->SoundChannels = 2;
  first->model = "M&1";
  const LORQ_RESOURCE_LIST records{first, MakeSignal("ZEMB_SIGNAL.b", "PC <2>", sigtype::kDp),
                                   MakeSignal("ZEMB_SIGNAL.c", "Input10")};
  const std::string payload = BuildDragPayload(records);
  // rfind with position 0 can match only at the very start, so a result of 0 means "starts with".
  EXPECT_EQ(payload.rfind("<VResource version=\"1\"><list><item type=\"ZEMB_SIGNAL\" oid=\"ZEMB_SIGNAL.a\"", 0), 0u)
      << payload;
  EXPECT_TRUE(payload.ends_with("</list></VResource>")) << payload;
  EXPECT_EQ(payload.find('\0'), std::string::npos);
  EXPECT_NE(payload.find("<output>VIDEO</output><AttachAudo>true</AttachAudo><SoundChannels>2</SoundChannels>"
                         "<model>M&amp;1</model>"),
            std::string::npos)
      << payload;

  const std::unique_ptr<QMimeData> data = MakeDragMimeData(payload);
  EXPECT_EQ(data->formats(), QStringList{DragMimeType()});
  EXPECT_EQ(data->data(DragMimeType()).toStdString(), payload);
  const auto read = ReadDragPayload(data->data(DragMimeType()));
  // ASSERT, not EXPECT: the lines below index three elements and must not run on a shorter list.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]->oid, "ZEMB_SIGNAL.a");
  EXPECT_EQ(read[0]->name, "摄像机 1");
  EXPECT_EQ(read[0]->type, restype::kSignal);
  EXPECT_EQ(read[0]->output, sigtype::kVideo);
  EXPECT_TRUE(read[0]->AttachAudo);
  EXPECT_EQ(read[0]->SoundChannels, 2);
  EXPECT_EQ(read[0]->model, "M&1");
  EXPECT_EQ(read[1]->name, "PC <2>");
  EXPECT_EQ(read[2]->oid, "ZEMB_SIGNAL.c");
}

TEST(DragPayload, OnlySignalsTravel) {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = "ZEMB_MATRIX.m";
  matrix->type = restype::kMatrix;
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = "ZEMB_GROUP.g";
  group->type = restype::kGroup;
  // A record of the signal type that is no signal record.
  auto plain = std::make_shared<LORQ_RESOURCE>("ZEMB_SIGNAL.plain", restype::kSignal, "plain");
  // With no signal left the result is the empty string, not a document with an empty list. The
  // third record shows that the type code alone does not qualify.
  EXPECT_EQ(BuildDragPayload({matrix, group, plain}), "");
  EXPECT_EQ(BuildDragPayload({}), "");
  const auto read = ReadDragPayload(QByteArray::fromStdString(BuildDragPayload({matrix, MakeSignal("ZEMB_SIGNAL.s", "s")})));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->oid, "ZEMB_SIGNAL.s");
}

TEST(DragPayload, UnreadablePayloadsGiveNoSignals) {
  // The name alone has kMaxDragPayloadBytes characters, so any markup around it takes the payload
  // past that bound.
  const QByteArray oversized = QByteArray::fromStdString(
      BuildDragPayload({MakeSignal("ZEMB_SIGNAL.s", std::string(kMaxDragPayloadBytes, 'x'))}));
  for (const QByteArray& payload :
       {QByteArray(), QByteArray("not xml"), QByteArray("<VResource version=\"1\"><list>"),
        QByteArray("<VResource version=\"1\"/>"), QByteArray("<VResource><list/></VResource>"), oversized}) {
    EXPECT_TRUE(ReadDragPayload(payload).empty()) << payload.left(60).toStdString();
  }
}

// Acceptance depends on the format offered, not on the content: the bare root element holds no
// signal and is still accepted, and file URLs beside it do no harm.
TEST(DragPayload, OnlyThisProcessesPayloadIsAcceptable) {
  gui_test::App();
  QMimeData own, other, files, both;
  own.setData(DragMimeType(), "<VResource/>");
  other.setData(DragMimeType(getpid() + 1), "<VResource/>");
  files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
  both.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
  both.setData(DragMimeType(), "<VResource/>");
  EXPECT_TRUE(IsAcceptableDrag(&own));
  EXPECT_TRUE(IsAcceptableDrag(&both));
  EXPECT_FALSE(IsAcceptableDrag(&other));
  EXPECT_FALSE(IsAcceptableDrag(&files));
  EXPECT_FALSE(IsAcceptableDrag(nullptr));
}

// The keys choose only among the allowed actions. With copy and move allowed, Control gives copy,
// while Shift or no key gives move. With one action allowed that one wins, so Control on a
// move-only source still moves, and with none the drop is ignored.
TEST(DragPayload, TheDropEffectFollowsTheKeysAndWhatTheSourceAllows) {
  const Qt::DropActions copyOnly = Qt::CopyAction, copyMove = Qt::CopyAction | Qt::MoveAction,
                        moveOnly = Qt::MoveAction, none = Qt::IgnoreAction;
  struct Case {
    Qt::KeyboardModifiers keys;
    Qt::DropActions allowed;
    Qt::DropAction effect;
  } cases[] = {
      {Qt::NoModifier, copyOnly, Qt::CopyAction},    {Qt::ControlModifier, copyOnly, Qt::CopyAction},
      {Qt::ShiftModifier, copyOnly, Qt::CopyAction}, {Qt::NoModifier, copyMove, Qt::MoveAction},
      {Qt::ControlModifier, copyMove, Qt::CopyAction}, {Qt::ShiftModifier, copyMove, Qt::MoveAction},
      {Qt::ControlModifier, moveOnly, Qt::MoveAction}, {Qt::NoModifier, none, Qt::IgnoreAction},
  };
  for (const Case& c : cases) EXPECT_EQ(DropEffectFor(c.keys, c.allowed), c.effect);
}

}  // namespace
