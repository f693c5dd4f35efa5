/*
 * Wraps one signal view in a dialog and ends it with OK from the button or from a double click in
 * the list. The constructor builds the layout first, then fills the view for the given resource
 * type. The choice itself stays in the embedded list, from which GetSelectedResources reads it.
 */
#include "gui/resource_picker.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/resource_functions.h"
#include "gui/resource_list_view.h"
#include "gui/signal_view.h"

CZEMBDlgContanier::CZEMBDlgContanier(const VIEW_SERVICES& services, std::int32_t resourceType,
                                     const std::set<std::int32_t>* filter, bool singleSelection, QWidget* parent)
    : QDialog(parent), view_(new CZEMBSignalView(services, false, this)) {
  setWindowTitle(QString::fromUtf8(ResourceTypeCaption(resourceType, services.language)));
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(view_, 1);
  auto* defaultChannels = new QCheckBox("使用默认通道配置", this);
  defaultChannels->setObjectName("idc1032");
  defaultChannels->hide();
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("保存并关闭", QDialogButtonBox::AcceptRole);
  ok->setObjectName("idok");
  QPushButton* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
  cancel->setObjectName("idcancel");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
  view_->Init(resourceType, filter);
  if (singleSelection) view_->List().setSelectionMode(QAbstractItemView::SingleSelection);
  // The listener captures this; the view is a child of the dialog, so it goes away with it.
  view_->SetActivationListener([this](const LORQ_RESOURCE_PTR&) { accept(); });
  resize(790, 500);
  setMinimumSize(790, 500);
}

// Accepting hides the dialog without destroying the list, so the selection can still be read
// afterwards.
bool CZEMBDlgContanier::GetSelectedResources(LORQ_RESOURCE_LIST& out) const {
  return view_->List().GetSelectedResources(out);
}
