/*
 * Edits a plan, a sequence of scene and delay steps, or runs one, depending on the mode given at
 * construction. The dialog works on its own copy of the stored plan and writes it back only on
 * saving. The table may show fewer rows than the plan has steps, so rowSteps_ holds the step index
 * behind each row, and whatever adds or removes rows or steps must keep it in line. In execute
 * mode the editing methods do nothing, and the OK button starts and pauses a runner that reports
 * each step back for the table to select.
 */
#include "gui/dialogs/plan_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "gui/dialogs/delay_dialog.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/dialog_texts.h"
#include "gui/resource_functions.h"
#include "gui/ui_text.h"

namespace {

constexpr UI_TEXT_PAIR kSceneOperation{"执行场景", "Scene"};
constexpr UI_TEXT_PAIR kDelayOperation{"等待延时", "Delay"};

}  // namespace

// Both plan and group may be null: a missing plan starts a new one, and a missing group becomes an
// empty record so that its name and OID can be read without checks. The order matters: the
// controls must exist before the plan is shown in them, and the plan must be loaded before its
// name and steps are read.
CZEMBPlanDlg::CZEMBPlanDlg(QWidget* owner, const DIALOG_SERVICES& services, const LORQ_RESOURCE_PTR& plan,
                           const LORQ_RESOURCE_PTR& group, bool executeMode, PLAN_RUNNER_TIMING timing,
                           DELAY_ASKER askDelay)
    : QDialog(owner),
      services_(services),
      executeMode_(executeMode),
      timing_(timing),
      askDelay_(std::move(askDelay)),
      group_(group ? group : std::make_shared<LORQ_RESOURCE>()) {
  // A caller may supply its own way of asking for a delay; otherwise the delay dialog is shown. A
  // result other than 1 means the operator gave up, and ChangeStep then leaves the step as it was.
  if (!askDelay_) {
    askDelay_ = [this](QWidget* dialogOwner, std::uint32_t initialMs) -> std::optional<std::uint32_t> {
      CZEMBSetDelayDlg dialog(dialogOwner, initialMs, *services_.notifier, services_.language);
      if (RunModalDialog(services_, dialog) != 1) return std::nullopt;
      return dialog.Result();
    };
  }
  BuildControls();
  InitDelayControls(delayCount_, delayUnit_, 0, services_.language);
  LoadPlan(plan);
  ShowName(groupName_, group_->name);
  ShowName(name_, plan_->name);
  FillSteps();
  if (executeMode_) {
    setWindowTitle(Text({"执行轮询", "Execute Scheme"}));
    name_->setEnabled(false);
    // Hiding the controls is not enough to stop editing, since a double click on a row still
    // reaches ChangeStep; the editing methods therefore test the mode themselves.
    for (QWidget* hidden : std::initializer_list<QWidget*>{addScenes_, delayCount_, delayUnit_, delayLabel_, delete_}) {
      hidden->hide();
    }
    ok_->setText(Text({"执行", "Execute"}));
    cancel_->setText(Text({"退出", "Exit"}));
    list_->setFocus();
    if (list_->rowCount() > 0) list_->selectRow(0);
  }
}

CZEMBPlanDlg::~CZEMBPlanDlg() {
  // The runner's callback captures this dialog, so the runner has to be stopped before the members
  // it reaches are destroyed.
  if (runner_) runner_->Exit();
}

const char* CZEMBPlanDlg::Text(const UI_TEXT_PAIR& pair) const { return PickUiText(pair, services_.language); }

void CZEMBPlanDlg::BuildControls() {
  setWindowTitle(QString::fromUtf8("编辑轮询"));
  setSizeGripEnabled(true);
  const NAME_GROUP_FIELDS fields = MakeNameGroupFields(this);
  name_ = fields.name;
  groupName_ = fields.group;

  auto* frame = new QGroupBox(QString::fromUtf8("场景列表"), this);
  frame->setObjectName("idc32774");
  list_ = MakeReportList(frame, "idc32800", {Text({"编号", "SN"}), Text({"操作", "Operation"}), Text({"场景/延时", "Scene/Delay"})},
                         {45, 60, 90});
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(list_);

  addScenes_ = MakeDialogButton(this, "场景", 1000);
  delete_ = MakeDialogButton(this, "删除", 1002);
  delayLabel_ = new QLabel(QString::fromUtf8("延时时间"), this);
  delayLabel_->setObjectName("idc32884");
  delayCount_ = new QLineEdit(this);
  delayCount_->setObjectName("idc32782");
  delayCount_->setMaximumWidth(80);
  delayUnit_ = new QComboBox(this);
  delayUnit_->setObjectName("idc32794");
  ok_ = MakeDialogButton(this, "保存", 1, true);
  cancel_ = MakeDialogButton(this, "取消", 2);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addScenes_);
  buttons->addWidget(delete_);
  buttons->addWidget(delayLabel_);
  buttons->addWidget(delayCount_);
  buttons->addWidget(delayUnit_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields.layout);
  layout->addWidget(frame, 1);
  layout->addLayout(buttons);
  resize(480, 400);
  setMinimumSize(480, 400);

  connect(ok_, &QPushButton::clicked, this, &CZEMBPlanDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CZEMBPlanDlg::reject);
  connect(addScenes_, &QPushButton::clicked, this, &CZEMBPlanDlg::AddScenes);
  connect(delete_, &QPushButton::clicked, this, &CZEMBPlanDlg::DeleteSelectedSteps);
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ChangeStep(row); });
}

// Reads the plan again by its OID instead of using the record passed in. When it is null or no
// longer found, the dialog goes on with a new, empty plan under a fresh OID, and isNew_ makes Save
// add it instead of modifying it.
void CZEMBPlanDlg::LoadPlan(const LORQ_RESOURCE_PTR& plan) {
  if (plan) {
    if (const auto stored = RecordCast<PLAN_RESOURCE>(services_.resources->GetResource(restype::kScheme, plan->oid))) {
      // A copy, so that edits given up with Cancel never touch the stored record.
      plan_ = std::make_shared<PLAN_RESOURCE>(*stored);
      isNew_ = false;
      return;
    }
  }
  plan_ = std::make_shared<PLAN_RESOURCE>();
  isNew_ = true;
  plan_->oid = MakeResourceOid(restype::kScheme);
  plan_->type = restype::kScheme;
}

// Rebuilds the table from the plan. A step whose scene is gone, or whose action is neither of the
// two, gets no row but stays in the sequence: with steps scene, missing scene, delay, rowSteps_
// becomes {0, 2}.
void CZEMBPlanDlg::FillSteps() {
  list_->setRowCount(0);
  rowSteps_.clear();
  for (std::size_t i = 0; i < plan_->sequence.size(); ++i) {
    const PLAN_STEP& step = plan_->sequence[i];
    if (step.action == planaction::kDelay) {
      InsertStepRow(list_->rowCount(), i);
      SetStepRowText(list_->rowCount() - 1, step, "");
    } else if (step.action == planaction::kApplyMode) {
      const LORQ_RESOURCE_PTR scene = services_.resources->GetResource(restype::kScene, step.target);
      if (!scene) continue;
      InsertStepRow(list_->rowCount(), i);
      SetStepRowText(list_->rowCount() - 1, step, ShownName(scene->name));
    }
  }
}

// Adds the row to the table and to rowSteps_ together, so both keep the same length. The row
// number shown is right only when appending, as the callers here do; inserting further up would
// need RenumberRows afterwards.
void CZEMBPlanDlg::InsertStepRow(int row, std::size_t step) {
  list_->insertRow(row);
  rowSteps_.insert(rowSteps_.begin() + row, step);
  list_->setItem(row, 0, ReadOnlyCell(std::to_string(row + 1)));
}

void CZEMBPlanDlg::SetStepRowText(int row, const PLAN_STEP& step, const std::string& sceneName) {
  const bool delay = step.action == planaction::kDelay;
  list_->setItem(row, 1, ReadOnlyCell(Text(delay ? kDelayOperation : kSceneOperation)));
  list_->setItem(row, 2, ReadOnlyCell(delay ? DelayText(static_cast<std::uint32_t>(step.milliseconds), services_.language)
                                        : sceneName));
}

// The numbers count rows, not plan steps, so they run from 1 without gaps even when some steps
// have no row.
void CZEMBPlanDlg::RenumberRows() {
  for (int row = list_->rowCount() - 1; row >= 0; --row) list_->setItem(row, 0, ReadOnlyCell(std::to_string(row + 1)));
}

void CZEMBPlanDlg::AddScenes() {
  if (executeMode_) return;
  const LORQ_RESOURCE_LIST picked = services_.picker->PickResources(this, restype::kScene, {}, true);
  if (picked.empty()) return;
  // Read before anything is appended, so an unusable delay leaves both plan and table unchanged.
  const std::optional<std::uint32_t> delay = ReadDelay();
  if (!delay) {
    services_.notifier->ShowMessage(this, DelayTooLongText(services_.language));
    return;
  }
  const int first = list_->rowCount();
  int row = first;
  for (const LORQ_RESOURCE_PTR& scene : picked) {
    plan_->sequence.push_back({planaction::kApplyMode, 0, scene->oid});
    // The index comes from the sequence and not from the row, because steps without a row make the
    // two differ.
    InsertStepRow(row, plan_->sequence.size() - 1);
    SetStepRowText(row++, plan_->sequence.back(), ShownName(scene->name));
    // A delay other than zero follows each scene, the last one included: two scenes with 500 ms
    // become scene, delay, scene, delay. With zero only the scenes are added.
    if (*delay != 0) {
      plan_->sequence.push_back({planaction::kDelay, static_cast<std::int32_t>(*delay), ""});
      InsertStepRow(row, plan_->sequence.size() - 1);
      SetStepRowText(row++, plan_->sequence.back(), "");
    }
  }
  list_->selectRow(first);
}

void CZEMBPlanDlg::DeleteSelectedSteps() {
  if (executeMode_) return;
  // Taken once: removing a row may move the selection on to the next one.
  std::vector<int> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // From the bottom up, so that removing one row does not shift the rows still to be removed.
  std::sort(rows.rbegin(), rows.rend());
  for (const int row : rows) {
    const std::size_t step = rowSteps_[static_cast<std::size_t>(row)];
    plan_->sequence.erase(plan_->sequence.begin() + static_cast<std::ptrdiff_t>(step));
    rowSteps_.erase(rowSteps_.begin() + row);
    // Later steps have moved down by one in the sequence. With rowSteps_ {0, 2, 3}, deleting row 1
    // erases step 2 and leaves {0, 3}, which must become {0, 2} to point at the same step as
    // before.
    for (std::size_t& other : rowSteps_) {
      if (other > step) --other;
    }
    list_->removeRow(row);
  }
  RenumberRows();
}

// Replaces the delay or the scene of the step behind a row, in place, so neither rowSteps_ nor the
// numbering changes. Giving up the question or picking nothing keeps the step.
void CZEMBPlanDlg::ChangeStep(int row) {
  if (executeMode_ || row < 0 || row >= static_cast<int>(rowSteps_.size())) return;
  PLAN_STEP& step = plan_->sequence[rowSteps_[static_cast<std::size_t>(row)]];
  if (step.action == planaction::kDelay) {
    const std::optional<std::uint32_t> delay = askDelay_(this, static_cast<std::uint32_t>(step.milliseconds));
    if (!delay) return;
    step.milliseconds = static_cast<std::int32_t>(*delay);
    SetStepRowText(row, step, "");
  } else if (step.action == planaction::kApplyMode) {
    const LORQ_RESOURCE_LIST picked = services_.picker->PickResources(this, restype::kScene, {}, false);
    if (picked.empty()) return;
    step.target = picked.front()->oid;
    SetStepRowText(row, step, ShownName(picked.front()->name));
  }
}

// The OK button and the Enter key both end here, so the mode decides whether the plan is saved or
// run; running does not close the dialog.
void CZEMBPlanDlg::accept() {
  if (executeMode_) {
    ExecuteOrPause();
  } else {
    Save();
  }
}

void CZEMBPlanDlg::Save() {
  const std::string name = NameIn(name_, plan_->name);
  if (name.empty()) {
    services_.notifier->ShowMessage(this, EmptyNameText(services_.language));
    return;
  }
  plan_->name = name;
  plan_->type = restype::kScheme;
  // A plan without an OID (no identifier could be made) is never stored.
  const RESULT_PAIR result = plan_->oid.empty() ? RESULT_PAIR{1, result_module::kServer}
                             : isNew_          ? AddRecord(*services_.resources, group_->oid, plan_)
                                               : services_.resources->ModifyResource(plan_);
  // The dialog stays open with the edits and isNew_ unchanged, so pressing the button again
  // repeats the same kind of store.
  if (result.Failed()) {
    services_.notifier->ShowMessage(this, Text({"预案编辑出错！", "Save scheme failed!"}));
    return;
  }
  isNew_ = false;
  done(1);
}

// The first press creates the runner and starts it; later presses switch the same runner between
// paused and running.
void CZEMBPlanDlg::ExecuteOrPause() {
  if (plan_->sequence.empty()) {
    services_.notifier->ShowMessage(this, Text({"轮询中没有步骤！", "The scheme has no steps!"}));
    return;
  }
  if (!runner_) {
    // Invocations still queued when the dialog goes are dropped with it; the runner is joined before.
    runner_ = std::make_unique<CPlanRunner>(
        plan_, *services_.resources, *services_.scenes, *services_.notifier,
        [this](std::size_t step) {
          // Queued, so that ShowStep touches the table in the dialog's own thread whichever thread
          // the runner reports from.
          QMetaObject::invokeMethod(this, [this, step] { ShowStep(step); }, Qt::QueuedConnection);
        },
        timing_);
  }
  // The state is read before it is switched, and the button then names what the next press will
  // do.
  const bool run = !runner_->IsRunning();
  runner_->SetRunning(run);
  ok_->setText(run ? Text({"暂停", "Pause"}) : Text({"执行", "Execute"}));
}

// Searches by step index, since the row number may be smaller: with rowSteps_ {0, 2}, step 2
// selects row 1.
void CZEMBPlanDlg::ShowStep(std::size_t step) {
  for (std::size_t row = 0; row < rowSteps_.size(); ++row) {
    if (rowSteps_[row] == step) {
      list_->setFocus();
      list_->selectRow(static_cast<int>(row));
      return;
    }
  }
  // A step without a row (its scene is gone, or an action the list does not show) selects nothing.
  list_->clearSelection();
}

void CZEMBPlanDlg::reject() {
  // Stops a run before the dialog closes; the destructor calls Exit again on the same runner.
  if (runner_) runner_->Exit();
  done(2);
}
