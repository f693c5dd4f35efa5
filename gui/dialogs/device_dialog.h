#pragma once
// Creates and edits a matrix record: name, signal format, model, channel counts and the control string
// through which the device controller reaches it (serial port or TCP/UDP address). The dialog works on its
// own copy of the record; nothing reaches the record or the store before every field has been checked,
// and a store that fails leaves the copy as it was.
#include <QDialog>

#include <functional>
#include <string>

#include "core/lorq_resource.h"
#include "gui/channel_services.h"
#include "gui/dialogs/connection_string.h"
#include "gui/edit_resource.h"
#include "gui/ui_text.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CZEMBDeviceBaseDlg : public QDialog {
 public:
  // Runs a nested dialog modally; tests put their own in.
  using DialogRunner = std::function<int(QDialog&)>;

  CZEMBDeviceBaseDlg(std::int32_t type, const LORQ_RESOURCE_PTR& resource, const LORQ_RESOURCE_PTR& group,
                     const CHANNEL_SERVICES& services, QWidget* parent);

  // Checks every field, then writes them into the record (resizing its channel lists) and, with store,
  // stores it. False, with a message and the focus on the field concerned, when something is wrong.
  bool SaveDevice(bool store);
  void ParseCtrlString(const std::string& text);
  // Checks the connection fields; false with a message and the focus on the field.
  bool BuildCtrlString(std::string& out);

  const LORQ_RESOURCE_PTR& Record() const { return record_; }
  bool IsNew() const { return isNew_; }
  void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

 protected:
  void reject() override;

 private:
  void Build();
  void InitFields();
  void EnableConnectionControls();
  void OnChannelConfig();
  bool Fail(const UI_TEXT_PAIR& text, QWidget* focus);
  bool ReadCount(QLineEdit* field, std::uint32_t& count);
  static void SelectOrAdd(QComboBox* combo, const QString& text);

  std::int32_t type_;
  LORQ_RESOURCE_PTR record_;
  LORQ_RESOURCE_PTR group_;
  CHANNEL_SERVICES services_;
  bool isNew_ = false;
  DialogRunner runDialog_;

  QLineEdit* name_ = nullptr;
  QComboBox* format_ = nullptr;
  QComboBox* model_ = nullptr;
  QLineEdit* inputCount_ = nullptr;
  QLineEdit* outputCount_ = nullptr;
  QRadioButton* serial_ = nullptr;
  QRadioButton* network_ = nullptr;
  QComboBox* comPort_ = nullptr;
  QComboBox* setting_ = nullptr;
  QComboBox* protocol_ = nullptr;
  QLineEdit* ip_ = nullptr;
  QLineEdit* netPort_ = nullptr;
  QPushButton* channels_ = nullptr;
};

// The matrix list's edit handler: runs the device dialog over the active window.
class CZEMBEditDevice : public IZEMBEditResource {
 public:
  explicit CZEMBEditDevice(const CHANNEL_SERVICES& services) : services_(services) {}
  void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                    LORQ_RESOURCE_LIST& saved) override;

 private:
  CHANNEL_SERVICES services_;
};
