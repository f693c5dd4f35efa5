#pragma once
// Creates signal sources, one or a numbered series at once, or edits one: its name and its signal type.
// It stores through the resource manager; the views update from the resource messages that follow.
#include <QDialog>

#include "core/lorq_resource.h"
#include "core/signal_records.h"
#include "gui/view_services.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CZEMBSignalDlg : public QDialog {
 public:
  // The most signals one numbered series adds.
  static constexpr std::uint32_t kMaxBatchCount = 1000;

  // signal: the signal to edit, null for new ones; group: the group that holds it (null: a placeholder).
  CZEMBSignalDlg(const VIEW_SERVICES& services, const LORQ_RESOURCE_PTR& signal, const LORQ_RESOURCE_PTR& group,
                 QWidget* parent = nullptr);

  // True for new signals, and after Cancel: the result is then Added().
  bool IsNew() const { return isNew_; }
  const std::shared_ptr<SIGNAL_RESOURCE>& Signal() const { return signal_; }
  // The signals stored by this dialog, over every attempt.
  const LORQ_RESOURCE_LIST& Added() const { return added_; }
  // Stores; ends the dialog with OK when that succeeded, else says why and stays open.
  void Save();
  void reject() override;

 private:
  void Build();
  void ToggleNumbers();
  // The signals of the numbered series not stored yet; false (after saying why) for a bad range.
  bool MakeBatch(const std::string& name, LORQ_RESOURCE_LIST& batch);
  bool IsStoredName(const std::string& name) const;

  VIEW_SERVICES services_;
  LORQ_RESOURCE_PTR group_;
  std::shared_ptr<SIGNAL_RESOURCE> signal_;
  bool isNew_ = true;
  std::int32_t storedOutput_ = 0;
  LORQ_RESOURCE_LIST added_;
  QLineEdit* nameEdit_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  QCheckBox* batchCheck_ = nullptr;
  QLineEdit* firstNumber_ = nullptr;
  QLineEdit* lastNumber_ = nullptr;
};
