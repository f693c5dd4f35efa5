// The channel lists: columns, rows and the in-place editors that write into the caller's records.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "channel_fixtures.h"
#include "gui/channel_list_editors.h"
#include "gui/channel_list_view.h"
#include "gui/channel_text.h"

namespace gui_test {
namespace {

// The combo editor that shows; null when none does.
QComboBox* ShownCombo(CZEMBChannelListView& list) {
  // The editors are children of the viewport and the search returns hidden ones as well, so
  // visibility decides which one is in use.
  for (QComboBox* combo : list.viewport()->findChildren<QComboBox*>()) {
    if (combo->isVisible()) return combo;
  }
  return nullptr;
}

// Holds an editable input list beside a plain line edit, whose job is to take the focus away and
// so end an edit. The fakes are declared before the host and are therefore destroyed after it, so
// they still exist while the list is being torn down.
class ChannelListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    host.resize(760, 300);
    auto* layout = new QVBoxLayout(&host);
    input = new CZEMBInputChannelListView(fakes.Services(), &host);
    other = new QLineEdit(&host);
    layout->addWidget(input);
    layout->addWidget(other);
    input->InitColumns(false);
    host.show();
    host.activateWindow();
    // Focus moves reach the editors only in an active window, so a test does not start before the
    // host is one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, gui_test::kActivationBoundMs));
  }
  void Click(int row, int column) {
    QTest::mouseClick(input->viewport(), Qt::LeftButton, {}, input->CellRect(row, column).center());
  }
  // A real double click starts with an ordinary click, so the cell gets both events, and anything
  // the first one opens is already there when the second arrives.
  void DoubleClick(int row, int column) {
    const QPoint point = input->CellRect(row, column).center();
    QTest::mouseClick(input->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(input->viewport(), Qt::LeftButton, {}, point);
  }
  QComboBox* Combo() { return ShownCombo(*input); }
  // Also finds an editor that is hidden, so a test that needs it open has to check its visibility.
  QLineEdit* TextEditor() { return input->viewport()->findChild<QLineEdit*>("cellTextEditor"); }
  QString Cell(int row, int column) { return input->CellText(row, column); }

  QApplication& app = App();  // before any widget
  CHANNEL_FAKES fakes;
  QWidget host;
  CZEMBInputChannelListView* input = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(ChannelListTest, HeadersFollowTheLanguageAndTheDeviceColumnTakesTheRest) {
  QStringList headers;
  for (int c = 0; c < input->columnCount(); ++c) headers << input->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, QStringList({"序号", "通道号", "信号类型", "设备类型", "设备名称", "输出通道"}));
  EXPECT_EQ(input->columnWidth(0), 40);
  EXPECT_EQ(input->columnWidth(2), 120);
  // The other five columns take 440 together: the 40 and 120 checked above and 280 for the
  // remaining three.
  EXPECT_EQ(input->columnWidth(4), input->viewport()->width() - 440);

  CZEMBInputChannelListView english(fakes.Services("en"));
  english.InitColumns(true);
  CZEMBOutputChannelListView output(fakes.Services("en"));
  output.InitColumns();
  EXPECT_EQ(english.horizontalHeaderItem(5)->text(), "Connected Channel");
  EXPECT_EQ(output.columnCount(), 3);
  EXPECT_EQ(output.horizontalHeaderItem(1)->text(), "Chanel ID");
}

TEST_F(ChannelListTest, UnitInternalChannelsAreHiddenAndLeaveGapsInTheSerialNumbers) {
  // Only the second and seventh records are hidden: their name is exactly CubeChann and their
  // numbers are 7 and 9. The name alone is not enough, since 4 and 10 show, and neither is the
  // number, since the 7s named in lower case or with a longer name show. A serial number is the
  // position in the caller's list, which is why 2 and 7 are missing.
  SPATH_INPUT_LIST records{Input(1, {5}),
                           Input(7, {6}, "CubeChann"),
                           Input(7, {6}, "cubechann"),
                           Input(7, {6}, "CubeChann2"),
                           Input(4, {6}, "CubeChann"),
                           Input(10, {6}, "CubeChann"),
                           Input(9, {1, 7}, "CubeChann"),
                           Input(3, {7, 1})};
  input->SetChannels(&records);
  ASSERT_EQ(input->rowCount(), 6);
  QStringList serials, numbers;
  for (int r = 0; r < input->rowCount(); ++r) {
    serials << Cell(r, 0);
    numbers << Cell(r, 1);
  }
  EXPECT_EQ(serials, QStringList({"1", "3", "4", "5", "6", "8"}));
  EXPECT_EQ(numbers, QStringList({"1", "7", "7", "4", "10", "3"}));
  // The kinds come out in ascending order although the record was given 7 before 1.
  EXPECT_EQ(Cell(5, 2), "VIDEO/HDMI");
  // Row 5 stands for the eighth record because two are hidden. The pointer leads into the caller's
  // own list, which is how edits reach it.
  EXPECT_EQ(input->RecordAt(5), &records[7]);
}

TEST_F(ChannelListTest, ConnectedSourcesShowTheirCaptionNameAndChannel) {
  fakes.store.Put(MakeMatrix("ZEMB_MATRIX.m", "Matrix A"));
  fakes.store.Put(MakeSignal("ZEMB_SIGNAL.s", "Camera"));
  // Channel -1 shows as an empty cell. The third source has a known type but no stored record, so
  // its caption stays while the name and even channel 4 are blank. Type 0 has no caption, so the
  // last row shows nothing.
  SPATH_INPUT_LIST records{Input(0, {5}, "", {{"ZEMB_MATRIX.m", restype::kMatrix, 3}}),
                           Input(1, {5}, "", {{"ZEMB_SIGNAL.s", restype::kSignal, -1}}),
                           Input(2, {5}, "", {{"ZEMB_MATRIX.gone", restype::kMatrix, 4}}),
                           Input(3, {5}, "", {{"ZEMB_X.gone", 0, 4}})};
  input->SetChannels(&records);
  EXPECT_EQ(QStringList({Cell(0, 3), Cell(0, 4), Cell(0, 5)}), QStringList({"矩阵", "Matrix A", "3"}));
  EXPECT_EQ(QStringList({Cell(1, 3), Cell(1, 4), Cell(1, 5)}), QStringList({"信号源", "Camera", ""}));
  EXPECT_EQ(QStringList({Cell(2, 3), Cell(2, 4), Cell(2, 5)}), QStringList({"矩阵", "", ""}));
  EXPECT_EQ(QStringList({Cell(3, 3), Cell(3, 4), Cell(3, 5)}), QStringList({"", "", ""}));
}

TEST_F(ChannelListTest, ChannelNumbersAreAppliedWhenTheFocusLeavesAndCheckedForRange) {
  SPATH_INPUT_LIST records{Input(1, {5}), Input(2, {5})};
  input->SetChannels(&records);
  // The cases run in order on one record and the last depends on the one before it. Empty text
  // stores 0, and 2147483647 is the largest 32-bit number. 9999999999 does not fit, so the record
  // and the cell still show the previous case's value.
  struct CASE {
    const char* typed;
    std::int32_t stored;
    const char* shown;
  } cases[] = {{"12", 12, "12"}, {"", 0, "0"}, {"2147483647", 2147483647, "2147483647"},
               {"9999999999", 2147483647, "2147483647"}};  // out of range: the record keeps its number
  for (const CASE& c : cases) {
    Click(0, 1);
    QLineEdit* editor = TextEditor();
    ASSERT_TRUE(editor && editor->isVisible()) << c.typed;
    EXPECT_TRUE(editor->hasFocus());
    editor->clear();
    QTest::keyClicks(editor, c.typed);
    other->setFocus();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(records[0].logicno, c.stored) << c.typed;
    EXPECT_EQ(Cell(0, 1), c.shown) << c.typed;
  }
  // Only the out-of-range number beeps; the empty text does not.
  EXPECT_EQ(fakes.questions.beeps, 1);
  Click(1, 1);
  // The editor opens with its text selected, so the first accepted character replaces it: of "x-5"
  // only the 5 gets in, and the 2 is gone.
  EXPECT_EQ(TextEditor()->selectedText(), "2");
  QTest::keyClicks(TextEditor(), "x-5");  // letters and signs never get in
  EXPECT_EQ(TextEditor()->text(), "5");
  // The edit ends while the records it writes to are still there.
  other->setFocus();
  EXPECT_EQ(records[1].logicno, 5);
}

TEST_F(ChannelListTest, ReadOnlyListsOpenOnlyTheConnectionEditors) {
  fakes.store.Put(MakeSignal("ZEMB_SIGNAL.s", "Camera"));
  auto matrix = MakeMatrix("ZEMB_MATRIX.m", "Matrix A");
  // Outputs 2, 1, 1 and 3 become the choices 1 and 2: the repeated 1 is listed once, and 3 is left
  // out because it carries only kind 7.
  matrix->outport = {Output(2, {5}), Output(1, {5, 7}), Output(1, {5}), Output(3, {7})};
  fakes.store.Put(matrix);
  CZEMBInputChannelListView list(fakes.Services());
  list.InitColumns(true);
  list.resize(700, 200);
  list.show();
  SPATH_INPUT_LIST records{Input(0, {5}, "", {{"ZEMB_SIGNAL.s", restype::kSignal, -1}}),
                           Input(1, {5}, "", {{"ZEMB_MATRIX.m", restype::kMatrix, -1}})};
  list.SetChannels(&records);
  // The fixture's own click helper works on its editable list, so this test needs one for the
  // read-only list.
  auto click = [&](int row, int column) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(row, column).center());
  };
  auto combo = [&] { return ShownCombo(list); };
  click(0, 1);
  // No text editor has been created at all, which is stricter than finding a hidden one.
  EXPECT_EQ(list.viewport()->findChild<QLineEdit*>(), nullptr);
  click(0, 2);
  EXPECT_EQ(combo(), nullptr);
  click(0, 5);  // a signal has no output channels
  EXPECT_EQ(combo(), nullptr);
  click(0, 3);
  ASSERT_NE(combo(), nullptr);
  EXPECT_TRUE(combo()->isVisible());
  EXPECT_EQ(combo()->count(), 3);
  EXPECT_EQ(combo()->currentText(), "信号源");
  click(1, 5);  // the matrix outputs that carry ARGB, each number once, ascending
  QStringList choices;
  for (int i = 0; i < combo()->count(); ++i) choices << combo()->itemText(i);
  EXPECT_EQ(choices, QStringList({"1", "2"}));
  // The connection has channel -1, so no entry is selected until the operator chooses one.
  EXPECT_EQ(combo()->currentIndex(), -1);
  combo()->setCurrentIndex(1);
  list.EndCellEdit();
  EXPECT_EQ(records[1].headwater.back().channel, 2);
  EXPECT_EQ(list.CellText(1, 5), "2");
}

TEST_F(ChannelListTest, ChangingTheConnectedTypeEmptiesTheDeviceAndChannel) {
  fakes.store.Put(MakeMatrix("ZEMB_MATRIX.m", "Matrix A"));
  // Starts with two connections, and ending a type edit leaves one. The same type keeps the first
  // connection whole, with its OID and channel 3, while another type resets the OID to empty and
  // the channel to -1.
  SPATH_INPUT_LIST records{Input(0, {5}, "", {{"ZEMB_MATRIX.m", restype::kMatrix, 3}, {"x", 3, -1}})};
  input->SetChannels(&records);
  Click(0, 3);
  ASSERT_TRUE(Combo());
  Combo()->setCurrentIndex(1);  // the same type again
  input->EndCellEdit();
  ASSERT_EQ(records[0].headwater.size(), 1u);
  EXPECT_EQ(records[0].headwater[0], (SPATH_HEADWATER{"ZEMB_MATRIX.m", restype::kMatrix, 3}));
  EXPECT_EQ(Cell(0, 4), "Matrix A");
  Click(0, 3);
  ASSERT_TRUE(Combo());
  // In this combo, index 1 is the matrix type and index 2 the unit type.
  Combo()->setCurrentIndex(2);
  input->EndCellEdit();
  EXPECT_EQ(records[0].headwater[0], (SPATH_HEADWATER{"", restype::kUnit, -1}));
  EXPECT_EQ(QStringList({Cell(0, 3), Cell(0, 4), Cell(0, 5)}), QStringList({"单元", "", ""}));
  // A combo that ends with nothing chosen changes nothing.
  SPATH_INPUT_LIST empty{Input(0, {5})};
  input->SetChannels(&empty);
  Click(0, 3);
  input->EndCellEdit();
  EXPECT_TRUE(empty[0].headwater.empty());
}

// The operator opens a combo editor's drop-down list with a click, which gives the list in its window of its
// own the focus: the edit goes on, and the choice clicked in it is applied when the edit ends.
TEST_F(ChannelListTest, AComboEditorsDropDownListKeepsTheEditAndItsChoiceIsApplied) {
  SPATH_INPUT_LIST records{Input(0, {5})};
  input->SetChannels(&records);
  Click(0, 3);
  QComboBox* combo = Combo();
  ASSERT_TRUE(combo);
  QTest::mouseClick(combo, Qt::LeftButton);
  QAbstractItemView* choices = combo->view();
  EXPECT_TRUE(combo->isVisible()) << "the drop-down list ended the edit";
  ASSERT_TRUE(choices->isVisible());
  // The drop-down list takes no release within the double-click interval of its opening: the opening
  // click's own.
  QTest::qWait(2 * QApplication::doubleClickInterval());
  // Taken from the list's model and checked by its text, so the click below is known to land on
  // the matrix entry.
  const QModelIndex matrix = choices->model()->index(1, 0);
  ASSERT_EQ(matrix.data().toString(), "矩阵");
  QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(matrix).center());
  // The list closes by itself once a choice is clicked, but not necessarily at once, hence the
  // bounded wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !choices->isVisible(); }, gui_test::kActivationBoundMs));
  // Closing the list gives back the same editor, so the edit was neither ended nor restarted.
  EXPECT_EQ(Combo(), combo);
  other->setFocus();
  EXPECT_FALSE(combo->isVisible());
  ASSERT_EQ(records[0].headwater.size(), 1u);
  // The input had no connection, so the choice creates one that holds only the type, with no
  // device and channel -1.
  EXPECT_EQ(records[0].headwater[0], (SPATH_HEADWATER{"", restype::kMatrix, -1}));
  EXPECT_EQ(Cell(0, 3), "矩阵");
}

TEST_F(ChannelListTest, ScrollingAppliesTheOpenCombo) {
  SPATH_INPUT_LIST records;
  // Forty rows do not fit in the 300-pixel host. With only a few, the scroll bar would have no
  // range, setValue(5) would leave it at 0 and nothing would scroll.
  for (int i = 0; i < 40; ++i) records.push_back(Input(i, {5}));
  input->SetChannels(&records);
  Click(0, 2);
  QComboBox* combo = Combo();
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->currentText(), "ARGB");
  combo->setCurrentIndex(2);  // HDMI
  input->verticalScrollBar()->setValue(5);
  EXPECT_FALSE(combo->isVisible());
  // The choice replaces the whole set, so the earlier kind 5 is gone.
  EXPECT_EQ(records[0].support, (NumberSet{7}));
  EXPECT_EQ(Cell(0, 2), "HDMI");
}

TEST_F(ChannelListTest, PickedDevicesBecomeTheConnection) {
  // Neither record is put into the store, so the name shown after a choice has to come from the
  // picked record itself.
  auto unit = MakeUnit("ZEMB_UNIT.u", "01 x 02", 1, 0);
  auto matrix = MakeMatrix("ZEMB_MATRIX.m", "Matrix A");
  SPATH_INPUT_LIST records{Input(0, {6}, "", {{"", restype::kUnit, -1}}),
                           Input(1, {5}, "", {{"", restype::kMatrix, 5}}), Input(2, {5})};
  input->SetChannels(&records);
  fakes.picker.answer = {unit};
  DoubleClick(0, 4);
  ASSERT_EQ(fakes.picker.asked.size(), 1u);
  // The picker is asked for the type of the connection and limited to the kinds of the input
  // channel.
  EXPECT_EQ(fakes.picker.asked[0], (std::pair<std::int32_t, std::set<std::int32_t>>{restype::kUnit, {6}}));
  // Picking a unit turns channel -1 into 0, whereas the matrix picked below keeps the connection's
  // channel 5.
  EXPECT_EQ(records[0].headwater[0], (SPATH_HEADWATER{"ZEMB_UNIT.u", restype::kUnit, 0}));
  EXPECT_EQ(Cell(0, 4), "01 x 02");
  EXPECT_EQ(Cell(0, 5), "");  // the channel cell is left alone
  fakes.picker.answer = {matrix};
  DoubleClick(1, 4);
  EXPECT_EQ(records[1].headwater[0], (SPATH_HEADWATER{"ZEMB_MATRIX.m", restype::kMatrix, 5}));
  fakes.picker.answer = {};  // cancelled
  DoubleClick(1, 4);
  EXPECT_EQ(records[1].headwater[0].oid, "ZEMB_MATRIX.m");
  DoubleClick(2, 4);  // no headwater: no picker
  // The unit, the matrix and the cancelled choice make three requests; the unconnected row adds
  // none.
  EXPECT_EQ(fakes.picker.asked.size(), 3u);
}

TEST_F(ChannelListTest, RefillingAndDestroyingApplyTheOpenEdit) {
  SPATH_INPUT_LIST records{Input(1, {5})};
  input->SetChannels(&records);
  Click(0, 1);
  TextEditor()->setText("44");
  SPATH_INPUT_LIST others{Input(9, {5})};
  // The open edit belongs to the old list, so its number must be written there before the new
  // records take over. Applied afterwards, the 44 would land in the wrong list.
  input->SetChannels(&others);
  EXPECT_EQ(records[0].logicno, 44);
  Click(0, 2);
  ASSERT_TRUE(Combo());
  Combo()->setCurrentIndex(0);
  // Deleting a child widget also removes it from its parent, so the host does not delete it a
  // second time. The pointer is cleared because the fixture still holds it.
  delete input;
  input = nullptr;
  EXPECT_EQ(others[0].support, (NumberSet{1}));
}

TEST(ChannelTextTest, KindsAndNumbers) {
  EXPECT_EQ(FormatChannelKinds({}), "");
  // Kinds are listed in ascending order, and a number without a name, such as 200, still takes its
  // place in the text.
  EXPECT_EQ(FormatChannelKinds({7, 5, 200}), "ARGB/HDMI/UNKNOWN");
  // Leading blanks and a plus sign are accepted. Empty text counts as 0, not as an error, which
  // matches the cleared cell in the test above.
  EXPECT_EQ(ParseChannelNumber("  +17"), 17);
  EXPECT_EQ(ParseChannelNumber(""), 0);
  EXPECT_EQ(ParseChannelNumber("-1"), std::nullopt);
  // One more than the largest 32-bit number, so it is refused and not cut down to fit.
  EXPECT_EQ(ParseChannelNumber("2147483648"), std::nullopt);
  // Trailing letters refuse the whole text; the parser does not settle for the leading 12.
  EXPECT_EQ(ParseChannelNumber("12ab"), std::nullopt);
}

TEST_F(ChannelListTest, Picture) {
  fakes.store.Put(MakeMatrix("ZEMB_MATRIX.m", "矩阵一"));
  SPATH_INPUT_LIST records{Input(0, {5}, "", {{"ZEMB_MATRIX.m", restype::kMatrix, 3}}), Input(1, {6, 7})};
  input->SetChannels(&records);
  // Opens the kinds editor on the second row so that the picture shows a cell being edited.
  Click(1, 2);
  SavePicture(host, "channel_list");
}

}  // namespace
}  // namespace gui_test
