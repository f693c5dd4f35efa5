/*
 * Paints the main frame's icons at run time, so no image files are loaded. A tool-bar request is
 * looked up by command in a table of colours and marks, and the entry found is painted twice, in
 * colour and in grey. The program icon is painted afresh for four sizes from one set of
 * proportions. Nothing is cached here, so each call draws again.
 */
#include "gui/main_frame_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "gui/view_ids.h"

namespace {

struct BUTTON_PICTURE {
  int command;
  QRgb colour;
  const char* mark;
};

// Colours are 0xAARRGGBB with full alpha. A command belongs here once, since the lookup stops at
// the first match.
constexpr BUTTON_PICTURE kPictures[] = {
    {cmd::kAdministrator, 0xff34495e, "管"},  {cmd::kWallConfig, 0xff2f5d9c, "墙"},
    {cmd::kAddrSetting, 0xff16796f, "址"},    {cmd::kEdgeBlending, 0xff8e44ad, "融"},
    {cmd::kParamAdjust, 0xffd35400, "参"},    {cmd::kFunctionSettings, 0xff1e6fb8, "功"},
    {cmd::kSpecialJoint, 0xff6a4c93, "异"},   {cmd::kColorRevise, 0xffc0392b, "色"},
    {cmd::kRemoteControl, 0xff218c74, "遥"},  {cmd::kBarWallPowerOn, 0xff27ae60, "开"},
    {cmd::kBarWallPowerOff, 0xff7f8c8d, "关"}, {cmd::kSubtitle, 0xffb7950b, "字"},
    {cmd::kLanguage, 0xff4a69bd, "语"},
};

QPixmap DrawButton(QColor colour, const char* mark) {
  QPixmap picture(kToolBarIconSize, kToolBarIconSize);
  // A new QPixmap has undefined content, so the area around the rounded tile must be cleared.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(colour.darker(140), 2));
  painter.setBrush(colour);
  // The inset of 3 leaves room for the outline: a pen 2 wide reaches 1 pixel beyond the tile,
  // still inside the picture.
  painter.drawRoundedRect(QRectF(3, 3, kToolBarIconSize - 6, kToolBarIconSize - 6), 9, 9);
  QFont font = painter.font();
  font.setPixelSize(24);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromUtf8(mark));
  return picture;
}

QPixmap DrawProgramIcon(int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Coordinates below are on a 32 by 32 grid. At size 48 a unit is 1.5 pixels, so the frame starts
  // at x 1.5 and y 4.5.
  const qreal unit = size / 32.0;
  painter.setPen(QPen(QColor(0x1f, 0x2d, 0x3d), 1.5 * unit));
  painter.setBrush(QColor(0x2c, 0x3e, 0x50));
  painter.drawRoundedRect(QRectF(1 * unit, 3 * unit, 30 * unit, 24 * unit), 3 * unit, 3 * unit);
  // Four screens of the wall, one of them showing a window.
  const QColor screens[] = {QColor(100, 149, 237), QColor(190, 228, 252), QColor(190, 228, 252), QColor(190, 228, 252)};
  for (int i = 0; i < 4; ++i) {
    // Column is i % 2 and row is i / 2. Screen 3 starts at (16.5, 15.5) units, and the step
    // exceeds the screen size by 1 unit, which leaves the gap.
    const qreal x = (4 + (i % 2) * 12.5) * unit, y = (6 + (i / 2) * 9.5) * unit;
    painter.fillRect(QRectF(x, y, 11.5 * unit, 8.5 * unit), screens[i]);
  }
  painter.fillRect(QRectF(12 * unit, 27 * unit, 8 * unit, 3 * unit), QColor(0x2c, 0x3e, 0x50));
  return picture;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(DrawProgramIcon(size));
  return icon;
}

QIcon ToolBarIcon(int command) {
  for (const BUTTON_PICTURE& picture : kPictures) {
    if (picture.command != command) continue;
    QIcon icon;
    const QColor colour = QColor::fromRgba(picture.colour);
    icon.addPixmap(DrawButton(colour, picture.mark), QIcon::Normal);
    const int grey = qGray(colour.rgb());
    // qGray weighs the channels into one brightness, and lighter(150) raises it by half, so a grey
    // of 100 becomes about 150.
    icon.addPixmap(DrawButton(QColor(grey, grey, grey).lighter(150), picture.mark), QIcon::Disabled);
    return icon;
  }
  return {};
}
