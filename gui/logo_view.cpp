#include "gui/logo_view.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>

std::string LogoPathFor(const std::string& workFolder, const std::string& imageFile) {
  if (imageFile.empty() || imageFile == "." || imageFile == ".." || imageFile.find('/') != std::string::npos ||
      imageFile.find('\\') != std::string::npos) {
    return {};
  }
  return workFolder + imageFile;
}

bool LoadImageFromFile(const std::string& path, QImage& image) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLogoFileBytes) return false;
  QImage decoded;
  if (!decoded.loadFromData(file.readAll())) return false;
  image = std::move(decoded);
  return true;
}

// A plain banner in the program's colours.
QImage BuiltInLogo() {
  static const QImage logo = [] {
    QImage image(480, 270, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(0x1e, 0x3c, 0x72));
    gradient.setColorAt(1, QColor(0x2a, 0x52, 0x98));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 4; ++column) {
        painter.drawRect(QRectF(300 + column * 40, 80 + row * 26, 36, 22));
      }
    }
    QFont font = painter.font();
    font.setPixelSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(30, 60, 270, 120), Qt::AlignLeft | Qt::AlignVCenter, "ZEMB");
    return image;
  }();
  return logo;
}

CZEMBLogoView::CZEMBLogoView(const std::string& path, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (!path.empty() && LoadImageFromFile(path, logo_)) {
    builtIn_ = false;
  } else {
    logo_ = BuiltInLogo();
  }
}

void CZEMBLogoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(kBackgroundColour));
  if (logo_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(rect(), logo_);
}
