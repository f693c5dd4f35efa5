#pragma once
// The modal dialog in which the channels of devices are edited: on one device (from the device dialog; the
// channel numbers and formats are editable) or on the display units of a wall (from the wall
// configuration; those columns are read-only and the operator can ask for the default channel
// configuration instead). The dialog edits copies: the caller's records change only when "保存并关闭" is
// pressed, and "取消" leaves them as they were.
#include <QDialog>

#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "gui/channel_services.h"

class QCheckBox;
class QPushButton;
class CZEMBDeviceChannelView;

class CZEMBChannelDlg : public QDialog {
 public:
  CZEMBChannelDlg(const LORQ_RESOURCE_PTR& device, const CHANNEL_SERVICES& services, QWidget* parent);
  CZEMBChannelDlg(const LORQ_RESOURCE_LIST& devices, const std::string& wallOid, const CHANNEL_SERVICES& services,
                  QWidget* parent);

  bool UseDefault() const { return useDefault_; }
  bool ReadOnly() const { return readOnly_; }
  CZEMBDeviceChannelView* View() const { return view_; }

 protected:
  void reject() override;

 private:
  void Init(const LORQ_RESOURCE_LIST& devices, const std::string& wallOid);
  void OnSaveAndClose();

  CHANNEL_SERVICES services_;
  bool readOnly_;
  int checkState_ = 0;
  bool useDefault_ = false;
  LORQ_RESOURCE_LIST originals_;
  LORQ_RESOURCE_LIST copies_;  // what the view edits, in the order of originals_
  CZEMBDeviceChannelView* view_ = nullptr;
  QCheckBox* useDefaultBox_ = nullptr;
  QPushButton* okButton_ = nullptr;
};
