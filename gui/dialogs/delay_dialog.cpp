/*
 * Lets the operator edit one delay as a count and a unit. The constructor builds the controls and
 * hands them to the inherited delay entry, which fills them and later reads them back. The result
 * starts as the initial delay and changes only when accept gets a valid one, so a cancelled dialog
 * still reports the old value.
 */
#include "gui/dialogs/delay_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/dialog_parts.h"
#include "gui/view_services.h"

CZEMBSetDelayDlg::CZEMBSetDelayDlg(QWidget* owner, std::uint32_t initialMs, INotifier& notifier,
                                   std::string language)
    : QDialog(owner), notifier_(notifier), language_(std::move(language)), result_(initialMs) {
  setWindowTitle(QString::fromUtf8("延时时间"));
  auto* label = new QLabel(QString::fromUtf8("延时时间"), this);
  auto* count = new QLineEdit(this);
  count->setObjectName("idc32782");
  auto* unit = new QComboBox(this);
  unit->setObjectName("idc32794");
  auto* ok = MakeDialogButton(this, "确定", 1, true);
  auto* cancel = MakeDialogButton(this, "取消", 2);
  connect(ok, &QPushButton::clicked, this, &CZEMBSetDelayDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CZEMBSetDelayDlg::reject);

  auto* entry = new QHBoxLayout;
  entry->addWidget(label);
  entry->addWidget(count, 1);
  entry->addWidget(unit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(entry);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The entry keeps these two pointers for ReadDelay, so this has to run before accept can.
  InitDelayControls(count, unit, initialMs, language_);
}

void CZEMBSetDelayDlg::accept() {
  const std::optional<std::uint32_t> delay = ReadDelay();
  // This tests for a missing value, not for zero: an empty count reads as a delay of 0 and is
  // accepted.
  if (!delay) {
    notifier_.ShowMessage(this, DelayTooLongText(language_));
    return;
  }
  result_ = *delay;
  done(1);
}
