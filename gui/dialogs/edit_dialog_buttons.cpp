/*
 * Builds the button row and connects only Cancel. The accept role does not close the dialog by
 * itself, since the box's accepted signal is not connected here; the caller connects the returned
 * button and decides when to close.
 */
#include "gui/dialogs/edit_dialog_buttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QPushButton* AddEditDialogButtons(QDialog& dialog, QBoxLayout& layout) {
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* saveAndContinue = buttons->addButton("保存并继续", QDialogButtonBox::ActionRole);
  saveAndContinue->setObjectName("idc32792");
  QPushButton* ok = buttons->addButton("保存并关闭", QDialogButtonBox::AcceptRole);
  ok->setObjectName("idok");
  QPushButton* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
  cancel->setObjectName("idcancel");
  ok->setDefault(true);
  // The button box shows its buttons as it lays them out.
  saveAndContinue->hide();
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  layout.addWidget(buttons);
  return ok;
}
