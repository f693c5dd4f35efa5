#pragma once
// A picture the tests save for a person to look at, written whole or not at all: it is written under a name
// of its own and then renamed into place, so that suites run side by side in one build folder never leave a
// picture mixed of two.
#include <QImage>
#include <QSaveFile>
#include <QString>

namespace test_pictures {

inline bool SaveWhole(const QImage& picture, const QString& file) {
  QSaveFile out(file);
  return out.open(QIODevice::WriteOnly) && picture.save(&out, "PNG") && out.commit();
}

}  // namespace test_pictures
