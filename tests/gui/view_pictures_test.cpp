// Every view and dialog of the resource side rendered offscreen, for a reviewer to look at, with a few
// probes of what must show.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>

#include "gui/colour_button.h"
#include "gui/dialogs/group_dialog.h"
#include "gui/dialogs/signal_dialog.h"
#include "gui/resource_list_view.h"
#include "gui/resource_picker.h"
#include "gui/resource_tree_view.h"
#include "gui/signal_view.h"
#include "picture_file.h"
#include "resource_views_fixture.h"

namespace {

using namespace gui_test;

// Fills one fake store with groups, signals, scenes and matrices, from which each test builds its
// views. Render turns a widget into an image and a saved picture, and the tests probe that image
// for colours or drawn content.
class ViewPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = "ZEMB_SIGNAL.ROOT.ID";
    resources.Add(MakeGroup("ZEMB_GROUP.cam", "摄像机", restype::kSignal), root);
    resources.Add(MakeGroup("ZEMB_GROUP.pc", "电脑", restype::kSignal), root);
    // Nested in the camera group rather than the root, so that the signal tree has a second level.
    resources.Add(MakeGroup("ZEMB_GROUP.lobby", "大厅", restype::kSignal), "ZEMB_GROUP.cam");
    const std::int32_t types[] = {sigtype::kHdmi, sigtype::kVideo, sigtype::kDrgb, sigtype::kArgb, sigtype::kSdi};
    for (int i = 1; i <= 12; ++i) {
      // i % 5 runs through the types: signal 1 takes index 1 (kVideo), signal 5 index 0 (kHdmi).
      // Twelve signals show every type at least twice.
      resources.Add(MakeSignal("ZEMB_SIGNAL.s" + std::to_string(i), "信号" + std::to_string(i), types[i % 5]), root);
    }
    resources.Add(MakeGroup("ZEMB_GROUP.sc", "白班", restype::kScene), "ZEMB_SCENE.ROOT.ID");
    resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.a", "全屏监控"), "ZEMB_SCENE.ROOT.ID");
    resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.b", "会议模式"), "ZEMB_SCENE.ROOT.ID");
    for (int i = 1; i <= 3; ++i) {
      resources.Add(MakeMatrix("ZEMB_MATRIX.m" + std::to_string(i), "矩阵 " + std::to_string(i), {}), "ZEMB_MATRIX.ROOT.ID");
    }
  }
  VIEW_SERVICES Services() { return MakeViewServices(walls, resources, units, notifier, images); }
  // Pending events are processed between showing and grabbing, so that the layout has settled in
  // the picture. The checks on saving are expectations, not assertions: when a picture cannot be
  // written the test fails, but the image still comes back for the probes.
  static QImage Render(QWidget& widget, const QString& name, QSize size) {
    widget.resize(size);
    widget.show();
    ProcessPendingEvents();
    const QImage image = widget.grab().toImage();
    EXPECT_TRUE(QDir().mkpath(ZEMB_TEST_PICTURES));
    EXPECT_TRUE(test_pictures::SaveWhole(image, QString(ZEMB_TEST_PICTURES) + "/" + name));
    return image;
  }
  // Whether the area holds a pixel far from white: something drawn there.
  static bool HasInk(const QImage& image, QRect area) {
    // QRect's bottom and right are the last row and column inside the area, hence the inclusive
    // bounds. The area has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        // qGray weighs the channels into 0 to 255. Black text counts, and so does pure red at 87,
        // while a pale grey of 200 does not.
        if (qGray(image.pixel(x, y)) < 160) return true;
      }
    }
    return false;
  }

  // Declared first, so that the application exists before the image list below and before the
  // widgets of the tests.
  QApplication& application = App();
  FakeWalls walls;
  FakeResources resources;
  FakeUnits units;
  FakeNotifier notifier;
  CResourceImageList images;
};

TEST_F(ViewPictures, SignalViewMatrixListAndSceneTree) {
  CZEMBSignalView view(Services(), false);
  view.Init(restype::kSignal, nullptr);
  view.Tree().ClickItem(view.Tree().FindItem("ZEMB_GROUP.cam"));
  // The click before this opened the camera group; the root is made current again and its records
  // loaded, so that the picture shows the root's signals.
  view.Tree().setCurrentItem(view.Tree().topLevelItem(0));
  view.List().LoadGroup(view.Tree().RecordOf(view.Tree().topLevelItem(0)));
  SelectRow(view.List(), 2);
  const QImage signals = Render(view, "signal_view.png", {900, 260});
  const QRect listArea = view.List().geometry();
  EXPECT_TRUE(HasInk(signals, QRect(listArea.topLeft() + QPoint(4, 4), QSize(120, 16)))) << "the first signal";
  // 18 percent of the 900 pixels is 162 for the tree's pane, and the tolerance of 1.5 points
  // allows about 13 pixels either way. A splitter without panes gives 0 here and fails the check.
  EXPECT_NEAR(view.Splitter().sizes().value(0) * 100.0 / 900, 18, 1.5);

  CZEMBResourceListView matrices(Services(), true);
  matrices.Init(CZEMBResourceListView::kMatrixListMenu, restype::kMatrix, nullptr, nullptr);
  Render(matrices, "matrix_list.png", {500, 160});
  EXPECT_EQ(RowCount(matrices), 3);

  CZEMBResourceTreeView scenes(Services());
  scenes.Init(nullptr, restype::kScene, false);
  const QImage tree = Render(scenes, "scene_tree.png", {240, 160});
  EXPECT_TRUE(HasInk(tree, QRect(20, 2, 60, 14))) << "the root item";
}

TEST_F(ViewPictures, GroupAndSignalDialogsAndThePicker) {
  CZEMBGroupDlg group(Services(), nullptr, restype::kSignal);
  Render(group, "group_dialog.png", group.size());
  auto sdi = MakeSignal("ZEMB_SIGNAL.sdi", "演播室", sigtype::kSdi);
  resources.Add(sdi, "ZEMB_GROUP.cam");
  CZEMBSignalDlg signal(Services(), nullptr, resources.records["ZEMB_GROUP.cam"]);
  // Checked before the render, so that the picture shows the dialog with this option on.
  signal.findChild<QCheckBox*>("idc32796")->setChecked(true);
  Render(signal, "signal_dialog.png", signal.size());
  CZEMBDlgContanier picker(Services(), restype::kSignal, nullptr, false);
  Render(picker, "resource_picker.png", picker.size());
}

TEST_F(ViewPictures, ColourButtonPaintsItsWholeFace) {
  CMyButton button;
  button.setText("ignored");
  QImage image = Render(button, "colour_button_red.png", {40, 30});
  // At 40 by 30 pixels these are the top left corner, the middle and the bottom right corner. Red
  // is the face before any colour is set, and the middle would show the button's text if it were
  // drawn there.
  for (const QPoint p : {QPoint(0, 0), QPoint(20, 15), QPoint(39, 29)}) EXPECT_EQ(PixelAt(image, p.x(), p.y()), Rgb(255, 0, 0));
  // The button is already on show here, so the second picture proves that a later change of colour
  // reaches the face, down to its bottom left corner.
  button.SetFillColour(QColor(0, 200, 100));
  image = Render(button, "colour_button_green.png", {40, 30});
  EXPECT_EQ(PixelAt(image, 20, 15), Rgb(0, 200, 100));
  EXPECT_EQ(PixelAt(image, 0, 29), Rgb(0, 200, 100));
}

}  // namespace
