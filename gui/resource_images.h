#pragma once
// The shared 16 x 16 resource images: image i stands for picture 204 + i of the original image list
// (generic resource, group, matrix, scene, then the signal kinds, the scheme). Made once, after the
// application object, and handed to the views.
#include <vector>

#include <QPixmap>

class CResourceImageList {
 public:
  static constexpr int kImageCount = 19;
  static constexpr int kImageSize = 16;

  CResourceImageList();
  int Count() const { return static_cast<int>(images_.size()); }
  // A null pixmap for an index outside the list.
  QPixmap Image(int index) const;

 private:
  std::vector<QPixmap> images_;
};
