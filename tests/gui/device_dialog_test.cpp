// The device dialog: matrix records, their channel counts and their control strings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "channel_fixtures.h"
#include "core/channel_counts.h"
#include "gui/device_channel_view.h"
#include "gui/dialogs/channel_dialog.h"
#include "gui/dialogs/device_dialog.h"

namespace gui_test {
namespace {

// Controls are found by number. 32793 is the name, 32794 the format, 32795 the model, 1000 and
// 1001 are the input and output counts. 1004 chooses the serial link with port 1002 and setting
// 1003, and 1005 the network link with protocol 1006, address 1007 and port 1008. Button 1 saves
// and 1009 opens the channel dialog.
class DeviceDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // COM10 stands first on purpose: the dialog keeps this order, and its first port is the one a
    // new matrix starts with.
    fakes.ports.ports = {"COM10", "COM1", "COM2"};
  }
  std::unique_ptr<CZEMBDeviceBaseDlg> Open(const LORQ_RESOURCE_PTR& record, const std::string& language = "chs") {
    // Without a record the dialog makes a new matrix and adds it to this group. With one it reads
    // the stored matrix of the same id.
    auto dialog = std::make_unique<CZEMBDeviceBaseDlg>(restype::kMatrix, record, group, fakes.Services(language),
                                                       nullptr);
    dialog->show();
    return dialog;
  }
  template <typename T>
  T* Find(QDialog& dialog, int id) {
    // Gives nullptr if there is no control with this number and type.
    return dialog.findChild<T*>(QStringLiteral("idc%1").arg(id));
  }
  QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  // Puts a complete matrix under a fixed id into the store, replacing an earlier one, so a test
  // can call it repeatedly. There are 4 outputs in each case, and the number of inputs is up to
  // the caller.
  std::shared_ptr<MATRIX_RESOURCE> StoredMatrix(const std::string& ctrlstring, std::uint32_t inputs = 16) {
    auto matrix = MakeMatrix("ZEMB_MATRIX.m1", "Matrix 1", sigtype::kHdmi);
    matrix->model = "mx-b";
    matrix->ctrlstring = ctrlstring;
    matrix->inportcount = static_cast<std::int32_t>(inputs);
    matrix->outportcount = 4;
    SetInputChannelCount(matrix->inport, inputs, sigtype::kHdmi);
    SetOutputChannelCount(matrix->outport, 4, sigtype::kHdmi);
    // Input i is connected to signal "s" + i, so a connection that is lost or moved to another
    // input shows up after a resize.
    for (std::uint32_t i = 0; i < inputs; ++i) matrix->inport[i].headwater = {{"ZEMB_SIGNAL.s" + std::to_string(i), 3, -1}};
    // Put does not appear in store.calls. The tests that count calls therefore see what the dialog
    // itself has stored.
    fakes.store.Put(matrix);
    return matrix;
  }

  CHANNEL_FAKES fakes;
  LORQ_RESOURCE_PTR group = std::make_shared<LORQ_RESOURCE>("ZEMB_GROUP.g", restype::kGroup, "g");
};

TEST_F(DeviceDialogTest, NewMatrixStartsWithDefaultsAndStoresItsSerialLink) {
  auto dialog = Open(nullptr);
  EXPECT_TRUE(dialog->IsNew());
  EXPECT_EQ(dialog->windowTitle(), "编辑矩阵");
  EXPECT_EQ(Items(Find<QComboBox>(*dialog, 32794)), QStringList({"VIDEO", "DRGB", "HDMI", "ARGB"}));
  EXPECT_EQ(Find<QComboBox>(*dialog, 32794)->currentText(), "VIDEO");
  EXPECT_EQ(Find<QComboBox>(*dialog, 32795)->currentText(), "MX-A");
  EXPECT_EQ(Find<QLineEdit>(*dialog, 1000)->text(), "32");
  EXPECT_EQ(Find<QLineEdit>(*dialog, 1001)->text(), "32");
  EXPECT_EQ(Items(Find<QComboBox>(*dialog, 1002)), QStringList({"COM10", "COM1", "COM2"}));
  EXPECT_EQ(Items(Find<QComboBox>(*dialog, 1003)),
            QStringList({"9600,N,8,1", "115200,N,8,1", "57600,N,8,1", "19200,N,8,1"}));
  EXPECT_EQ(Items(Find<QComboBox>(*dialog, 1006)), QStringList({"TCP", "UDP"}));
  EXPECT_TRUE(Find<QRadioButton>(*dialog, 1004)->isChecked());
  // The fields of the link that is not chosen are disabled.
  EXPECT_FALSE(Find<QLineEdit>(*dialog, 1007)->isEnabled());
  EXPECT_TRUE(Find<QComboBox>(*dialog, 1002)->isEnabled());
  EXPECT_TRUE(RecordCast<MATRIX_RESOURCE>(dialog->Record())->inport.empty());  // made by the save
  SavePicture(*dialog, "device_dialog_new");

  // The save refuses an empty name, so one is entered first.
  Find<QLineEdit>(*dialog, 32793)->setText("矩阵一");
  Find<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(dialog->result(), 1);
  ASSERT_EQ(fakes.store.calls.size(), 1u);
  EXPECT_EQ(fakes.store.calls[0].op, "add");
  EXPECT_EQ(fakes.store.calls[0].group, "ZEMB_GROUP.g");
  const auto stored = fakes.store.Get<MATRIX_RESOURCE>(dialog->Record()->oid);
  ASSERT_TRUE(stored);
  // The port is saved as its number alone: COM10 becomes COM=10. Both values are the first entries
  // of their lists.
  EXPECT_EQ(stored->ctrlstring, "Kelto://127.0.0.1/COM=10&SETTING=9600,N,8,1");
  EXPECT_EQ(stored->model, "MX-A");
  EXPECT_EQ(stored->output, sigtype::kVideo);
  EXPECT_EQ(stored->inport.size(), 32u);
  EXPECT_EQ(stored->outport.size(), 32u);
  // Channels are numbered from 1, so the last of 32 is number 32.
  EXPECT_EQ(stored->outport.back().logicno, 32);
}

// A stored port or setting that the lists do not offer, such as COM12 or 38400, has to be shown
// and saved unchanged. Fields of the other kind of link show their defaults: COM10 and 9600,N,8,1
// for a network link, TCP for a serial one. The protocol is picked from a list in capitals, so
// "udp" is saved as "UDP".
TEST_F(DeviceDialogTest, StoredControlStringsShowAndSaveAsTheyWere) {
  struct CASE {
    const char* stored;
    bool network;
    const char* port;
    const char* setting;
    const char* protocol;
    const char* saved;
  } cases[] = {
      {"Kelto://127.0.0.1/COM=12&SETTING=38400,N,8,1", false, "COM12", "38400,N,8,1", "TCP",
       "Kelto://127.0.0.1/COM=12&SETTING=38400,N,8,1"},
      {"Kelto://127.0.0.1/COM=1&SETTING=115200,N,8,1", false, "COM1", "115200,N,8,1", "TCP",
       "Kelto://127.0.0.1/COM=1&SETTING=115200,N,8,1"},
      {"UDP://10.1.1.5:5000", true, "COM10", "9600,N,8,1", "UDP", "UDP://10.1.1.5:5000"},
      {"udp://10.1.1.5:5000", true, "COM10", "9600,N,8,1", "UDP", "UDP://10.1.1.5:5000"},
  };
  for (const CASE& c : cases) {
    StoredMatrix(c.stored);
    // This record shares the id of the stored matrix but not its name. The dialog should show the
    // stored values and not the ones passed in.
    auto dialog = Open(MakeMatrix("ZEMB_MATRIX.m1", "stale"));
    EXPECT_FALSE(dialog->IsNew());
    EXPECT_EQ(Find<QLineEdit>(*dialog, 32793)->text(), "Matrix 1") << c.stored;  // read again from the store
    EXPECT_EQ(Find<QComboBox>(*dialog, 32795)->currentText(), "mx-b");
    EXPECT_EQ(Find<QComboBox>(*dialog, 32794)->currentText(), "HDMI");
    EXPECT_EQ(Find<QRadioButton>(*dialog, 1005)->isChecked(), c.network) << c.stored;
    EXPECT_EQ(Find<QComboBox>(*dialog, 1002)->currentText(), c.port) << c.stored;
    EXPECT_EQ(Find<QComboBox>(*dialog, 1003)->currentText(), c.setting) << c.stored;
    EXPECT_EQ(Find<QComboBox>(*dialog, 1006)->currentText(), c.protocol) << c.stored;
    EXPECT_EQ(Find<QLineEdit>(*dialog, 1007)->isEnabled(), c.network);
    if (c.network) {
      EXPECT_EQ(Find<QLineEdit>(*dialog, 1007)->text(), "10.1.1.5");
      EXPECT_EQ(Find<QLineEdit>(*dialog, 1008)->text(), "5000");
    }
    ASSERT_TRUE(dialog->SaveDevice(true)) << c.stored;
    // A matrix that was already stored is modified, not added a second time.
    EXPECT_EQ(fakes.store.calls.back().op, "modify");
    EXPECT_EQ(fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1")->ctrlstring, c.saved);
  }
}

// The serial and network buttons sit in frames of their own and still make one choice: a click on one clears
// the other, and a click on the checked one keeps it checked.
TEST_F(DeviceDialogTest, SerialAndNetworkControlAreOneChoiceMadeWithTheMouse) {
  StoredMatrix("UDP://10.1.1.5:5000");
  auto dialog = Open(MakeMatrix("ZEMB_MATRIX.m1", "stale"));
  QRadioButton* serial = Find<QRadioButton>(*dialog, 1004);
  QRadioButton* network = Find<QRadioButton>(*dialog, 1005);
  ASSERT_TRUE(serial && network);
  // Reads both buttons anew at each call, so a state with both or neither checked fails the
  // comparison too.
  const auto checked = [&] { return std::make_pair(serial->isChecked(), network->isChecked()); };
  EXPECT_EQ(checked(), std::make_pair(false, true)) << "a stored network link shows one choice";
  SavePicture(*dialog, "device_dialog_network");

  // Both buttons are also clicked while already checked, since a second click must not clear the
  // choice. The list ends on the serial button, which decides what is saved below.
  struct CLICK {
    QRadioButton* button;
    bool serialAfter;
  } clicks[] = {{network, false}, {serial, true}, {serial, true}, {network, false}, {serial, true}};
  for (const CLICK& click : clicks) {
    // On the button's indicator and text: the rest of its row takes no click.
    QStyleOptionButton option;
    option.initFrom(click.button);
    option.text = click.button->text();
    // The style knows which part of the button reacts to clicks. The centre of the whole widget
    // could miss it, as the button may be wider than its text.
    const QRect hit = click.button->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, click.button);
    QTest::mouseClick(click.button, Qt::LeftButton, {}, hit.center());
    EXPECT_EQ(checked(), std::make_pair(click.serialAfter, !click.serialAfter)) << click.button->text().toStdString();
    EXPECT_EQ(Find<QComboBox>(*dialog, 1002)->isEnabled(), click.serialAfter);
    EXPECT_EQ(Find<QLineEdit>(*dialog, 1007)->isEnabled(), !click.serialAfter);
  }
  ASSERT_TRUE(dialog->SaveDevice(true));
  // The stored link had no serial part, so the new one is made from the defaults.
  EXPECT_EQ(fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1")->ctrlstring, "Kelto://127.0.0.1/COM=10&SETTING=9600,N,8,1");
}

TEST_F(DeviceDialogTest, EachWrongFieldIsRefusedWithItsMessageAndFocus) {
  StoredMatrix("Kelto://127.0.0.1/COM=1&SETTING=9600,N,8,1");
  struct CASE {
    // Spoils one field of a matrix that is otherwise valid, so the message and the focus can be
    // traced to that field.
    std::function<void(CZEMBDeviceBaseDlg&)> change;
    const char* message;
    int focus;
  };
  auto text = [this](int id, const char* value) {
    // The id and the value are captured by copy, because the returned function runs after the
    // helper has ended.
    return [this, id, value](CZEMBDeviceBaseDlg& d) { Find<QLineEdit>(d, id)->setText(QString::fromUtf8(value)); };
  };
  auto edit = [this](int id, const char* value) {
    // The serial port and the setting accept typed text, so wrong text can get in there. For the
    // format and the model, the cases clear the selection instead.
    return [this, id, value](CZEMBDeviceBaseDlg& d) { Find<QComboBox>(d, id)->setEditText(value); };
  };
  auto network = [this](const char* ip, const char* port) {
    return [this, ip, port](CZEMBDeviceBaseDlg& d) {
      // The stored link is serial, so the network link is chosen first. The address and the port
      // belong to the saved link only then.
      Find<QRadioButton>(d, 1005)->click();
      Find<QLineEdit>(d, 1007)->setText(ip);
      Find<QLineEdit>(d, 1008)->setText(port);
    };
  };
  const CASE cases[] = {
      {text(32793, ""), "Name can't be empty!", 32793},
      {[this](CZEMBDeviceBaseDlg& d) { Find<QComboBox>(d, 32794)->setCurrentIndex(-1); },
       "Please select matrix format!", 32794},
      {[this](CZEMBDeviceBaseDlg& d) { Find<QComboBox>(d, 32795)->setCurrentIndex(-1); },
       "Please select matrix model!", 32795},
      {text(1000, "0"), "Input channel number is not correct!", 1000},
      {text(1000, ""), "Input channel number is not correct!", 1000},
      {text(1000, "4000000000"), "Input channel number is not correct!", 1000},
      {text(1001, "0"), "Output channel number is not correct!", 1001},
      {network("", "80"), "Please input IP address!", 1007},
      {network("0.0.0.0", "80"), "Please input IP address!", 1007},
      {network("1.2.3.4", "0"), "Please input Port!", 1008},
      {network("1.2.3.4", "70000"), "Please input Port!", 1008},
      {edit(1002, "com3"), "Can't recognize serial port，Format：COM[n],such as \"COM1\"", 1002},
      {edit(1003, "9600,Q,8,1"), "Can't recognize comm.setting，format such as：9600,N,8,1", 1003},
  };
  for (const CASE& c : cases) {
    // Emptied for each case, so that the comparison below expects exactly one message.
    fakes.notifier.messages.clear();
    auto dialog = Open(MakeMatrix("ZEMB_MATRIX.m1", ""), "en");
    dialog->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active. Without
    // this wait the focus check could find nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), gui_test::kActivationBoundMs));
    c.change(*dialog);
    Find<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(fakes.notifier.messages, std::vector<std::string>{c.message}) << c.message;
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(*dialog, c.focus)) << c.message;
    EXPECT_EQ(dialog->result(), 0) << c.message;  // still open
  }
  // None of the refused saves may have reached the store.
  EXPECT_EQ(fakes.store.calls.size(), 0u);
  auto dialog = Open(MakeMatrix("ZEMB_MATRIX.m1", ""));
  // A port that is not in the list may be typed as long as it has the right form.
  Find<QComboBox>(*dialog, 1002)->setEditText("COM3");
  ASSERT_TRUE(dialog->SaveDevice(true));
  EXPECT_EQ(fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1")->ctrlstring,
            "Kelto://127.0.0.1/COM=3&SETTING=9600,N,8,1");
}

TEST_F(DeviceDialogTest, CountsResizeTheChannelsAndAFailedStoreLosesNothing) {
  StoredMatrix("TCP://10.0.0.2:4001", 16);
  auto dialog = Open(MakeMatrix("ZEMB_MATRIX.m1", ""));
  Find<QLineEdit>(*dialog, 1000)->setText("8");
  // Makes the next store call fail and lets the one after it through, so the same dialog can be
  // saved again.
  fakes.store.failures = {true};
  EXPECT_FALSE(dialog->SaveDevice(true));
  EXPECT_EQ(fakes.notifier.messages, std::vector<std::string>{"矩阵编辑出错！"});
  // The working record has to stay as it was. If it had been cut to 8 inputs before the store
  // answered, the other connections would be gone after a failure.
  const auto working = RecordCast<MATRIX_RESOURCE>(dialog->Record());
  EXPECT_EQ(working->inport.size(), 16u);  // the shrink waits for a store that succeeds
  EXPECT_EQ(working->inportcount, 16);
  EXPECT_EQ(fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1")->inport.size(), 16u);

  // The field still says 8, so the second attempt makes the change without further input.
  ASSERT_TRUE(dialog->SaveDevice(true));
  auto stored = fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1");
  ASSERT_EQ(stored->inport.size(), 8u);
  EXPECT_EQ(stored->inportcount, 8);
  // Inputs are removed from the end: index 7 still has the signal it was given at the start.
  EXPECT_EQ(stored->inport[7].headwater[0].oid, "ZEMB_SIGNAL.s7");  // the first eight keep their connections

  auto again = Open(MakeMatrix("ZEMB_MATRIX.m1", ""));
  Find<QLineEdit>(*again, 1000)->setText("10");
  ASSERT_TRUE(again->SaveDevice(true));
  stored = fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1");
  ASSERT_EQ(stored->inport.size(), 10u);
  // Growing from 8 to 10 adds channels at the end and continues the numbering with 9 and 10.
  EXPECT_EQ(stored->inport[8].logicno, 9);
  EXPECT_EQ(stored->inport[9].logicno, 10);
}

TEST_F(DeviceDialogTest, MixedMatricesShowTheFormatOfTheirFirstTypedInput) {
  auto matrix = StoredMatrix("TCP://10.0.0.2:4001", 2);
  // With this output value the format shown comes from the inputs. The first one supports only 0
  // and is passed over. The second lists 5 and 7, and its first entry, 5, gives ARGB.
  matrix->output = 255;
  matrix->inport[0].support = {0};
  matrix->inport[1].support = {5, 7};
  // Put once more after the changes, because the dialog reads the matrix from the store.
  fakes.store.Put(matrix);
  auto dialog = Open(matrix);
  EXPECT_EQ(Find<QComboBox>(*dialog, 32794)->currentText(), "ARGB");
}

// An edit passes through three stages: the channel dialog's own copy, the record of the device
// dialog and the store. Saving moves it one stage further, and cancelling the channel dialog drops
// it at the first.
TEST_F(DeviceDialogTest, ChannelEditsStayInTheDialogUntilSavedAndCancelKeepsNothing) {
  StoredMatrix("TCP://10.0.0.2:4001", 4);
  auto dialog = Open(MakeMatrix("ZEMB_MATRIX.m1", ""));
  bool cancel = true;
  // The runner stands in for showing the nested dialog and waiting for the user. It gets the
  // finished dialog, presses a button and returns the result, which tells the device dialog
  // whether to take over the channels. The flag is captured by reference, so the second run can
  // take the other branch.
  dialog->SetDialogRunner([&](QDialog& nested) {
    // The cast relies on button 1009 opening a channel dialog and nothing else.
    auto& channels = static_cast<CZEMBChannelDlg&>(nested);
    EXPECT_FALSE(channels.ReadOnly());
    EXPECT_FALSE(nested.findChild<QWidget*>("idc1032")->isEnabled());
    EXPECT_EQ(channels.View()->Tabs()->count(), 2);
    // This is the nested dialog's copy of the matrix, so the number 77 is not yet visible in the
    // device dialog.
    auto edited = RecordCast<MATRIX_RESOURCE>(channels.View()->Devices().front());
    edited->inport[0].logicno = 77;
    if (cancel) {
      nested.findChild<QPushButton*>("idc2")->click();
    } else {
      SavePicture(nested, "channel_dialog_matrix");
      nested.findChild<QPushButton*>("idc1")->click();
    }
    return nested.result();
  });
  Find<QPushButton>(*dialog, 1009)->click();
  // Cancelled, so the record keeps its first number, 1.
  EXPECT_EQ(RecordCast<MATRIX_RESOURCE>(dialog->Record())->inport[0].logicno, 1);
  cancel = false;
  Find<QPushButton>(*dialog, 1009)->click();
  EXPECT_EQ(RecordCast<MATRIX_RESOURCE>(dialog->Record())->inport[0].logicno, 77);
  EXPECT_EQ(fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1")->inport[0].logicno, 1);  // nothing stored yet
  // The save of the device dialog is what carries the channel edit into the store.
  Find<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(fakes.store.Get<MATRIX_RESOURCE>("ZEMB_MATRIX.m1")->inport[0].logicno, 77);
}

}  // namespace
}  // namespace gui_test
