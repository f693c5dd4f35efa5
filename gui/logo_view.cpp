/*
 * Loads the logo once, in the constructor, and scales that same image to the pane's current size
 * at each paint.
 */
#include "gui/logo_view.h"

#include <QPainter>

#include "gui/logo_image.h"

// The parts are joined without a separator: "work/" and "a.png" give "work/a.png".
std::string LogoPathFor(const std::string& workFolder, const std::string& imageFile) {
  if (imageFile.empty() || imageFile == "." || imageFile == ".." || imageFile.find('/') != std::string::npos ||
      imageFile.find('\\') != std::string::npos) {
    return {};
  }
  return workFolder + imageFile;
}

CZEMBLogoView::CZEMBLogoView(const std::string& path, QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the pane, so paintEvent must fill it all, also behind transparent logos.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (!path.empty() && LoadLogoImageFile(path, logo_) == LogoLoad::kLoaded) {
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
