// The device and channel view and the channel dialog built on it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "channel_fixtures.h"
#include "gui/device_channel_view.h"
#include "gui/dialogs/channel_dialog.h"

namespace gui_test {
namespace {

// Builds the library's answer for one unit. The inputs stay in the order given, and numbers may
// repeat, so that a test can see what loading does about both.
CUBE_HARDWAREINFO Description(std::vector<std::pair<int, std::string>> inputs) {
  CUBE_HARDWAREINFO info;
  for (const auto& [number, name] : inputs) {
    SPATH_INPUT_STATIC input;
    input.logicno = number;
    input.support = {sigtype::kDrgb};
    input.desc = name;
    info.inport.push_back(input);
  }
  info.engine = "E1";
  info.mcu = "M2";
  info.fpga = "F3";
  info.flash = "L4";
  info.outport = {Output(0, {20})};
  info.signalchannel = {Output(1, {6})};
  info.wndchannel = {Output(2, {6})};
  return info;
}

class DeviceChannelViewTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is made.
  void SetUp() override { App(); }
  std::unique_ptr<CZEMBDeviceChannelView> MakeView(const LORQ_RESOURCE_LIST& devices) {
    auto view = std::make_unique<CZEMBDeviceChannelView>(devices, "ZEMB_VWALL.w", fakes.Services());
    // The columns are set up before the devices, because SetDevices already selects the first
    // device and fills the channel lists with its rows.
    view->InputList()->InitColumns(true);
    view->OutputList()->InitColumns();
    view->resize(900, 400);
    view->show();
    // The handler is handed over to the device list and fills this view's channel lists when
    // another row is selected. It holds a plain pointer to the view.
    view->DeviceList()->SetDevices(view->Devices(), std::make_unique<CZEMBDeviceSelected>(view.get()));
    return view;
  }
  // A member of the fixture, so it outlives the views and dialogs that a test body creates on top
  // of its services.
  CHANNEL_FAKES fakes;
};

TEST_F(DeviceChannelViewTest, UnitsAreListedInNaturalOrderAndTheFirstIsShown) {
  // Digits are compared by value: as plain text "1-10" would come before "1-2". The second unit
  // gets two inputs, so the row count tells which unit is shown first.
  auto a = MakeUnit("u10", "1-10", 0, 0), b = MakeUnit("u2", "1-2", 1, 0), c = MakeUnit("u9", "1-9", 2, 0);
  for (auto& unit : {a, b, c}) unit->inport = {Input(0, {6})};
  b->inport = {Input(3, {6}), Input(4, {6})};
  auto view = MakeView({a, b, c});
  QStringList names;
  for (int r = 0; r < view->DeviceList()->rowCount(); ++r) names << view->DeviceList()->item(r, 0)->text();
  EXPECT_EQ(names, QStringList({"1-2", "1-9", "1-10"}));
  EXPECT_EQ(view->DeviceList()->horizontalHeaderItem(0)->text(), "设备");
  EXPECT_EQ(view->InputList()->rowCount(), 2);
  EXPECT_EQ(view->Tabs()->count(), 1);
  view->DeviceList()->setCurrentCell(2, 0);
  // The list points at the unit's own input vector and not at a copy, so edits made in this view
  // go straight into the record it was given.
  EXPECT_EQ(view->InputList()->Channels(), &a->inport);
  EXPECT_TRUE(fakes.cubes.asked.empty());  // units with inputs are shown as stored
}

TEST_F(DeviceChannelViewTest, TheOutputPageIsThereOnlyForMatrices) {
  auto unit = MakeUnit("u1", "a unit", 0, 0);
  unit->inport = {Input(0, {6})};
  auto matrix = MakeMatrix("m1", "b matrix");
  matrix->inport = {Input(1, {5}), Input(2, {5})};
  matrix->outport = {Output(1, {5})};
  auto view = MakeView({unit, matrix});
  EXPECT_EQ(view->Tabs()->count(), 1);
  view->DeviceList()->setCurrentCell(1, 0);
  ASSERT_EQ(view->Tabs()->count(), 2);
  EXPECT_EQ(view->Tabs()->tabText(0), "输入通道");
  EXPECT_EQ(view->Tabs()->tabText(1), "输出通道");
  EXPECT_EQ(view->Tabs()->widget(1), view->OutputList());
  EXPECT_EQ(view->Tabs()->currentIndex(), 0);
  EXPECT_EQ(view->OutputList()->rowCount(), 1);
  EXPECT_EQ(view->InputList()->rowCount(), 2);
  // The output page is brought to the front before the unit is chosen again further down, so the
  // removal is tried on the page in use.
  view->Tabs()->setCurrentIndex(1);
  // The device list takes a fifth of the view's width, with a few pixels of tolerance, and has to
  // keep that share when the view is resized.
  EXPECT_NEAR(view->DeviceList()->width(), 0.2 * view->width(), 8);
  view->resize(1400, 400);
  // Lets the layout react to the new size before the width is measured.
  QCoreApplication::processEvents();
  EXPECT_NEAR(view->DeviceList()->width(), 0.2 * 1400, 8);
  SavePicture(*view, "device_channel_view_matrix");
  view->DeviceList()->setCurrentCell(0, 0);
  EXPECT_EQ(view->Tabs()->count(), 1);
  EXPECT_EQ(view->InputList()->Channels(), &unit->inport);
}

TEST_F(DeviceChannelViewTest, UnitsWithoutInputsAreDescribedByTheLibrary) {
  auto described = MakeUnit("u1", "01", 0, 0);
  auto failing = MakeUnit("u2", "02", 1, 0);
  // Stands at the same position as the first unit, so the library would have an answer for it.
  // That none is requested is due to its type.
  auto otherType = MakeUnit("u3", "03", 0, 0);
  otherType->type = restype::kLedUnit;
  described->inport.clear();
  described->engine = "old";
  // Number 3 appears twice and the order is mixed. After loading, the inputs are sorted by number,
  // and the two with number 3 keep their order, "b" before "c".
  fakes.cubes.units[{0, 0}] = Description({{3, "b"}, {1, "a"}, {3, "c"}, {0, "CubeChann"}});
  auto view = MakeView({described, failing, otherType});
  // The library is asked when a unit is shown, not for the whole list in advance: after opening,
  // one request has been made, for the first row.
  ASSERT_EQ(fakes.cubes.asked.size(), 1u);
  EXPECT_EQ(fakes.cubes.asked[0].first, "ZEMB_VWALL.w");
  std::vector<std::pair<int, std::string>> inputs;
  for (const auto& input : described->inport) inputs.push_back({input.logicno, input.desc});
  EXPECT_EQ(inputs, (std::vector<std::pair<int, std::string>>{{0, "CubeChann"}, {1, "a"}, {3, "b"}, {3, "c"}}));
  EXPECT_TRUE(described->inport[0].headwater.empty());
  EXPECT_EQ(described->engine + described->mcu + described->fpga + described->flash, "E1M2F3L4");
  EXPECT_EQ(described->outport.size(), 1u);
  EXPECT_EQ(described->signalchannel.size(), 1u);
  EXPECT_EQ(view->InputList()->rowCount(), 4);

  view->DeviceList()->setCurrentCell(1, 0);  // the library fails: nothing changes, no rows
  EXPECT_EQ(fakes.cubes.asked.size(), 2u);
  EXPECT_TRUE(failing->inport.empty());
  EXPECT_TRUE(failing->engine.empty());
  EXPECT_EQ(view->InputList()->rowCount(), 0);
  view->DeviceList()->setCurrentCell(2, 0);  // not a display unit's type: never asked
  EXPECT_EQ(fakes.cubes.asked.size(), 2u);
}

// Takes over the application set-up and the fakes. The dialog builds its own view, so MakeView is
// not used here.
class ChannelDialogTest : public DeviceChannelViewTest {};

TEST_F(ChannelDialogTest, TheWallCaseEditsConnectionsOnlyAndOffersTheDefault) {
  auto unit = MakeUnit("u1", "01 x 01", 0, 0);
  unit->inport = {Input(0, {5}), Input(4, {6})};
  CZEMBChannelDlg dialog(LORQ_RESOURCE_LIST{unit}, "ZEMB_VWALL.w", fakes.Services("en"), nullptr);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Edit Device Channel");
  EXPECT_TRUE(dialog.ReadOnly());
  auto* box = dialog.findChild<QCheckBox*>("idc1032");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isEnabled());
  EXPECT_EQ(box->text(), "使用默认通道配置");
  auto* list = dialog.View()->InputList();
  // Columns 1 and 2 must not open an editor in the wall case. Editors are children of the
  // viewport, so a failed search there shows that none was made. Column 3 holds the connection
  // type and does open one.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(0, 1).center());
  EXPECT_EQ(list->viewport()->findChild<QLineEdit*>(), nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(0, 2).center());
  EXPECT_EQ(list->viewport()->findChild<QComboBox*>(), nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(0, 3).center());
  auto* combo = list->viewport()->findChild<QComboBox*>();
  ASSERT_TRUE(combo && combo->isVisible());
  combo->setCurrentIndex(1);  // matrix

  box->click();
  EXPECT_TRUE(dialog.UseDefault());
  box->click();
  EXPECT_FALSE(dialog.UseDefault());
  // The third click leaves the box checked, which the check after saving relies on.
  box->click();
  SavePicture(dialog, "channel_dialog_wall");

  const QSize before = dialog.size();
  const QPoint okBefore = dialog.findChild<QPushButton*>("idc1")->pos();
  const QSize viewBefore = dialog.View()->size();
  // The button keeps its distance from the lower right corner, while the view takes up the
  // additional space.
  dialog.resize(before + QSize(200, 100));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.findChild<QPushButton*>("idc1")->pos(), okBefore + QPoint(200, 100));
  EXPECT_EQ(dialog.View()->size(), viewBefore + QSize(200, 100));
  dialog.resize(before - QSize(100, 100));
  EXPECT_EQ(dialog.size(), before);  // never smaller than at first

  EXPECT_TRUE(unit->inport[0].headwater.empty());  // edits wait for "保存并关闭"
  // Result 1 means saved. EndCellEdit is not called in this test, yet the type picked in the combo
  // box has to be in the unit afterwards.
  dialog.findChild<QPushButton*>("idc1")->click();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_TRUE(dialog.UseDefault());
  ASSERT_EQ(unit->inport[0].headwater.size(), 1u);
  EXPECT_EQ(unit->inport[0].headwater[0].type, restype::kMatrix);
}

TEST_F(ChannelDialogTest, CancelKeepsNothing) {
  auto matrix = MakeMatrix("m1", "Matrix");
  matrix->inport = {Input(1, {5})};
  matrix->outport = {Output(1, {5})};
  CZEMBChannelDlg dialog(matrix, fakes.Services(), nullptr);
  dialog.show();
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("idc1032")->isEnabled());
  auto* list = dialog.View()->InputList();
  // For a matrix the same column opens a text editor, so the channel number can be changed.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(0, 1).center());
  auto* editor = list->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor && editor->isVisible());
  editor->setText("9");
  // Writes the text into the dialog's working copy. The next check reads that copy, and the last
  // one reads the caller's matrix, which must still have number 1 after the cancel.
  list->EndCellEdit();
  EXPECT_EQ(RecordCast<MATRIX_RESOURCE>(dialog.View()->Devices().front())->inport[0].logicno, 9);
  dialog.findChild<QPushButton*>("idc2")->click();
  EXPECT_EQ(dialog.result(), 2);
  EXPECT_EQ(matrix->inport[0].logicno, 1);
}

}  // namespace
}  // namespace gui_test
