/*
 * Drives the plan editor and its delay dialog through real Qt widgets, over a fixture whose store,
 * scene picker, notifier and walls the tests can preset and inspect. A test stores a plan, opens
 * the dialog on it, clicks controls found by their numeric ids, then compares the plan's step
 * sequence with the visible rows. The two can differ, since some steps have no row, and several
 * tests turn on that mapping. The last tests run a plan from the dialog instead of editing it, and
 * repeat the texts in English.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialog_fixtures.h"
#include "gui/dialogs/delay_dialog.h"
#include "gui/dialogs/plan_dialog.h"

namespace {

using gui_test::DelayStep;
using gui_test::MakePlan;
using gui_test::MakeScene;
using gui_test::SceneStep;

// Holds what a dialog is opened with: four stored scenes named A to D, one wall and the group for
// new plans. ZEMB_MODE.gone is deliberately absent from the store, so a step naming it stands for
// a deleted scene. The dialogs keep references into this fixture, so a test must destroy them
// before it ends, as a local variable does.
class PlanDialogTest : public testing::Test {
 protected:
  explicit PlanDialogTest(std::string language = "chs") : services(std::move(language)) {
    for (const char* name : {"A", "B", "C", "D"}) services.store.Put(MakeScene(std::string("ZEMB_MODE.") + name, name));
    services.scenes.walls[gui_test::kWallOid] = {};
    group = std::make_shared<LORQ_RESOURCE>("ZEMB_GROUP.g", restype::kGroup, "Plans");
  }

  // The last argument replaces the modal delay prompt. It records the delay offered and answers at
  // once with nextDelay, so a test never blocks on a nested dialog. Passing a null plan opens the
  // dialog for a new one.
  std::unique_ptr<CZEMBPlanDlg> Open(const LORQ_RESOURCE_PTR& plan, bool execute = false,
                                     PLAN_RUNNER_TIMING timing = {}) {
    auto dialog = std::make_unique<CZEMBPlanDlg>(nullptr, services.services, plan, group, execute, timing,
                                                 [this](QWidget*, std::uint32_t initial) -> std::optional<std::uint32_t> {
                                                   askedDelays.push_back(initial);
                                                   return nextDelay;
                                                 });
    dialog->show();
    return dialog;
  }
  static QTableWidget* List(QWidget& dialog) { return dialog.findChild<QTableWidget*>("idc32800"); }
  template <typename T = QWidget>
  static T* Control(QWidget& dialog, int id) {
    // Controls carry the object name "idc" plus their number, so renaming one makes this lookup
    // return null.
    return dialog.findChild<T*>("idc" + QString::number(id));
  }
  // Reads the three columns as text. A cell without an item counts as an empty string, so a
  // missing cell shows up as a failed comparison and not as a crash.
  static std::vector<std::vector<std::string>> Rows(QWidget& dialog) {
    std::vector<std::vector<std::string>> rows;
    QTableWidget* list = List(dialog);
    for (int r = 0; r < list->rowCount(); ++r) {
      auto& row = rows.emplace_back();
      for (int c = 0; c < 3; ++c) row.push_back(list->item(r, c) ? list->item(r, c)->text().toStdString() : "");
    }
    return rows;
  }
  // Gives -1 when no row is selected, which keeps that case apart from row 0.
  static int SelectedRow(QWidget& dialog) {
    const auto rows = List(dialog)->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
  }
  static void Click(QWidget& dialog, int id) { QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton); }
  LORQ_RESOURCE_LIST Scenes(std::initializer_list<const char*> names) {
    LORQ_RESOURCE_LIST out;
    for (const char* name : names) out.push_back(services.store.GetResource(restype::kScene, std::string("ZEMB_MODE.") + name));
    return out;
  }
  // Uses one fixed id, the same that StoredPlan looks up.
  void StorePlan(std::vector<PLAN_STEP> steps) { services.store.Put(MakePlan("ZEMB_PLAN.p", "Morning", std::move(steps))); }
  LORQ_RESOURCE_PTR StoredPlan() { return services.store.GetResource(restype::kScheme, "ZEMB_PLAN.p"); }

  gui_test::DialogServicesFixture services;
  LORQ_RESOURCE_PTR group;
  std::vector<std::uint32_t> askedDelays;
  // Empty means the user cancelled the delay prompt, which is also the state a test starts with.
  std::optional<std::uint32_t> nextDelay;
};

TEST_F(PlanDialogTest, NewPlanStartsEmptyWithThreeMinutes) {
  auto dialog = Open(nullptr);
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("编辑轮询"));
  EXPECT_TRUE(dialog->IsNew());
  EXPECT_EQ(dialog->Plan().type, restype::kScheme);
  EXPECT_TRUE(dialog->Plan().oid.starts_with("ZEMB_SCHEME."));
  EXPECT_EQ(Control<QLineEdit>(*dialog, 32790)->text(), "Plans");
  EXPECT_TRUE(Control<QLineEdit>(*dialog, 32790)->isReadOnly());
  EXPECT_EQ(Control<QLineEdit>(*dialog, 32782)->text(), "3");
  EXPECT_EQ(Control<QComboBox>(*dialog, 32794)->currentText(), QString::fromUtf8("分"));
  QTableWidget* list = List(*dialog);
  ASSERT_EQ(list->columnCount(), 3);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QString::fromUtf8("编号"));
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QString::fromUtf8("操作"));
  EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QString::fromUtf8("场景/延时"));
  EXPECT_EQ(list->rowCount(), 0);
}

// The plan is opened with just its id and an empty name, so "Morning" and the steps must come from
// the store. Of five steps three get rows: the missing scene and the power step are left out, and
// the numbers count rows, not steps. Delay texts drop the part below a second, so 1500 ms reads as
// 1 second, while 90000 ms reads as 1 minute 30 seconds.
TEST_F(PlanDialogTest, StoredPlanListsSceneAndDelayStepsOnly) {
  StorePlan({SceneStep("ZEMB_MODE.A"), DelayStep(1500), SceneStep("ZEMB_MODE.gone"), {planaction::kPowerOn, 2000, ""},
             DelayStep(90000)});
  auto dialog = Open(std::make_shared<LORQ_RESOURCE>("ZEMB_PLAN.p", restype::kScheme, ""));
  EXPECT_FALSE(dialog->IsNew());
  EXPECT_EQ(Control<QLineEdit>(*dialog, 32793)->text(), "Morning");
  EXPECT_EQ(Rows(*dialog), (std::vector<std::vector<std::string>>{
                               {"1", "执行场景", "A"}, {"2", "等待延时", "1秒 "}, {"3", "等待延时", "1分 30秒 "}}));
  gui_test::SaveDialogPicture(*dialog, "plan_dialog_edit");
}

TEST_F(PlanDialogTest, AddingScenesAppendsEachWithItsDelay) {
  StorePlan({SceneStep("ZEMB_MODE.D")});
  auto dialog = Open(StoredPlan());
  Control<QLineEdit>(*dialog, 32782)->setText("5");
  // Index 0 is seconds, so the entry of 5 becomes 5 * 1000 = 5000 ms.
  Control<QComboBox>(*dialog, 32794)->setCurrentIndex(0);
  services.picker.answer = Scenes({"A", "B", "C"});
  Click(*dialog, 1000);
  ASSERT_EQ(services.picker.asked.size(), 1u);
  EXPECT_EQ(services.picker.asked[0], (std::pair<std::int32_t, bool>{restype::kScene, true}));
  // The new steps go after the existing one, and each scene is followed by its own delay: 1 + 3 *
  // 2 = 7 steps.
  EXPECT_EQ(dialog->Plan().sequence,
            (std::vector<PLAN_STEP>{SceneStep("ZEMB_MODE.D"), SceneStep("ZEMB_MODE.A"), DelayStep(5000),
                                    SceneStep("ZEMB_MODE.B"), DelayStep(5000), SceneStep("ZEMB_MODE.C"), DelayStep(5000)}));
  const auto rows = Rows(*dialog);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "执行场景", "A"}));
  EXPECT_EQ(rows[6], (std::vector<std::string>{"7", "等待延时", "5秒 "}));
  EXPECT_EQ(SelectedRow(*dialog), 1) << "the first new row";
}

TEST_F(PlanDialogTest, AddingScenesWithoutDelayOrBeyondTheLongestDelay) {
  auto dialog = Open(nullptr);
  services.picker.answer = Scenes({"A", "B", "C"});
  // An entry of 0 means no delay step at all, not a delay step of 0 ms, so three scenes give three
  // steps.
  Control<QLineEdit>(*dialog, 32782)->setText("0");
  Click(*dialog, 1000);
  EXPECT_EQ(dialog->Plan().sequence, (std::vector<PLAN_STEP>{SceneStep("ZEMB_MODE.A"), SceneStep("ZEMB_MODE.B"),
                                                             SceneStep("ZEMB_MODE.C")}));

  // 50 days do not fit a step's 32-bit milliseconds: refused, nothing added.
  Control<QLineEdit>(*dialog, 32782)->setText("50");
  // Index 3 is days. 50 * 86,400,000 = 4,320,000,000 ms, above the 32-bit limit of 4,294,967,295.
  // The picker still answers with three scenes here, so a count that stays at 3 shows that the
  // scenes are refused together with the delay.
  Control<QComboBox>(*dialog, 32794)->setCurrentIndex(3);
  Click(*dialog, 1000);
  EXPECT_EQ(dialog->Plan().sequence.size(), 3u);
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{"延时时间超出范围！"});

  // Cancelled or empty picks change nothing.
  services.picker.answer.reset();
  Click(*dialog, 1000);
  services.picker.answer = LORQ_RESOURCE_LIST{};
  Click(*dialog, 1000);
  EXPECT_EQ(List(*dialog)->rowCount(), 3);
}

// The missing scene sits at step 2 without a row, so from there on row numbers and step indexes
// differ. Deleting must go through the row's own step index.
TEST_F(PlanDialogTest, DeleteRemovesTheStepAndRenumbers) {
  StorePlan({SceneStep("ZEMB_MODE.A"), DelayStep(1000), SceneStep("ZEMB_MODE.gone"), SceneStep("ZEMB_MODE.B"),
             DelayStep(2000)});
  auto dialog = Open(StoredPlan());
  // Row 1 is the 1000 ms delay. It lies before the hidden step, so row and step index still agree
  // here.
  List(*dialog)->selectRow(1);
  Click(*dialog, 1002);
  EXPECT_EQ(dialog->Plan().sequence, (std::vector<PLAN_STEP>{SceneStep("ZEMB_MODE.A"), SceneStep("ZEMB_MODE.gone"),
                                                             SceneStep("ZEMB_MODE.B"), DelayStep(2000)}));
  EXPECT_EQ(Rows(*dialog), (std::vector<std::vector<std::string>>{
                               {"1", "执行场景", "A"}, {"2", "执行场景", "B"}, {"3", "等待延时", "2秒 "}}));
  // The rows still point at their own steps after the shift.
  List(*dialog)->selectRow(2);
  // Row 2 is now step 3, the 2000 ms delay. Taking the row number for the step index would remove
  // scene B, which is step 2.
  Click(*dialog, 1002);
  EXPECT_EQ(dialog->Plan().sequence, (std::vector<PLAN_STEP>{SceneStep("ZEMB_MODE.A"), SceneStep("ZEMB_MODE.gone"),
                                                             SceneStep("ZEMB_MODE.B")}));
  // Clears whatever selection the last deletion left, so that the next click really has no row to
  // act on.
  List(*dialog)->clearSelection();
  Click(*dialog, 1002);  // nothing selected
  EXPECT_EQ(List(*dialog)->rowCount(), 2);
}

// Calls ChangeStep directly instead of sending a double click. A delay step leads to the delay
// prompt, a scene step to the scene picker.
TEST_F(PlanDialogTest, DoubleClickChangesADelayOrAScene) {
  StorePlan({SceneStep("ZEMB_MODE.A"), DelayStep(90000)});
  auto dialog = Open(StoredPlan());
  nextDelay = 60000;
  dialog->ChangeStep(1);
  // The prompt must be offered the step's present value, not a default.
  EXPECT_EQ(askedDelays, std::vector<std::uint32_t>{90000});
  EXPECT_EQ(dialog->Plan().sequence[1], DelayStep(60000));
  EXPECT_EQ(Rows(*dialog)[1][2], "1分 ");

  nextDelay.reset();  // cancelled
  dialog->ChangeStep(1);
  EXPECT_EQ(dialog->Plan().sequence[1], DelayStep(60000));

  services.picker.answer = Scenes({"C"});
  dialog->ChangeStep(0);
  // Replacing a scene asks the picker with false, where adding scenes asks with true.
  EXPECT_EQ(services.picker.asked.back(), (std::pair<std::int32_t, bool>{restype::kScene, false}));
  EXPECT_EQ(dialog->Plan().sequence[0], SceneStep("ZEMB_MODE.C"));
  EXPECT_EQ(Rows(*dialog)[0][2], "C");
  // Indexes before the first and past the last row must be harmless. Nothing is compared
  // afterwards; the calls just have to return.
  dialog->ChangeStep(-1);
  dialog->ChangeStep(7);
}

// The entry holds one whole number in one unit. 90000 ms therefore shows as 1 minute, and
// accepting it untouched gives 60000, without the 30 seconds.
TEST_F(PlanDialogTest, DelayDialogShowsTheLargestUnitAndReadsTheEntry) {
  CZEMBSetDelayDlg dialog(nullptr, 90000, services.notifier, "chs");
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("延时时间"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("idc32782")->text(), "1");
  EXPECT_EQ(dialog.findChild<QComboBox*>("idc32794")->currentText(), QString::fromUtf8("分"));
  gui_test::SaveDialogPicture(dialog, "delay_dialog");
  dialog.accept();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.Result(), 60000u);

  CZEMBSetDelayDlg tooLong(nullptr, 0, services.notifier, "chs");
  tooLong.findChild<QLineEdit*>("idc32782")->setText("50");
  tooLong.findChild<QComboBox*>("idc32794")->setCurrentIndex(3);
  tooLong.show();
  // The 50 days overflow as they do in the plan dialog. accept() must then leave the dialog open
  // and Result() at the initial 0, so the caller can't receive a wrapped value.
  tooLong.accept();
  EXPECT_TRUE(tooLong.isVisible()) << "stays open";
  EXPECT_EQ(tooLong.Result(), 0u);
  tooLong.reject();
  // A rejected dialog ends with 2, the number of the Cancel button, and not with Qt's own Rejected
  // value of 0.
  EXPECT_EQ(tooLong.result(), 2);
}

// Covers three outcomes of the save button: refused for want of a name before the store is
// touched, failed by the store, and saved.
TEST_F(PlanDialogTest, SaveAddsANewPlanAndModifiesAStoredOne) {
  auto fresh = Open(nullptr);
  Click(*fresh, 1);
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{"名称不能为空！"});
  EXPECT_TRUE(services.store.adds.empty());
  EXPECT_TRUE(fresh->isVisible());

  // Queues a single failing result, so the first write fails and the retry succeeds. The store
  // records both attempts, which is why adds holds two entries and the successful one is at index
  // 1.
  services.store.writeResults = {{0x2001, result_module::kServer}};
  Control<QLineEdit>(*fresh, 32793)->setText("Evening");
  Click(*fresh, 1);
  EXPECT_EQ(services.notifier.messages.back(), "预案编辑出错！");
  EXPECT_TRUE(fresh->isVisible());
  EXPECT_TRUE(fresh->IsNew()) << "a retry adds again";
  Click(*fresh, 1);
  ASSERT_EQ(services.store.adds.size(), 2u);
  EXPECT_EQ(services.store.adds[1].group, "ZEMB_GROUP.g");
  EXPECT_EQ(services.store.adds[1].records[0]->name, "Evening");
  EXPECT_EQ(fresh->result(), 1);
  EXPECT_FALSE(fresh->isVisible());

  StorePlan({SceneStep("ZEMB_MODE.A")});
  auto stored = Open(StoredPlan());
  Control<QLineEdit>(*stored, 32793)->setText("Renamed");
  Click(*stored, 1);
  EXPECT_EQ(services.store.adds.size(), 2u) << "no second copy";
  ASSERT_EQ(services.store.modifies.size(), 1u);
  EXPECT_EQ(services.store.modifies[0]->name, "Renamed");
  // The dialog was opened with the store's own shared record. If it edited that record directly,
  // the name here would have changed without any save.
  EXPECT_EQ(StoredPlan()->name, "Morning") << "the dialog edits its own copy";
}

TEST_F(PlanDialogTest, CancelEndsWithoutSaving) {
  auto dialog = Open(nullptr);
  Control<QLineEdit>(*dialog, 32793)->setText("x");
  Click(*dialog, 2);
  EXPECT_EQ(dialog->result(), 2);
  EXPECT_TRUE(services.store.adds.empty());
}

// Steps are A at 0, the missing scene at 1 and the endless delay at 2, shown as two rows. The
// endless delay keeps the runner in a known place, so the test can look at it, pause it and exit
// without racing the end of the plan.
TEST_F(PlanDialogTest, ExecuteModeRunsPausesAndExits) {
  StorePlan({SceneStep("ZEMB_MODE.A"), SceneStep("ZEMB_MODE.gone"), DelayStep(kEndlessDelayMs)});
  // The scale shortens the waits to a thousandth, so the run reaches the endless delay quickly.
  auto dialog = Open(StoredPlan(), true, {.scale = 0.001});
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("执行轮询"));
  EXPECT_FALSE(Control(*dialog, 32793)->isEnabled());
  for (int id : {1000, 32782, 32794, 32884, 1002}) EXPECT_TRUE(Control(*dialog, id)->isHidden()) << id;
  EXPECT_EQ(Control<QPushButton>(*dialog, 1)->text(), QString::fromUtf8("执行"));
  EXPECT_EQ(Control<QPushButton>(*dialog, 2)->text(), QString::fromUtf8("退出"));
  EXPECT_EQ(SelectedRow(*dialog), 0);
  EXPECT_EQ(Rows(*dialog).size(), 2u);
  gui_test::SaveDialogPicture(*dialog, "plan_dialog_execute");

  // Button 1 switches between running and pausing, and its text names what the next click does.
  Click(*dialog, 1);
  EXPECT_EQ(Control<QPushButton>(*dialog, 1)->text(), QString::fromUtf8("暂停"));
  EXPECT_TRUE(dialog->RunnerStarted());
  // Step 2, the endless delay, is the second row: the hidden step does not shift the selection.
  ASSERT_TRUE(gui_test::ProcessEventsUntil([&] { return SelectedRow(*dialog) == 1; }));
  EXPECT_EQ(services.scenes.Applied(), std::vector<std::string>{"ZEMB_MODE.A"});
  // Row 1 is a delay, so outside a run this call would open the delay prompt.
  dialog->ChangeStep(1);  // no edits while running
  EXPECT_TRUE(askedDelays.empty());

  // Pausing doesn't cut short the delay under way, so the runner is still waiting in it when Exit
  // is clicked.
  Click(*dialog, 1);
  EXPECT_EQ(Control<QPushButton>(*dialog, 1)->text(), QString::fromUtf8("执行"));
  Click(*dialog, 2);  // Exit ends the endless delay
  EXPECT_EQ(dialog->result(), 2);
  EXPECT_FALSE(dialog->RunnerStarted());
}

// The refusal comes before a runner starts, so the button must not change to its pause text.
TEST_F(PlanDialogTest, ExecutingAPlanWithoutStepsIsRefused) {
  StorePlan({});
  auto dialog = Open(StoredPlan(), true);
  Click(*dialog, 1);
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{"轮询中没有步骤！"});
  EXPECT_FALSE(dialog->RunnerStarted());
  EXPECT_EQ(Control<QPushButton>(*dialog, 1)->text(), QString::fromUtf8("执行"));
}

// The language goes in through the constructor because the services are built with it, before any
// test body can open a dialog.
class PlanDialogEnglishTest : public PlanDialogTest {
 protected:
  PlanDialogEnglishTest() : PlanDialogTest("en") {}
};

TEST_F(PlanDialogEnglishTest, TextsInEnglish) {
  StorePlan({SceneStep("ZEMB_MODE.A"), DelayStep(3600000)});
  auto dialog = Open(StoredPlan(), true);
  EXPECT_EQ(dialog->windowTitle(), "Execute Scheme");
  EXPECT_EQ(Control<QPushButton>(*dialog, 1)->text(), "Execute");
  EXPECT_EQ(Control<QPushButton>(*dialog, 2)->text(), "Exit");
  // 3600000 ms is exactly one hour, so no smaller unit follows. The trailing space belongs to the
  // text, since each unit is followed by one.
  EXPECT_EQ(Rows(*dialog), (std::vector<std::vector<std::string>>{{"1", "Scene", "A"}, {"2", "Delay", "1Hour "}}));
  EXPECT_EQ(List(*dialog)->horizontalHeaderItem(1)->text(), "Operation");
}

}  // namespace
