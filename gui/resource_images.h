#pragma once
// The shared 16 x 16 resource images: image i stands for picture 204 + i of the original image list
// (generic resource, group, matrix, scene, then the signal kinds, the scheme). Made once, after the
// application object, and handed to the views, which show one shared icon per image and size (a list of
// 50,000 signals holds a handful of icons, not 50,000). Used on the GUI thread only.
#include <map>
#include <utility>
#include <vector>

#include <QIcon>
#include <QPixmap>

class CResourceImageList {
 public:
  static constexpr int kImageCount = 19;
  static constexpr int kImageSize = 16;

  CResourceImageList();
  int Count() const { return static_cast<int>(images_.size()); }
  // A null pixmap for an index outside the list.
  QPixmap Image(int index) const;
  // The image as an icon of size x size pixels (a larger size scales it up smoothly); every call for the
  // same image and size gives the same shared icon. A null icon for an index outside the list.
  QIcon Icon(int index, int size = kImageSize) const;

 private:
  std::vector<QPixmap> images_;
  mutable std::map<std::pair<int, int>, QIcon> icons_;  // by image and size
};
