#pragma once
// What the unit dialogs share: the services they send and ask through, the wall they work on, the unit
// selector (a sorted combo of the wall's units and an all-units box) and buttons that each send one unit
// command. Every control's object name is "idc" followed by its id, so that tests and the smoke test find it.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/dialogs/dialog_layout.h"
#include "gui/ui_text.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class CUnitCommandSender;
class IDialogPrompts;
struct WALL_RESOURCE;

// The services of a unit dialog; both pointers are set and outlive the dialog.
struct UNIT_DIALOG_SERVICES {
  CUnitCommandSender* sender = nullptr;
  IDialogPrompts* prompts = nullptr;
  std::string language = "chs";  // the interface language
};

// One row of "+" and "-" buttons that step a unit parameter up and down.
struct UNIT_STEP_ROW {
  const char* group;  // the group box the row sits in
  const char* label;
  int addId;
  const char* addCommand;
  int subId;
  const char* subCommand;
};

// A push button named for its id that never takes the dialog's default role by focus.
QPushButton* MakeIdButton(int id, const QString& text, QWidget* parent);
// A value's decimal text, as the units take it.
std::string DecimalText(std::int32_t value);

class CUnitDialog : public QDialog {
 public:
  // initialUnit: the OID of the unit under the wall view's selected cell, empty when none is selected.
  CUnitDialog(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
              std::string initialUnit, QWidget* parent);

  const WALL_RESOURCE& Wall() const { return *wall_; }

  // Cancel (Escape, the title bar's close button) ends the dialog with code 2, IDCANCEL.
  void reject() override { done(2); }

 protected:
  CUnitCommandSender& Sender() const { return *services_.sender; }
  IDialogPrompts& Prompts() const { return *services_.prompts; }
  const std::string& Language() const { return services_.language; }
  const std::string& InitialUnit() const { return initialUnit_; }
  std::string Text(const UI_TEXT_PAIR& pair) const { return PickUiText(pair, services_.language); }

  QPushButton* MakeButton(int id, const QString& text);
  // A button that sends the unit command name at each click.
  QPushButton* MakeCommandButton(int id, const QString& text, const std::string& command);
  // Group boxes of step rows, side by side, in the order the rows name them.
  QWidget* MakeStepGroups(std::span<const UNIT_STEP_ROW> rows);
  // The label, combo and all-units box of the unit selector, in one row.
  QWidget* MakeUnitSelector(int comboId, int checkId, const QString& checkText);
  QComboBox* UnitCombo() const { return unitCombo_; }
  QCheckBox* AllUnitsCheck() const { return allUnits_; }

  // The dialog's start: addresses its wall and the unit the selector shows (or, without a selector, the
  // unit it was given). Called by each dialog once its controls exist.
  void StartAddressing();
  // Addresses the unit the operator chose; these are the selector's default handlers.
  virtual void OnUnitComboChanged();
  virtual void OnAllUnitsClicked();

  // An edit that must hold a whole number, for this dialog's data exchange; one that does not is
  // signalled with a beep and takes the focus.
  QLineEdit* MakeNumberEdit(int id, const QString& text);
  std::optional<std::int32_t> ReadSignedEdit(QLineEdit& edit);
  // The edits in order, stopping at the first that cannot be read.
  std::optional<std::vector<std::int32_t>> ReadSignedEdits(std::span<QLineEdit* const> edits);
  std::optional<std::uint32_t> ReadUnsignedEdit(QLineEdit& edit, std::uint32_t minimum, std::uint32_t maximum);

  // What the next parameter goes to, for a confirmation: "unit 02-03" or "all units" of the wall.
  QString TargetUnitName() const;
  QString WallName() const;
  void Message(const UI_TEXT_PAIR& pair);
  // Asks before an action that cannot be undone; text holds %1 for the wall's name and %2 for the units.
  bool ConfirmForTarget(const UI_TEXT_PAIR& text);

 private:
  UNIT_DIALOG_SERVICES services_;
  std::shared_ptr<const WALL_RESOURCE> wall_;
  std::string initialUnit_;
  QComboBox* unitCombo_ = nullptr;
  QCheckBox* allUnits_ = nullptr;
};
