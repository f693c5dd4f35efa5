/*
 * Edits the channels of devices on copies kept beside the originals. Init skips records that
 * cannot be copied and fills both lists together, so one index names the same device in each. The
 * view works on the copies; saving assigns them back to the originals, and cancelling closes
 * without writing anything.
 */
#include "gui/dialogs/channel_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/device_channel_view.h"
#include "gui/device_record_copy.h"
#include "gui/dialogs/dialog_layout.h"
#include "gui/ui_text.h"

namespace {

constexpr int kUseDefaultId = 1032;
constexpr UI_TEXT_PAIR kChannelDialogTitle{"编辑设备通道", "Edit Device Channel"};
constexpr int kViewMargin = 4;

}  // namespace

CZEMBChannelDlg::CZEMBChannelDlg(const LORQ_RESOURCE_PTR& device, const CHANNEL_SERVICES& services, QWidget* parent)
    : QDialog(parent), services_(services), readOnly_(false) {
  // The wall id is empty here because the view for a single device does not take one.
  Init({device}, std::string());
}

CZEMBChannelDlg::CZEMBChannelDlg(const LORQ_RESOURCE_LIST& devices, const std::string& wallOid,
                                 const CHANNEL_SERVICES& services, QWidget* parent)
    : QDialog(parent), services_(services), readOnly_(true) {
  Init(devices, wallOid);
}

void CZEMBChannelDlg::Init(const LORQ_RESOURCE_LIST& devices, const std::string& wallOid) {
  for (const LORQ_RESOURCE_PTR& device : devices) {
    LORQ_RESOURCE_PTR copy = CopyDeviceRecord(device);
    if (!copy) continue;  // not a device with channels
    originals_.push_back(device);
    copies_.push_back(std::move(copy));
  }
  setWindowTitle(QString::fromUtf8(PickUiText(kChannelDialogTitle, services_.language)));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setSizeGripEnabled(true);

  // The editable view takes one device, or null when the record could not be copied; the dialog
  // opens in that case too.
  view_ = readOnly_ ? new CZEMBDeviceChannelView(copies_, wallOid, services_, this)
                    : new CZEMBDeviceChannelView(copies_.empty() ? nullptr : copies_.front(), services_, this);
  useDefaultBox_ = new QCheckBox(QString::fromUtf8("使用默认通道配置"), this);
  NameControl(useDefaultBox_, kUseDefaultId);
  okButton_ = new QPushButton(QString::fromUtf8("保存并关闭"), this);
  NameControl(okButton_, kIdOk);
  okButton_->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  NameControl(cancel, kIdCancel);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(useDefaultBox_);
  buttons->addWidget(okButton_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kViewMargin, kViewMargin, kViewMargin, kViewMargin);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);

  // The number is cast to a Qt check state, whose values are 0 to 2, so anything else becomes
  // unchecked first.
  if (checkState_ < 0 || checkState_ > 2) checkState_ = 0;
  useDefaultBox_->setCheckState(static_cast<Qt::CheckState>(checkState_));
  // The default configuration can be asked for only in the form for the units of a wall.
  useDefaultBox_->setEnabled(readOnly_);
  // Connected after the initial state is set, so that only later changes reach the members. A
  // partly checked box (1) counts as a request for the default just as a checked one (2) does.
  connect(useDefaultBox_, &QCheckBox::stateChanged, this, [this](int state) {
    checkState_ = state;
    useDefault_ = state != 0;
  });
  connect(okButton_, &QPushButton::clicked, this, [this] { OnSaveAndClose(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });

  view_->InputList()->InitColumns(readOnly_);
  view_->OutputList()->InitColumns();
  view_->DeviceList()->SetDevices(view_->Devices(), std::make_unique<CZEMBDeviceSelected>(view_));

  // The opening size also becomes the minimum, so the dialog can only be enlarged from here.
  resize(DialogUnitsX(527), DialogUnitsY(304));
  setMinimumSize(size());
}

void CZEMBChannelDlg::OnSaveAndClose() {
  okButton_->setFocus(Qt::OtherFocusReason);
  // Cell edits are ended before the copies are read below, so that a value still being typed is
  // not left out.
  view_->InputList()->EndCellEdit();
  view_->OutputList()->EndCellEdit();
  // The values are written into the caller's own objects, not into new ones. The result is not
  // tested, because each copy was made in the class of its original.
  for (std::size_t i = 0; i < originals_.size(); ++i) AssignDeviceRecord(*originals_[i], *copies_[i]);
  done(kIdOk);
}

// Escape and the title bar's close button arrive here and end with the same code as the cancel
// button.
void CZEMBChannelDlg::reject() { done(kIdCancel); }
