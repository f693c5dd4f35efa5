/*
 * Draws the shared resource images in code and hands them out as pixmaps or icons. The constructor
 * paints each table entry once into images_, in table order, so an index is a position in the
 * table. Image returns those pictures directly, while Icon enlarges them where needed and keeps
 * the result per index and size. Indexes out of range give an empty picture or icon.
 */
#include "gui/resource_images.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <string>

namespace {

enum class Shape { kBox, kFolder, kMatrix, kScene, kMonitor, kScheme };

// Only Shape::kMonitor reads mark; the other shapes leave it empty.
struct IMAGE_DRAWING {
  Shape shape;
  QRgb colour;
  const char* mark;  // a short text drawn on a monitor
};

// In image order; the signal kinds are monitors marked with their kind.
constexpr IMAGE_DRAWING kDrawings[CResourceImageList::kImageCount] = {
    {Shape::kBox, 0xff8a8f99, ""},          // 204 any resource
    {Shape::kFolder, 0xffe8b53c, ""},       // 205 group
    {Shape::kMatrix, 0xff2f5d9c, ""},       // 206 matrix
    {Shape::kScene, 0xff3c9a5f, ""},        // 207 scene
    {Shape::kMonitor, 0xff7a4fb3, "AP"},    // 208 APP
    {Shape::kMonitor, 0xff1f7a8c, "A"},     // 209 ARGB
    {Shape::kMonitor, 0xff4a69bd, "DP"},    // 210 DP
    {Shape::kMonitor, 0xff16796f, "D"},     // 211 DRGB
    {Shape::kMonitor, 0xff6a4c93, "DL"},    // 212 Dual-Link
    {Shape::kMonitor, 0xffb33939, "4K"},    // 213 HDMI-4K
    {Shape::kMonitor, 0xffd35400, "H"},     // 214 HDMI
    {Shape::kMonitor, 0xff0a6e3c, "I4"},    // 215 IPVIDEO-4K
    {Shape::kMonitor, 0xff218c74, "IP"},    // 216 IPVIDEO
    {Shape::kMonitor, 0xff8e44ad, "SD"},    // 217 SDI
    {Shape::kMonitor, 0xff2c3e91, "S"},     // 218 SVIDEO
    {Shape::kMonitor, 0xff1e6fb8, "V"},     // 219 VIDEO
    {Shape::kMonitor, 0xff9c6b30, "Q"},     // 220 QUNDA
    {Shape::kMonitor, 0xff5b7d2a, "Y"},     // 221 YPbPr
    {Shape::kScheme, 0xffc0392b, ""},       // 222 scheme
};

// Paints one entry on the small square canvas. The coordinates are fixed for 16 by 16 pixels, so a
// change of kImageSize would need them redrawn.
QPixmap Draw(const IMAGE_DRAWING& drawing) {
  QPixmap image(CResourceImageList::kImageSize, CResourceImageList::kImageSize);
  // The pixmap starts with undefined content, so the part outside the shape has to be made
  // transparent.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor colour = QColor::fromRgba(drawing.colour);
  const QColor edge = colour.darker(150);
  painter.setPen(QPen(edge, 1));
  switch (drawing.shape) {
    case Shape::kBox:
      painter.setBrush(colour);
      // Coordinates ending in .5 put a one-pixel outline on whole pixels: a line centred on 2.5
      // covers 2 to 3 and stays sharp under antialiasing.
      painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
      break;
    case Shape::kFolder: {
      painter.setBrush(colour);
      QPainterPath path;
      path.moveTo(1.5, 3.5);
      path.lineTo(6.5, 3.5);
      path.lineTo(8, 5.5);
      path.lineTo(14.5, 5.5);
      path.lineTo(14.5, 13.5);
      path.lineTo(1.5, 13.5);
      path.closeSubpath();
      painter.drawPath(path);
      break;
    }
    case Shape::kMatrix:
      painter.setBrush(colour);
      painter.drawRect(QRectF(1.5, 2.5, 13, 11));
      painter.setPen(QPen(Qt::white, 1));
      // Two lines each way divide the block into a three by three grid.
      for (double x : {5.5, 10.5}) painter.drawLine(QPointF(x, 3), QPointF(x, 13));
      for (double y : {6.5, 10.0}) painter.drawLine(QPointF(2, y), QPointF(14, y));
      break;
    case Shape::kScene:
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(1.5, 2.5, 13, 11));
      // The outline is switched off so the three inner windows are plain blocks, with the white
      // gaps between them kept.
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawRect(QRectF(3, 4, 5, 4));
      painter.drawRect(QRectF(9, 4, 4, 8));
      painter.drawRect(QRectF(3, 9, 5, 3));
      break;
    case Shape::kMonitor: {
      painter.setBrush(colour);
      painter.drawRoundedRect(QRectF(0.5, 1.5, 15, 11), 1.5, 1.5);
      // A thicker line below the screen serves as the monitor's foot; it is drawn before the pen
      // turns white for the text.
      painter.setPen(QPen(edge, 2));
      painter.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
      QFont font;
      // Two letters such as "DP" get 7 pixels so they fit the screen, a single one such as "H"
      // gets 9.
      font.setPixelSize(std::char_traits<char>::length(drawing.mark) > 1 ? 7 : 9);
      font.setBold(true);
      painter.setFont(font);
      painter.setPen(Qt::white);
      painter.drawText(QRectF(0, 1, 16, 12), Qt::AlignCenter, drawing.mark);
      break;
    }
    case Shape::kScheme:
      painter.setBrush(Qt::white);
      painter.setPen(QPen(colour, 1.5));
      painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      // Both lines start at the centre (8, 8), one going straight up and one down to the right,
      // like the hands of a clock.
      painter.drawLine(QPointF(8, 8), QPointF(8, 4));
      painter.drawLine(QPointF(8, 8), QPointF(11, 10));
      break;
  }
  return image;
}

}  // namespace

CResourceImageList::CResourceImageList() {
  images_.reserve(kImageCount);
  // Pixmaps need the GUI application, so the list must be created after it.
  for (const IMAGE_DRAWING& drawing : kDrawings) images_.push_back(Draw(drawing));
}

QPixmap CResourceImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return {};
  return images_[static_cast<std::size_t>(index)];
}

QIcon CResourceImageList::Icon(int index, int size) const {
  // Tested before the cache is touched, because the lookup below would otherwise insert an entry
  // for a bad index.
  if (index < 0 || index >= Count()) return {};
  // The lookup inserts a null icon on first use, and a null icon is the sign that it still has to
  // be made. The reference lets the assignment below fill the cache entry in place.
  QIcon& icon = icons_[{index, size}];
  if (icon.isNull()) {
    const QPixmap& picture = images_[static_cast<std::size_t>(index)];
    // Pictures are only scaled up: size 32 doubles a 16-pixel picture, while size 16 or less takes
    // it unchanged.
    icon = QIcon(size > picture.width() ? picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                        : picture);
  }
  return icon;
}
