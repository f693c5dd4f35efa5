/*
 * Turns a logo file into a QImage, and a chosen picture into a new file in a folder. Both readers
 * go through ReadLogoBytes, which applies the size limit, and let Qt decode the bytes.
 * LoadLogoImageFile hands back just the image, while ReadLogoPicture also keeps the undecoded
 * bytes and a usable name. CopyLogoIntoFolder later writes those bytes unchanged, so it does not
 * need the source file again.
 */
#include "gui/logo_image.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>

#include "platform/read_file.h"

namespace fs = std::filesystem;

namespace {

// bytes is assigned only on success; the reader's own error text is dropped, and callers report
// the failure in their own way.
bool ReadLogoBytes(const fs::path& file, QByteArray& bytes) {
  std::string content;
  platform::WORDS error;
  if (platform::ReadRegularFile(file, kMaximumLogoFileBytes, content, error) != platform::FileRead::kOk) return false;
  bytes = QByteArray(content.data(), static_cast<qsizetype>(content.size()));
  return true;
}

// A name the settings file can hold as it is: no control characters, no surrounding blanks.
bool IsPlainLogoName(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  // unsigned char matters: as signed values, the bytes of UTF-8 names from 0x80 up would be
  // negative and count as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

LogoLoad LoadLogoImageFile(const fs::path& file, QImage& image) {
  QByteArray bytes;
  if (!ReadLogoBytes(file, bytes)) return LogoLoad::kNotOpened;
  // Decoded into a local first, so the caller's image stays as it was when decoding fails.
  QImage decoded;
  if (!decoded.loadFromData(bytes)) return LogoLoad::kNotDecoded;
  image = std::move(decoded);
  return LogoLoad::kLoaded;
}

std::optional<LOGO_PICTURE> ReadLogoPicture(const fs::path& source, std::string& error) {
  LOGO_PICTURE picture;
  if (!ReadLogoBytes(source, picture.bytes)) {
    error = "cannot read " + source.string();
    return std::nullopt;
  }
  if (!picture.image.loadFromData(picture.bytes)) {
    error = source.string() + " is not a picture";
    return std::nullopt;
  }
  picture.name = source.filename().string();
  if (!IsPlainLogoName(picture.name)) {
    // The extension may be what is not plain ("logo.png "): the settings file would not give that name back.
    const std::string extension = source.extension().string();
    // " photo.png" becomes "logo.png"; "logo.png " has the extension ".png " and becomes "logo",
    // as does a bad name without an extension.
    picture.name = IsPlainLogoName(extension) ? "logo" + extension : "logo";
  }
  return picture;
}

std::optional<std::string> CopyLogoIntoFolder(const LOGO_PICTURE& picture, const fs::path& folder, std::string& error) {
  const QByteArray& bytes = picture.bytes;
  const fs::path given(picture.name);
  const std::string stem = given.stem().string(), extension = given.extension().string();
  // For "a.png" the names tried are "a.png", "a-2.png" and so on up to "a-999.png".
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string name = attempt == 1 ? stem + extension : stem + "-" + std::to_string(attempt) + extension;
    QFile target(QString::fromStdString((folder / name).string()));
    // Created new or not at all: a file that is there is never written over.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // Only a taken name leads to the next number; another failure to create the file ends the
      // search.
      if (target.exists()) continue;
      error = "cannot create " + (folder / name).string() + ": " + target.errorString().toStdString();
      return std::nullopt;
    }
    // QFile buffers what it writes, so a full disk may show only at the flush.
    if (target.write(bytes) != bytes.size() || !target.flush()) {
      // The message is built before close and remove, which can reset the file's error; the
      // partial file is then removed so that it does not keep the name.
      error = "cannot write " + (folder / name).string() + ": " + target.errorString().toStdString();
      target.close();
      target.remove();
      return std::nullopt;
    }
    return name;
  }
  error = "no free name for the logo in " + folder.string();
  return std::nullopt;
}

// A plain banner in the program's colours.
QImage BuiltInLogo() {
  // Painted at the first call; later calls return the same implicitly shared image.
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
