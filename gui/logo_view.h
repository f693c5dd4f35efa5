#pragma once
// The installation's logo in the lower left pane of the main frame: an image file, or the built-in logo
// when there is none or it does not decode; stretched over the whole pane.
#include <string>

#include <QImage>
#include <QWidget>

// The logo file that [LOGOIMG] ImgFile names: a plain file name in the work folder (which ends with "/").
// Empty, for the built-in logo, when the name is empty or reaches out of that folder.
std::string LogoPathFor(const std::string& workFolder, const std::string& imageFile);

class CZEMBLogoView : public QWidget {
 public:
  static constexpr QRgb kBackgroundColour = 0xfff5f6f7;

  // path: the logo file; empty for the built-in logo.
  explicit CZEMBLogoView(const std::string& path, QWidget* parent = nullptr);
  const QImage& Logo() const { return logo_; }
  bool ShowsBuiltInLogo() const { return builtIn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage logo_;
  bool builtIn_ = true;
};
