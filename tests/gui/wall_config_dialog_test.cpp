// The wall configuration dialog: units generated per cell, stored with the wall all or nothing, and their
// default or hand-made channel configuration.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "channel_fixtures.h"
#include "gui/device_channel_view.h"
#include "gui/dialogs/channel_dialog.h"
#include "gui/dialogs/default_channels.h"
#include "gui/dialogs/wall_config_dialog.h"
#include "gui/dialogs/wall_units.h"

namespace gui_test {
namespace {

// GoogleTest builds a new fixture object for each test, so the stored records, messages and
// questions in the fakes do not carry over from one test to the next. Dialogs are driven from
// outside, by object name and by clicks, and results are read back from the store.
class WallConfigTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is constructed, so App() runs before a
  // test can open a dialog.
  void SetUp() override {
    App();
    // The order matters: COM10 comes first, so a new dialog is expected to preselect it, and it is
    // also a trap for a lookup by prefix. COM1 is left out so that a test can store a port the
    // machine does not list.
    fakes.ports.ports = {"COM10", "COM3", "COM4"};
    // Every cell of a wall up to 4 x 4 is described with one ARGB input 0 and one loop input 4.
    for (int x = 0; x < 4; ++x) {
      for (int y = 0; y < 4; ++y) {
        // The key is column first, like GRID_POINT: {3, 2} is the cell in the third row and fourth
        // column.
        CUBE_HARDWAREINFO info;
        SPATH_INPUT_STATIC argb, loop;
        argb.logicno = 0;
        argb.support = {sigtype::kArgb};
        loop.logicno = 4;
        loop.support = {sigtype::kLoop};
        info.inport = {argb, loop};
        fakes.cubes.units[{x, y}] = info;
      }
    }
  }
  // The dialog is shown because a child widget of a hidden window reports isVisible() as false,
  // which would make the checks on the manual button meaningless. Tests that compare English
  // messages pass "en"; the others see the Chinese texts.
  std::unique_ptr<CZEMBWallConfigDlg> Open(const LORQ_RESOURCE_PTR& wall, Qt::KeyboardModifiers keys = {},
                                           const std::string& language = "chs") {
    auto dialog = std::make_unique<CZEMBWallConfigDlg>(wall, nullptr, fakes.Services(language), keys, nullptr);
    dialog->show();
    return dialog;
  }
  // Controls carry their numeric id in the object name, so 1002 is looked up as "idc1002". An
  // unknown id or a wrong widget type gives a null pointer, which the tests mostly dereference at
  // once, so a renamed control shows up as a crash rather than a failed expectation.
  template <typename T>
  T* Find(QDialog& dialog, int id) {
    return dialog.findChild<T*>(QStringLiteral("idc%1").arg(id));
  }
  // Writes free text instead of choosing an item, so values missing from the list, such as "20" or
  // "COM3x", can be entered. It has an effect only on an editable combo box.
  void Set(QDialog& dialog, int id, const char* text) { Find<QComboBox>(dialog, id)->setEditText(text); }
  // A new wall saved with the default configuration on a port, rows x columns.
  std::shared_ptr<WALL_RESOURCE> SaveNewWall(const char* port, const char* rows = "3", const char* columns = "4") {
    auto dialog = Open(nullptr);
    Find<QLineEdit>(*dialog, 32793)->setText("wall");
    Set(*dialog, 1002, port);
    Set(*dialog, 1000, rows);
    Set(*dialog, 1001, columns);
    Find<QPushButton>(*dialog, 1)->click();
    // A refused save puts the dialog's last message into the failure text; the check for an empty
    // list keeps back() from being called on nothing. The expectation does not stop the helper, so
    // callers still get the result of the store lookup.
    EXPECT_EQ(dialog->result(), 1) << (fakes.notifier.messages.empty() ? "" : fakes.notifier.messages.back());
    return fakes.store.Get<WALL_RESOURCE>(dialog->Wall()->oid);
  }
  std::vector<std::string> UnitOids() { return fakes.store.OidsOfType(restype::kUnit); }

  // Lives in the fixture and so outlasts the dialogs, which are locals of the test bodies and work
  // on these services until they are destroyed.
  CHANNEL_FAKES fakes;
};

TEST_F(WallConfigTest, ANewThreeByFourWallOnCom3) {
  auto dialog = Open(nullptr);
  EXPECT_TRUE(dialog->IsNew());
  EXPECT_EQ(dialog->windowTitle(), "拼墙配置");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1000)->currentText(), "3");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1001)->currentText(), "4");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1000)->count(), 15);
  EXPECT_EQ(Find<QComboBox>(*dialog, 32795)->currentText(), "T-707");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1002)->currentText(), "COM10");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1003)->currentText(), "9600,N,8,1");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1003)->itemText(1), "115200,N,8,1");
  EXPECT_FALSE(Find<QPushButton>(*dialog, 1009)->isVisible());
  SavePicture(*dialog, "wall_config_dialog");

  // This opens a second dialog; the first one serves only to check the initial state and is not
  // saved.
  auto wall = SaveNewWall("COM3");
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->name, "wall");
  EXPECT_EQ(wall->row, 3);
  EXPECT_EQ(wall->column, 4);
  EXPECT_EQ(wall->unitwidth, 1920);
  EXPECT_EQ(wall->unitheight, 1080);
  EXPECT_EQ(wall->wallwidth, 4 * 1920);
  EXPECT_EQ(wall->wallheight, 3 * 1080);
  ASSERT_EQ(wall->lsp.size(), 12u);
  // Cells are listed row by row, so entry 1 is row 0, column 1, and entry 11 is 2 * 4 + 3, the
  // last cell. The identifier puts the row first (02x03) while the position puts the column first
  // ({3, 2}).
  EXPECT_EQ(wall->lsp[1], (WALL_LSP_ITEM{"ZEMB.COM3_00x01", {1, 0}}));
  EXPECT_EQ(wall->lsp[11], (WALL_LSP_ITEM{"ZEMB.COM3_02x03", {3, 2}}));
  ASSERT_EQ(UnitOids().size(), 12u);
  const auto first = fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00");
  const auto unit = fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_02x03");
  ASSERT_TRUE(first && unit);
  // Names count from 1 and identifiers from 0: cell 02x03 is named "03 x 04".
  EXPECT_EQ(first->name, "01 x 01");
  EXPECT_EQ(unit->name, "03 x 04");
  EXPECT_EQ(unit->ctrlstring, "Kelto://127.0.0.1/COM=3&SETTING=9600,N,8,1");
  EXPECT_EQ(unit->model, "T-707");
  // Row and column hold the size of the wall, not the place of the unit: unit 00x00 of a wall with
  // four columns also has column 4. The place is in index.
  EXPECT_EQ(unit->row, 3);
  EXPECT_EQ(unit->column, 4);
  EXPECT_EQ(unit->index, (GRID_POINT{3, 2}));
  EXPECT_EQ(unit->unitwidth, 1920);
  // The default configuration went into the stored units: the loop ring through the wall.
  EXPECT_EQ(first->inport.at(1).headwater, (std::vector<SPATH_HEADWATER>{{"ZEMB.COM3_02x03", restype::kUnit, 0}}));
  EXPECT_EQ(fakes.store.Ops(), (std::vector<std::string>{"add", "add", "modify"}));  // units, wall, channels
  // The units are call 0 and the wall call 1, so when the wall is stored the units it lists
  // already exist.
  EXPECT_EQ(fakes.store.calls[1].group, "ZEMB_VWALL.ROOT.ID");
  EXPECT_EQ(fakes.store.calls[0].group, "ZEMB_UNIT.ROOT.ID");
}

TEST_F(WallConfigTest, SavingAgainAddsAndDeletesNothingAndAsksBeforeReplacingConnections) {
  auto wall = SaveNewWall("COM3");
  // Empties only the log of calls; the stored wall and its units stay, so the log then shows just
  // what the second save does.
  fakes.store.calls.clear();
  auto dialog = Open(wall);
  EXPECT_FALSE(dialog->IsNew());
  EXPECT_EQ(Find<QComboBox>(*dialog, 1002)->currentText(), "COM3");
  fakes.notifier.answer = false;
  Find<QPushButton>(*dialog, 1)->click();
  // The first save cabled the units with the loop ring, so the default configuration now has
  // connections to replace and has to ask.
  EXPECT_EQ(fakes.notifier.questions.size(), 1u);
  EXPECT_TRUE(fakes.store.calls.empty());  // declined before anything was stored
  EXPECT_EQ(dialog->result(), 0);
  fakes.notifier.answer = true;
  Find<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(dialog->result(), 1);
  // Size, port and model are unchanged, so the units themselves need neither an add nor a delete.
  EXPECT_EQ(fakes.store.Ops(), (std::vector<std::string>{"modify", "modify"}));  // the wall, then the channels
  EXPECT_EQ(UnitOids().size(), 12u);
}

TEST_F(WallConfigTest, ShrinkingDeletesTheUnitsOfLostCellsAndAPortChangeReplacesAll) {
  auto wall = SaveNewWall("COM3");
  // The units are already cabled and no answer is set here, so both saves in this test rely on the
  // default answer of the fake letting them go on.
  auto dialog = Open(wall);
  Set(*dialog, 1000, "2");
  Set(*dialog, 1001, "2");
  Find<QPushButton>(*dialog, 1)->click();
  ASSERT_EQ(dialog->result(), 1);
  // Counted from the end of the log because the calls of the first save are still in it. The lost
  // cells go in a single call: 3 x 4 = 12 units less the 2 x 2 = 4 kept leaves 8.
  EXPECT_EQ(fakes.store.calls[fakes.store.calls.size() - 2].op, "delete");
  EXPECT_EQ(fakes.store.calls[fakes.store.calls.size() - 2].oids.size(), 8u);
  EXPECT_EQ(UnitOids(), (std::vector<std::string>{"ZEMB.COM3_00x00", "ZEMB.COM3_00x01", "ZEMB.COM3_01x00",
                                                  "ZEMB.COM3_01x01"}));
  EXPECT_EQ(fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_01x01")->column, 2);

  // Only the port is changed in this dialog; the four COM4 units expected below show that it
  // starts from the shrunken 2 x 2 size.
  auto again = Open(wall);
  Set(*again, 1002, "COM4");
  Find<QPushButton>(*again, 1)->click();
  ASSERT_EQ(again->result(), 1);
  EXPECT_EQ(UnitOids(), (std::vector<std::string>{"ZEMB.COM4_00x00", "ZEMB.COM4_00x01", "ZEMB.COM4_01x00",
                                                  "ZEMB.COM4_01x01"}));
  EXPECT_EQ(fakes.store.Get<WALL_RESOURCE>(wall->oid)->lsp.front().oid, "ZEMB.COM4_00x00");
}

// A port change makes the units anew under new identifiers and deletes the cabled ones: the default save asks
// first, and a "no" leaves the store as it was, the old port and its units' cabling with it.
TEST_F(WallConfigTest, APortChangeAsksBeforeTheCablingOfTheUnitsItReplacesGoes) {
  auto wall = SaveNewWall("COM3", "1", "2");
  const auto cabled = fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00");
  // Guards the premise: without connections on the old unit there would be nothing to ask about,
  // and the checks below would prove nothing about cabling.
  ASSERT_TRUE(cabled && HasConnections({cabled}));
  // A copy taken before the dialog runs, so that the later comparison does not depend on what
  // happens to the record.
  const SPATH_INPUT_LIST cabling = cabled->inport;
  fakes.store.calls.clear();
  auto dialog = Open(wall);
  Set(*dialog, 1002, "COM4");
  fakes.notifier.answer = false;
  Find<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(fakes.notifier.questions,
            std::vector<std::string>{"单元的输入已有连接，默认配置将替换这些连接。是否继续？"});
  EXPECT_TRUE(fakes.store.calls.empty());
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_EQ(UnitOids(), (std::vector<std::string>{"ZEMB.COM3_00x00", "ZEMB.COM3_00x01"}));
  const SPATH_INPUT_LIST kept = fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00")->inport;
  // The sizes must agree before the loop indexes both lists with the same i.
  ASSERT_EQ(kept.size(), cabling.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].headwater, cabling[i].headwater) << i;
  EXPECT_EQ(fakes.store.Get<WALL_RESOURCE>(wall->oid)->lsp.front().oid, "ZEMB.COM3_00x00");

  fakes.notifier.answer = true;
  // The same dialog is used again: a declined save leaves it open with the new port still entered.
  // The questions were not cleared, so the count below goes from one to two.
  Find<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(fakes.notifier.questions.size(), 2u);
  EXPECT_EQ(dialog->result(), 1);
  EXPECT_EQ(UnitOids(), (std::vector<std::string>{"ZEMB.COM4_00x00", "ZEMB.COM4_00x01"}));
}

// The manual save starts the channel dialog from the units' cabling: on the wall's own port it asks nothing,
// while a port change makes the units anew without theirs, so it asks first, saying that the new units have no
// cabling at all (the channel dialog then starts from none, and its 取消 leaves them so), and a "no" neither
// stores anything nor opens the channel dialog.
TEST_F(WallConfigTest, AManualSaveAsksOnlyWhenAPortChangeTakesTheCablingAway) {
  auto wall = SaveNewWall("COM3", "1", "2");
  const SPATH_INPUT_LIST cabling = fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00")->inport;
  ASSERT_TRUE(HasConnections({fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00")}));
  int channelDialogs = 0;
  // Stands in for running the channel dialog: it counts the openings and returns 0, as a cancelled
  // dialog would.
  const auto cancelChannels = [&](QDialog&) {
    ++channelDialogs;
    return 0;
  };
  auto same = Open(wall, Qt::ShiftModifier);
  same->SetDialogRunner(cancelChannels);
  Find<QPushButton>(*same, 1009)->click();
  EXPECT_TRUE(fakes.notifier.questions.empty());
  EXPECT_EQ(channelDialogs, 1);
  // Cancelling the channel dialog does not undo the wall save; the wall dialog still ends with 1.
  EXPECT_EQ(same->result(), 1);

  fakes.store.calls.clear();
  auto moved = Open(wall, Qt::ShiftModifier);
  moved->SetDialogRunner(cancelChannels);
  Set(*moved, 1002, "COM4");
  fakes.notifier.answer = false;
  Find<QPushButton>(*moved, 1009)->click();
  EXPECT_EQ(fakes.notifier.questions, std::vector<std::string>{"单元的输入已有连接。更换串口将删除这些连接，新的单元"
                                                               "没有任何连接，需在随后的编辑设备通道中重新连接。是否继续？"});
  EXPECT_TRUE(fakes.store.calls.empty());
  // Still the one opening from the unchanged port: the question comes before the channel dialog,
  // and a "no" ends the save there.
  EXPECT_EQ(channelDialogs, 1);
  EXPECT_TRUE(moved->isVisible());
  EXPECT_EQ(moved->result(), 0);
  EXPECT_EQ(UnitOids(), (std::vector<std::string>{"ZEMB.COM3_00x00", "ZEMB.COM3_00x01"}));
  const SPATH_INPUT_LIST kept = fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00")->inport;
  ASSERT_EQ(kept.size(), cabling.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].headwater, cabling[i].headwater) << i;

  fakes.notifier.answer = true;
  Find<QPushButton>(*moved, 1009)->click();
  EXPECT_EQ(fakes.notifier.questions.size(), 2u);
  EXPECT_EQ(channelDialogs, 2);
  EXPECT_EQ(UnitOids(), (std::vector<std::string>{"ZEMB.COM4_00x00", "ZEMB.COM4_00x01"}));
  // The channel dialog was cancelled again, so the new units keep the state they were made in,
  // without connections.
  EXPECT_FALSE(HasConnections({fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM4_00x00"),
                               fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM4_00x01")}));
}

TEST_F(WallConfigTest, AStoredWallShowsItsPortByItsWholeName) {
  auto wall = SaveNewWall("COM1", "1", "1");
  auto dialog = Open(wall);  // COM10 comes first in the list and begins with "COM1"
  EXPECT_EQ(Find<QComboBox>(*dialog, 1002)->currentText(), "COM1");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1002)->count(), 4);  // not in the machine's list: added
  EXPECT_EQ(Find<QLineEdit>(*dialog, 32793)->text(), "wall");
  EXPECT_EQ(Find<QComboBox>(*dialog, 1000)->currentText(), "1");
}

TEST_F(WallConfigTest, APortAnotherWallUsesIsRefused) {
  auto first = SaveNewWall("COM3", "1", "2");
  const auto before = fakes.store.order.size();
  fakes.store.calls.clear();
  // All three spellings are read as port 3, so a comparison of the texts alone would let "COM03"
  // and "COM3x" through.
  for (const char* port : {"COM3", "COM03", "COM3x"}) {
    // Each round expects exactly one message, so those of the round before must go first.
    fakes.notifier.messages.clear();
    auto dialog = Open(nullptr, {}, "en");
    Find<QLineEdit>(*dialog, 32793)->setText("second");
    Set(*dialog, 1002, port);
    Find<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(fakes.notifier.messages, std::vector<std::string>{"The serial port is used by another wall!"}) << port;
    EXPECT_EQ(dialog->result(), 0);
  }
  EXPECT_TRUE(fakes.store.calls.empty());
  EXPECT_EQ(fakes.store.order.size(), before);
  auto own = Open(first);  // the wall's own port is its own
  Find<QPushButton>(*own, 1)->click();
  EXPECT_EQ(own->result(), 1);
}

TEST_F(WallConfigTest, FieldsAreCheckedBeforeAnythingIsStored) {
  struct CASE {
    int field;
    const char* text;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {1000, "20", nullptr},
      {1000, "0", "Number of rows is wrong!"},
      {1000, "many", "Number of rows is wrong!"},
      {1000, "100", "Number of rows is wrong!"},
      {1001, "", "Number of columns is wrong!"},
      {1002, "PORT3", "Can't recognize serial port，Format：COM[n],such as \"COM1\""},
      {1002, "COM4x", nullptr},
      {1003, "fast", "Can't recognize comm.setting，format such as：9600,N,8,1"},
  };
  for (const CASE& c : cases) {
    fakes.notifier.messages.clear();
    // Starts each case with an empty store. Otherwise a wall kept from an accepted case could
    // occupy the port a later case uses, and the check for an empty store would no longer speak
    // for the current case alone.
    fakes.store.order.clear();
    auto dialog = Open(nullptr, {}, "en");
    Find<QLineEdit>(*dialog, 32793)->setText("w");
    // Set before the field under test, so that the case with an empty column count can overwrite
    // it.
    Set(*dialog, 1001, "1");
    Set(*dialog, c.field, c.text);
    // The descriptions are not put back afterwards, so the cases that follow, the accepted "COM4x"
    // included, also run without them.
    if (c.field == 1000 && c.message == nullptr) fakes.cubes.units.clear();  // 20 rows: no descriptions
    // Called directly instead of through a button, which limits the case to checking and storing
    // and gives the outcome as a return value.
    const bool stored = dialog->ValidateAndStoreWall(CZEMBWallConfigDlg::CABLING::kByHand);
    EXPECT_EQ(stored, c.message == nullptr) << c.text;
    if (!c.message && c.field == 1002) {
      // The trailing "x" is dropped: the unit identifier is built from the recognised port, not
      // from the typed text.
      EXPECT_NE(fakes.store.Find("ZEMB.COM4_00x00"), nullptr);  // port 4
    }
    if (c.message) {
      EXPECT_EQ(fakes.notifier.messages, std::vector<std::string>{c.message}) << c.text;
      EXPECT_TRUE(fakes.store.order.empty()) << c.text;
      // No focus at all is accepted too, since a test run may have no active window; if a widget
      // does have the focus, it must belong to this dialog.
      EXPECT_EQ(QApplication::focusWidget() == nullptr || dialog->isAncestorOf(QApplication::focusWidget()), true);
    }
  }
  auto dialog = Open(nullptr, {}, "en");
  Set(*dialog, 1002, "COM3");
  EXPECT_FALSE(dialog->ValidateAndStoreWall(CZEMBWallConfigDlg::CABLING::kByHand));
  EXPECT_EQ(fakes.notifier.messages.back(), "Name can't be empty!");
}

// The failures list is used up one entry per store call, in order: {false, true} lets the units
// through and fails the wall, the second call. Once the list is used up, calls succeed again,
// which is why the same dialog can save on the next click.
TEST_F(WallConfigTest, TheWallAndItsUnitsAreStoredAllOrNothing) {
  // A new wall whose store fails: the units stored for it go again.
  fakes.store.failures = {false, true};
  auto dialog = Open(nullptr, {}, "en");
  Find<QLineEdit>(*dialog, 32793)->setText("w");
  Set(*dialog, 1002, "COM3");
  Find<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(fakes.notifier.messages, std::vector<std::string>{"Save wall configuration failed!"});
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_TRUE(UnitOids().empty());
  EXPECT_TRUE(fakes.store.OidsOfType(restype::kWall).empty());
  // Repeated: each unit once.
  Find<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(dialog->result(), 1);
  // The dialog makes its unit list anew on each attempt; appending to the one from the failed
  // attempt would give 24.
  EXPECT_EQ(dialog->Units().size(), 12u);
  EXPECT_EQ(UnitOids().size(), 12u);

  // A stored wall whose change fails keeps its units as they were, the ones to delete included.
  auto wall = fakes.store.Get<WALL_RESOURCE>(dialog->Wall()->oid);
  auto change = Open(wall, {}, "en");
  Find<QComboBox>(*change, 32795)->setCurrentIndex(1);  // T-702
  Set(*change, 1001, "2");
  // The changed units are stored first and only then does the wall fail, so the model and column
  // checks below prove that the units were put back, not merely left alone. The units of the two
  // lost columns must still be there as well.
  fakes.store.failures = {false, true};
  fakes.notifier.answer = true;
  Find<QPushButton>(*change, 1)->click();
  EXPECT_EQ(change->result(), 0);
  EXPECT_EQ(UnitOids().size(), 12u);
  EXPECT_EQ(fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00")->model, "T-707");
  EXPECT_EQ(fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00")->column, 4);
  EXPECT_EQ(fakes.store.Get<WALL_RESOURCE>(wall->oid)->column, 4);
  // A failing unit store stores nothing at all.
  fakes.store.failures = {true};
  // Here the first call, the one for the units, fails, and the message differs from that of a
  // failed wall store.
  Find<QPushButton>(*change, 1)->click();
  EXPECT_EQ(fakes.notifier.messages.back(), "Wall configuration is wrong!");
  EXPECT_EQ(fakes.store.Get<WALL_RESOURCE>(wall->oid)->column, 4);
}

TEST_F(WallConfigTest, TheManualConfigurationIsOfferedWithShiftOrCtrl) {
  auto dialog = Open(nullptr, Qt::ShiftModifier);
  auto* manual = Find<QPushButton>(*dialog, 1009);
  EXPECT_TRUE(manual->isVisible());
  EXPECT_EQ(manual->text(), "手动配置并保存");
  Find<QLineEdit>(*dialog, 32793)->setText("w");
  Set(*dialog, 1002, "COM3");
  Set(*dialog, 1000, "1");
  Set(*dialog, 1001, "2");
  // The signal must be in the store before the channel dialog opens, because the input set below
  // refers to it by its identifier.
  fakes.store.Put(MakeSignal("S", "Camera"));
  // Plays the user inside the nested dialog: it edits a unit, confirms and hands the result back
  // to the wall dialog, without a modal loop that would block the test.
  dialog->SetDialogRunner([&](QDialog& nested) {
    auto& channels = static_cast<CZEMBChannelDlg&>(nested);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(channels.ReadOnly());
    // The wall already has its identifier at this point, because it is stored before the channels
    // are edited.
    EXPECT_EQ(channels.View()->WallOid(), dialog->Wall()->oid);
    // Changes the record held by the view, not the one in the store; the click on the confirm
    // button below is what carries the connection into the store.
    auto unit = RecordCast<CUBE_RESOURCE>(channels.View()->Devices().front());
    unit->inport.at(0).headwater = {{"S", restype::kSignal, 0}};  // described by the view from the library
    nested.findChild<QPushButton*>("idc1")->click();
    return nested.result();
  });
  manual->click();
  EXPECT_EQ(dialog->result(), 1);
  EXPECT_EQ(fakes.store.Get<CUBE_RESOURCE>("ZEMB.COM3_00x00")->inport.at(0).headwater,
            (std::vector<SPATH_HEADWATER>{{"S", restype::kSignal, 0}}));
  // The dialog is a temporary that lives until the end of this statement, so the found button is
  // still valid when isVisible() is called.
  EXPECT_TRUE(Open(nullptr, Qt::ControlModifier)->findChild<QPushButton*>("idc1009")->isVisible());
}

TEST(WallUnitsTest, IdentifiersNamesAndPorts) {
  EXPECT_EQ(WallUnitOid("COM3", 0, 1), "ZEMB.COM3_00x01");
  EXPECT_EQ(WallUnitName(0, 1), "01 x 02");
  // Reads the port back out of a unit identifier: several digits are taken whole, case and leading
  // zeros do not matter, and an identifier without a port gives 0.
  EXPECT_EQ(WallUnitPortNumber("ZEMB.COM12_03x04"), 12);
  EXPECT_EQ(WallUnitPortNumber("zemb.com03_00x00"), 3);
  EXPECT_EQ(WallUnitPortNumber("ZEMB_UNIT.u1"), 0);
}

// What the default configuration replaces on a 2 x 3 wall: its own units, and the stored units that leave it
// from a cell it keeps (made anew, the cabling by hand loses them too); not those of the cells it lost.
TEST(WallUnitsTest, TheDefaultReplacesTheWallsUnitsAndThoseThatLeaveACellItKeeps) {
  // The arguments are row then column, but the index is stored column first, so unit("new 1 2", 1,
  // 2) gets {2, 1}.
  const auto unit = [](const std::string& oid, int row, int column) {
    auto record = std::make_shared<CUBE_RESOURCE>();
    record->oid = oid;
    record->index = GRID_POINT{column, row};
    return record;
  };
  WALL_RESOURCE wall;
  wall.row = 2;
  wall.column = 3;
  WALL_UNIT_PLAN plan;
  plan.units = {unit("new 0 0", 0, 0), unit("new 1 2", 1, 2)};
  // With 2 rows and 3 columns the kept cells are rows 0 to 1 and columns 0 to 2. "old 2 0" falls
  // outside by its row and "old 0 3" by its column, so each bound is tested on its own.
  plan.leftovers = {unit("old 0 0", 0, 0), unit("old 1 2", 1, 2), unit("old 2 0", 2, 0), unit("old 0 3", 0, 3)};
  const auto oids = [](const LORQ_RESOURCE_LIST& records) {
    std::vector<std::string> listed;
    for (const auto& record : records) listed.push_back(record->oid);
    return listed;
  };
  // The order is part of the expectation: the units of the plan first, then the leftovers in kept
  // cells.
  EXPECT_EQ(oids(UnitsTheDefaultReplaces(plan, wall)),
            (std::vector<std::string>{"new 0 0", "new 1 2", "old 0 0", "old 1 2"}));
  // Only the leftovers count here, since they are the ones whose cabling is lost when a cell gets
  // a new unit.
  EXPECT_EQ(oids(UnitsMadeAnew(plan, wall)), (std::vector<std::string>{"old 0 0", "old 1 2"}));
}

}  // namespace
}  // namespace gui_test
