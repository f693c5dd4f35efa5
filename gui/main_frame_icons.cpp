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
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(colour.darker(140), 2));
  painter.setBrush(colour);
  painter.drawRoundedRect(QRectF(3, 3, kToolBarIconSize - 6, kToolBarIconSize - 6), 9, 9);
  QFont font = painter.font();
  font.setPixelSize(24);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromUtf8(mark));
  return picture;
}

}  // namespace

QIcon ToolBarIcon(int command) {
  for (const BUTTON_PICTURE& picture : kPictures) {
    if (picture.command != command) continue;
    QIcon icon;
    const QColor colour = QColor::fromRgba(picture.colour);
    icon.addPixmap(DrawButton(colour, picture.mark), QIcon::Normal);
    const int grey = qGray(colour.rgb());
    icon.addPixmap(DrawButton(QColor(grey, grey, grey).lighter(150), picture.mark), QIcon::Disabled);
    return icon;
  }
  return {};
}
