/*
 * Drives the group and signal dialogs through their named controls and Save(), against a fake
 * resource store and a fake notifier, without running them modally. A test opens a dialog on a
 * record, or on none for a new signal, fills in fields, saves, and then compares the calls that
 * reached the store, the messages shown and the dialog's result. The store is told which OIDs or
 * names to refuse, so a save can fail first and be tried again on the same dialog. The dialogs of
 * one test share the fixture's fakes, so a record put in the store beforehand decides whether a
 * dialog edits or adds.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/shown_name.h"
#include "gui/dialogs/group_dialog.h"
#include "gui/dialogs/signal_dialog.h"
#include "main_frame_fixture.h"
#include "resource_views_fixture.h"

namespace {

using namespace gui_test;

// Holds the fakes that stand behind the dialogs and finds controls by object name, so the tests
// depend on those names and not on the layout. GoogleTest builds a new fixture for each test, so
// records, recorded calls and messages start empty.
class ResourceDialogs : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  VIEW_SERVICES Services(const std::string& language = "chs") {
    return MakeViewServices(walls, resources, units, notifier, images, language);
  }
  // Finds a child by both type and object name. A name that is missing or belongs to another type
  // of control records a failure that prints the name, but the null pointer is still returned.
  template <typename T>
  static T* Control(QDialog& dialog, const char* name) {
    T* control = dialog.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // setText() also works on disabled and read-only fields and emits textChanged but not
  // textEdited, so a dialog that listens for edits sees this as a change made by the program.
  static void Type(QDialog& dialog, const char* name, const char* text) {
    Control<QLineEdit>(dialog, name)->setText(QString::fromUtf8(text));
  }
  static std::string Text(QDialog& dialog, const char* name) {
    return Control<QLineEdit>(dialog, name)->text().toStdString();
  }

  // Members are built in the order they are declared, so this one has to stay ahead of images.
  QApplication& application = App();  // before any picture is made
  FakeWalls walls;
  FakeResources resources;
  FakeUnits units;
  FakeNotifier notifier;
  CResourceImageList images;
};

// Goes through an empty name, a refusal by the store and a successful retry. The root group given
// as parent has an empty name, so the text expected in the group field can come only from the
// type's caption.
TEST_F(ResourceDialogs, GroupDialogAddsANewGroupWithItsMemberTypeUnderTheParent) {
  const auto root = MakeGroup("ZEMB_SIGNAL.ROOT.ID", "", restype::kSignal);
  for (const std::string language : {"chs", "en"}) {
    notifier.messages.clear();
    CZEMBGroupDlg dialog(Services(language), root, restype::kSignal);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "编辑资源组");
    EXPECT_EQ(Text(dialog, "idc32790"), language == "chs" ? "信号源" : "Signal");
    EXPECT_TRUE(Control<QLineEdit>(dialog, "idc32790")->isReadOnly());
    EXPECT_TRUE(Control<QPushButton>(dialog, "idc32792")->isHidden());
    EXPECT_TRUE(Control<QPushButton>(dialog, "idok")->isDefault());
    // The name field is still empty here, so the save has to stop at the check and send nothing;
    // the count of add calls further down relies on that.
    dialog.Save();
    EXPECT_EQ(notifier.messages, std::vector<std::string>{"名称不能为空！"}) << "in every language";
    // result() is Rejected from the start, so this shows that Save() has not accepted the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  CZEMBGroupDlg dialog(Services(), root, restype::kSignal);
  const std::string oid = dialog.Group()->oid;
  EXPECT_EQ(oid.rfind("ZEMB_GROUP.", 0), 0u);
  // 11 characters for "ZEMB_GROUP." and 36 for a UUID written with its hyphens.
  EXPECT_EQ(oid.size(), 11u + 36u);
  Type(dialog, "idc32793", "  ");
  // The OID is fixed when the dialog opens, which lets the test name it as failing before anything
  // has been saved.
  resources.failingOids = {oid};
  dialog.Save();
  EXPECT_EQ(notifier.messages.back(), "资源组编辑出错！");
  EXPECT_EQ(Text(dialog, "idc32793"), "  ") << "the dialog keeps what was typed";
  resources.failingOids.clear();
  dialog.Save();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The two dialogs in the loop never got as far as the store, so call 0 is the refused attempt
  // and call 1 the retry.
  ASSERT_EQ(resources.addCalls.size(), 2u);
  const auto* stored = RecordCast<GROUP_RESOURCE>(resources.addCalls[1].at(0).get());
  EXPECT_EQ(stored->oid, oid) << "the same OID on every attempt";
  EXPECT_EQ(stored->name, "  ") << "blanks are a name";
  EXPECT_EQ(stored->leaf, restype::kSignal);
  EXPECT_EQ(resources.groupOf[oid], "ZEMB_SIGNAL.ROOT.ID");
  EXPECT_EQ(dialog.Added().size(), 1u);
}

// The dialog must work on a record of its own: the group passed in is the one the views show, and
// it has to keep its old name until the modify message arrives.
TEST_F(ResourceDialogs, GroupDialogRenamesAGroupWithoutTouchingTheViewsCopy) {
  const auto parent = MakeGroup("ZEMB_GROUP.p", "楼层", restype::kScene);
  const auto group = MakeGroup("ZEMB_GROUP.g", "大厅", restype::kScene);
  // The dialog counts as an edit because the store knows this OID; compare the deleted signal at
  // the end of EditingASignalOfAnotherTypeKeepsItsType.
  resources.Add(group, "ZEMB_GROUP.p");
  CZEMBGroupDlg dialog(Services(), group, parent, restype::kScene);
  EXPECT_FALSE(dialog.IsNew());
  EXPECT_EQ(Text(dialog, "idc32793"), "大厅");
  EXPECT_EQ(Text(dialog, "idc32790"), "楼层");
  Type(dialog, "idc32793", "会议室");
  dialog.Save();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(resources.modifyCalls.size(), 1u);
  EXPECT_EQ(resources.modifyCalls[0]->name, "会议室");
  EXPECT_EQ(RecordCast<GROUP_RESOURCE>(resources.modifyCalls[0].get())->leaf, restype::kScene);
  EXPECT_EQ(group->name, "大厅") << "the shown record changes with the message only";
  // A parent with a root OID is shown by the caption of its type in the interface language, so the
  // name "x" must not appear.
  CZEMBGroupDlg top(Services("en"), group, MakeGroup("ZEMB_SCENE.ROOT.ID", "x", restype::kScene), restype::kScene);
  EXPECT_EQ(Text(top, "idc32790"), "Scene");
}

// Adds a reader for the names sent in one add request, since a batch puts several signals into a
// single call.
class SignalDialog : public ResourceDialogs {
 protected:
  // Names come in the order of the request. A call number that was never made throws from at(),
  // which fails the test instead of reading past the end.
  std::vector<std::string> AddedNames(std::size_t call) const {
    std::vector<std::string> names;
    for (const auto& record : resources.addCalls.at(call)) names.push_back(record->name);
    return names;
  }
};

// Covers the state in which the dialog opens: with neither signal nor group it is a new signal
// under the root, and with a stored signal it shows that signal's values and keeps the batch
// option disabled.
TEST_F(SignalDialog, OpensOnTheGroupWithTheFourTypesAndBatchOnlyForNewSignals) {
  CZEMBSignalDlg fresh(Services("en"), nullptr, nullptr);
  EXPECT_EQ(fresh.windowTitle().toStdString(), "编辑信号源");
  EXPECT_EQ(Text(fresh, "idc32790"), "Signal");
  auto* types = Control<QComboBox>(fresh, "idc32794");
  ASSERT_EQ(types->count(), 4);
  // The number beside each caption is the signal type kept as the item's data, so both the order
  // of the entries and the values behind them are fixed here.
  const std::vector<std::pair<std::string, int>> expected{{"VIDEO", 1}, {"DRGB", 6}, {"HDMI", 7}, {"ARGB", 5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(types->itemText(i).toStdString(), expected[i].first);
    EXPECT_EQ(types->itemData(i).toInt(), expected[i].second);
  }
  EXPECT_EQ(types->currentIndex(), 0);
  EXPECT_TRUE(Control<QCheckBox>(fresh, "idc32796")->isEnabled());
  // The fields for the first and last number follow the check box: disabled while it is clear,
  // enabled once it is set.
  EXPECT_FALSE(Control<QLineEdit>(fresh, "idc32797")->isEnabled());
  Control<QCheckBox>(fresh, "idc32796")->setChecked(true);
  EXPECT_TRUE(Control<QLineEdit>(fresh, "idc32797")->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(fresh, "idc32798")->isEnabled());

  auto stored = MakeSignal("ZEMB_SIGNAL.s", "Cam", sigtype::kHdmi);
  resources.Add(stored, "ZEMB_GROUP.g");
  CZEMBSignalDlg edit(Services(), stored, MakeGroup("ZEMB_GROUP.g", "大厅", restype::kSignal));
  EXPECT_FALSE(edit.IsNew());
  EXPECT_EQ(Text(edit, "idc32793"), "Cam");
  EXPECT_EQ(Text(edit, "idc32790"), "大厅");
  EXPECT_EQ(Control<QComboBox>(edit, "idc32794")->currentText().toStdString(), "HDMI");
  EXPECT_FALSE(Control<QCheckBox>(edit, "idc32796")->isEnabled());
}

// Three saves on one dialog: the first has no name, the second is refused by the store, the third
// succeeds. Unlike the group dialog's message for an empty name, these messages follow the
// language.
TEST_F(SignalDialog, RefusesAnEmptyNameAndSaysWhenTheStoreFailsInBothLanguages) {
  for (const std::string language : {"chs", "en"}) {
    notifier.messages.clear();
    CZEMBSignalDlg dialog(Services(language), nullptr, nullptr);
    dialog.Save();
    Type(dialog, "idc32793", "PC");
    resources.failingNames = {"PC"};
    dialog.Save();
    const std::vector<std::string> chinese{"名称不能为空！", "信号源编辑出错！"};
    const std::vector<std::string> english{"Name can't be empty!", "Save signal failed!"};
    // Comparing the whole list also proves that each failed save gave exactly one message.
    EXPECT_EQ(notifier.messages, language == "chs" ? chinese : english);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    resources.failingNames.clear();
    dialog.Save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
}

// First goes through the ranges that must be refused before any request is made, then sends one
// good batch and looks at the records in it.
TEST_F(SignalDialog, ANumberedBatchAddsItsSignalsInOneCallAndRefusesBadRanges) {
  const auto group = MakeGroup("ZEMB_GROUP.g", "g", restype::kSignal);
  struct Refusal {
    const char *first, *last, *chinese, *english;
  };
  // The limits are chosen closely. 0 to 1000 is 1001 numbers, one too many. 99999999999 does not
  // fit in 32 bits and is treated like a missing number. 0 to 4294967295 is 2^32 numbers, a count
  // that would wrap to 0 in 32 bits and slip under the limit.
  const Refusal refusals[] = {
      {"", "3", "请输入名称序号！", "Please input the numbers of the names!"},
      {"1", "99999999999", "请输入名称序号！", "Please input the numbers of the names!"},
      {"5", "2", "结束序号不能小于起始序号！", "The last number can't be smaller than the first!"},
      {"0", "1000", "一次最多添加1000个信号源！", "At most 1000 signals can be added at once!"},
      {"0", "4294967295", "一次最多添加1000个信号源！", "At most 1000 signals can be added at once!"},
  };
  for (const std::string language : {"chs", "en"}) {
    for (const Refusal& r : refusals) {
      notifier.messages.clear();
      CZEMBSignalDlg dialog(Services(language), nullptr, group);
      Type(dialog, "idc32793", "Cam");
      Control<QCheckBox>(dialog, "idc32796")->setChecked(true);
      Type(dialog, "idc32797", r.first);
      Type(dialog, "idc32798", r.last);
      dialog.Save();
      EXPECT_EQ(notifier.messages, std::vector<std::string>{language == "chs" ? r.chinese : r.english})
          << r.first << ".." << r.last;
      EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
  }
  // None of the ten refused dialogs, five ranges in two languages, may have sent a request.
  EXPECT_TRUE(resources.addCalls.empty());

  CZEMBSignalDlg dialog(Services(), nullptr, group);
  Type(dialog, "idc32793", "Cam");
  Control<QComboBox>(dialog, "idc32794")->setCurrentIndex(2);  // HDMI
  Control<QCheckBox>(dialog, "idc32796")->setChecked(true);
  Type(dialog, "idc32797", "8");
  Type(dialog, "idc32798", "10");
  dialog.Save();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(resources.addCalls.size(), 1u) << "one request";
  // The number is appended without padding and the order is numeric, so 8 to 10 ends with Cam10
  // and does not sort it first.
  EXPECT_EQ(AddedNames(0), (std::vector<std::string>{"Cam8", "Cam9", "Cam10"}));
  // A set drops repeated values, so a size of three at the end means that each signal got an OID
  // of its own.
  std::set<std::string> oids;
  for (const auto& record : resources.addCalls[0]) {
    oids.insert(record->oid);
    EXPECT_EQ(RecordCast<SIGNAL_RESOURCE>(record.get())->output, sigtype::kHdmi);
    EXPECT_EQ(resources.groupOf[record->oid], "ZEMB_GROUP.g");
  }
  EXPECT_EQ(oids.size(), 3u);
  EXPECT_EQ(dialog.Added().size(), 3u);
  EXPECT_EQ(resources.records.count(dialog.Signal()->oid), 0u) << "the template itself is not stored";
}

// The store takes In1 and In3 and refuses In2 and In4. The dialog has to remember which ones went
// in, or the retry would store In1 and In3 twice.
TEST_F(SignalDialog, ARetryAfterAPartialFailureAddsOnlyWhatWasNotStored) {
  CZEMBSignalDlg dialog(Services(), nullptr, nullptr);
  Type(dialog, "idc32793", "In");
  Control<QCheckBox>(dialog, "idc32796")->setChecked(true);
  Type(dialog, "idc32797", "1");
  Type(dialog, "idc32798", "4");
  resources.failingNames = {"In2", "In4"};
  dialog.Save();
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"信号源编辑出错！"});
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  resources.failingNames.clear();
  dialog.Save();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(resources.addCalls.size(), 2u);
  EXPECT_EQ(AddedNames(1), (std::vector<std::string>{"In2", "In4"}));
  std::vector<std::string> added;
  for (const auto& record : dialog.Added()) added.push_back(record->name);
  // Added() grows over both saves: the two stored by the first attempt, then the two stored by the
  // retry.
  EXPECT_EQ(added, (std::vector<std::string>{"In1", "In3", "In2", "In4"}));
  EXPECT_EQ(resources.records.size(), 4u) << "no duplicates";
}

// SDI is not among the four types offered for a new signal, so the dialog must still show it for
// this record, or saving would quietly change the type to one of the four.
TEST_F(SignalDialog, EditingASignalOfAnotherTypeKeepsItsType) {
  auto sdi = MakeSignal("ZEMB_SIGNAL.sdi", "SDI in", sigtype::kSdi);
  sdi->model = "M";
  resources.Add(sdi, "ZEMB_SIGNAL.ROOT.ID");
  CZEMBSignalDlg dialog(Services(), sdi, nullptr);
  auto* types = Control<QComboBox>(dialog, "idc32794");
  EXPECT_EQ(types->currentText().toStdString(), "SDI");
  Type(dialog, "idc32793", "SDI 1");
  dialog.Save();
  ASSERT_EQ(resources.modifyCalls.size(), 1u);
  const auto* saved = RecordCast<SIGNAL_RESOURCE>(resources.modifyCalls[0].get());
  EXPECT_EQ(saved->output, sigtype::kSdi);
  EXPECT_EQ(saved->name, "SDI 1");
  EXPECT_EQ(saved->model, "M") << "fields the dialog does not show keep their values";
  EXPECT_EQ(sdi->name, "SDI in") << "the dialog edits the stored record's fresh copy";

  // A signal deleted meanwhile is added again as a new one.
  CZEMBSignalDlg gone(Services(), MakeSignal("ZEMB_SIGNAL.gone", "Gone"), nullptr);
  // The OID is not in the store, so the dialog treats the signal as new and gives it a fresh OID.
  EXPECT_TRUE(gone.IsNew());
  EXPECT_NE(gone.Signal()->oid, "ZEMB_SIGNAL.gone");
}

// A stored name of megabytes is shown cut (a whole screenful at most) in the name and group fields; a save
// that leaves the name field as it was keeps the stored name whole, one that changes it stores what was typed.
TEST_F(SignalDialog, ALongNameIsShownCutAndSavedWholeUnlessItWasEdited) {
  // One Chinese character and 4,194,304 letters. The leading character takes three bytes in UTF-8,
  // so a cut counted in bytes would not give the expected text.
  const std::string longName = "长" + std::string(4u << 20, 'n');
  // The first character counts as one, so kShownNameChars characters are kept in all and the
  // ellipsis comes on top of them.
  const std::string shown = "长" + std::string(kShownNameChars - 1, 'n') + "\u2026";
  const auto group = MakeGroup("ZEMB_GROUP.g", longName, restype::kSignal);
  auto stored = MakeSignal("ZEMB_SIGNAL.s", longName, sigtype::kHdmi);
  resources.Add(stored, "ZEMB_GROUP.g");
  CZEMBSignalDlg untouched(Services(), stored, group);
  EXPECT_EQ(Text(untouched, "idc32793"), shown);
  EXPECT_EQ(Text(untouched, "idc32790"), shown);
  untouched.Save();
  ASSERT_EQ(resources.modifyCalls.size(), 1u);
  // Comparing inside EXPECT_TRUE keeps megabytes of text out of the report if this fails.
  EXPECT_TRUE(resources.modifyCalls[0]->name == longName) << "the stored name is not cut by a save";

  CZEMBSignalDlg typed(Services(), stored, group);
  Type(typed, "idc32793", "Cam");
  typed.Save();
  ASSERT_EQ(resources.modifyCalls.size(), 2u);
  EXPECT_EQ(resources.modifyCalls[1]->name, "Cam");

  // The group has to be in the store for the dialog to modify it instead of adding a new one. It
  // also serves as its own parent, so that both fields have the long name to cut.
  resources.Add(group, "ZEMB_SIGNAL.ROOT.ID");
  CZEMBGroupDlg groupDialog(Services(), group, group, restype::kSignal);
  EXPECT_EQ(Text(groupDialog, "idc32793"), shown);
  EXPECT_EQ(Text(groupDialog, "idc32790"), shown);
  groupDialog.Save();
  ASSERT_EQ(resources.modifyCalls.size(), 3u);
  EXPECT_TRUE(resources.modifyCalls[2]->name == longName);
}

}  // namespace
