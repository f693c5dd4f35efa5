#pragma once
// The plan dialog: in edit mode the operator adds scene steps (each followed by a delay step), deletes
// steps, changes a step's delay or scene and saves the plan; in execute mode the same list shows the plan
// while a runner plays it on the walls, Execute and Pause gating it and Exit stopping it.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/scene_records.h"
#include "gui/dialogs/delay_entry.h"
#include "gui/dialogs/dialog_services.h"
#include "gui/dialogs/plan_runner.h"
#include "gui/ui_text.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CZEMBPlanDlg : public QDialog, private CZEMBSetDelay {
 public:
  // Asks for a step's new delay (the delay dialog); nullopt when cancelled.
  using DELAY_ASKER = std::function<std::optional<std::uint32_t>(QWidget* owner, std::uint32_t initialMs)>;

  // plan empty: a new plan; group empty: none (a placeholder without OID or name). The dialog works on its
  // own copy of the stored plan. askDelay empty: the delay dialog.
  CZEMBPlanDlg(QWidget* owner, const DIALOG_SERVICES& services, const LORQ_RESOURCE_PTR& plan,
               const LORQ_RESOURCE_PTR& group, bool executeMode, PLAN_RUNNER_TIMING timing = {},
               DELAY_ASKER askDelay = {});
  ~CZEMBPlanDlg() override;

  // Edit mode: Save, ending with 1 once stored. Execute mode: Execute or Pause.
  void accept() override;
  // Cancel, or Exit (the runner stopped and joined first); ends with 2.
  void reject() override;

  // Edit-mode commands, also reached by the buttons and a double-click on the list.
  void AddScenes();
  void DeleteSelectedSteps();
  void ChangeStep(int row);

  const PLAN_RESOURCE& Plan() const { return *plan_; }
  bool IsNew() const { return isNew_; }
  bool RunnerStarted() const { return runner_ && runner_->HasThread(); }

 private:
  void BuildControls();
  void LoadPlan(const LORQ_RESOURCE_PTR& plan);
  void FillSteps();
  void InsertStepRow(int row, std::size_t step);
  void SetStepRowText(int row, const PLAN_STEP& step, const std::string& sceneName);
  void RenumberRows();
  void Save();
  void ExecuteOrPause();
  void ShowStep(std::size_t step);
  const char* Text(const UI_TEXT_PAIR& pair) const;

  const DIALOG_SERVICES services_;
  const bool executeMode_;
  const PLAN_RUNNER_TIMING timing_;
  DELAY_ASKER askDelay_;
  std::shared_ptr<PLAN_RESOURCE> plan_;
  LORQ_RESOURCE_PTR group_;
  bool isNew_ = true;
  // The step (its index in the plan's sequence) each row shows; steps without a row are skipped.
  std::vector<std::size_t> rowSteps_;
  std::unique_ptr<CPlanRunner> runner_;

  QLineEdit* name_ = nullptr;
  QLineEdit* groupName_ = nullptr;
  QTableWidget* list_ = nullptr;
  QPushButton* addScenes_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* delayLabel_ = nullptr;
  QLineEdit* delayCount_ = nullptr;
  QComboBox* delayUnit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
