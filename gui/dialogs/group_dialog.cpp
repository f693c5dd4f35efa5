/*
 * Names a resource group, new or stored, and hands it to the resource manager. Both constructors
 * end in the same one, which first settles the parent and the record to edit, then builds the
 * controls that read them. Save takes the name back from the field, checks it, and adds or
 * modifies the record according to isNew_. A failure is reported and leaves the dialog open, so
 * the operator can try again; only a stored group ends it.
 */
#include "gui/dialogs/group_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/edit_dialog_buttons.h"
#include "core/vocabularies.h"
#include "gui/resource_functions.h"
#include "platform/text.h"

namespace {

constexpr const char* kNameEmpty = "名称不能为空！";
constexpr const char* kGroupSaveFailed = "资源组编辑出错！";

std::shared_ptr<GROUP_RESOURCE> NewGroup(std::int32_t memberType) {
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = MakeResourceOid(restype::kGroup);
  group->type = restype::kGroup;
  group->leaf = memberType;
  return group;
}

}  // namespace

std::string GroupLabelText(const LORQ_RESOURCE_PTR& group, std::int32_t memberType, std::string_view language) {
  // The null check must come first, since the other tests read the group. The root's OID matches
  // in any letter case.
  if (!group || group->oid.empty() || group->name.empty() ||
      platform::EqualsNoCase(group->oid, GetTypeRootIdName(memberType))) {
    return ResourceTypeCaption(memberType, language);
  }
  return ShownName(group->name);
}

CZEMBGroupDlg::CZEMBGroupDlg(const VIEW_SERVICES& services, const LORQ_RESOURCE_PTR& parentGroup,
                             std::int32_t memberType, QWidget* parent)
    : CZEMBGroupDlg(services, nullptr, parentGroup, memberType, parent) {}

CZEMBGroupDlg::CZEMBGroupDlg(const VIEW_SERVICES& services, const LORQ_RESOURCE_PTR& group,
                             const LORQ_RESOURCE_PTR& parentGroup, std::int32_t memberType, QWidget* parent)
    : QDialog(parent), services_(services), parentGroup_(parentGroup), memberType_(memberType) {
  // With the placeholder parentGroup_ is never null, so Save can read its OID unchecked; without
  // OID and name it is labelled with the type's caption.
  if (!parentGroup_) {
    auto placeholder = std::make_shared<GROUP_RESOURCE>();
    placeholder->type = restype::kGroup;
    placeholder->leaf = memberType;
    parentGroup_ = placeholder;
  }
  if (group) {
    // The dialog edits a copy: the views keep the stored name until the change message comes.
    group_ = std::make_shared<GROUP_RESOURCE>();
    if (const auto* stored = RecordCast<GROUP_RESOURCE>(group.get())) {
      *group_ = *stored;
    } else {
      // A record of another class has only the common part to copy, so leaf must come from
      // memberType.
      static_cast<LORQ_RESOURCE&>(*group_) = *group;
      group_->leaf = memberType;
    }
    isNew_ = false;
  } else {
    group_ = NewGroup(memberType);
  }
  Build();
}

void CZEMBGroupDlg::Build() {
  setWindowTitle("编辑资源组");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  nameEdit_ = new QLineEdit(this);
  ShowName(nameEdit_, group_->name);
  nameEdit_->setObjectName("idc32793");
  form->addRow("组  名:", nameEdit_);
  auto* parentEdit = new QLineEdit(QString::fromStdString(GroupLabelText(parentGroup_, memberType_, services_.language)), this);
  parentEdit->setObjectName("idc32790");
  parentEdit->setReadOnly(true);
  form->addRow("父  组:", parentEdit);
  layout->addLayout(form);
  QPushButton* ok = AddEditDialogButtons(*this, *layout);
  connect(ok, &QPushButton::clicked, this, &CZEMBGroupDlg::Save);
  resize(360, sizeHint().height());
}

void CZEMBGroupDlg::Save() {
  const std::string name = NameIn(nameEdit_, group_->name);
  if (name.empty()) {
    services_.notifier->ShowMessage(this, kNameEmpty);
    return;
  }
  if (group_->oid.empty()) {
    // No identifier could be made for the new group; storing it would clash with the next such group.
    services_.notifier->ShowMessage(this, kGroupSaveFailed);
    return;
  }
  // The copy takes the name before the store has answered. After a failure it keeps that name, and
  // the next Save hands it to NameIn.
  group_->name = name;
  RESULT_PAIR result;
  if (isNew_) {
    RESOURCE_OPRESULT_LIST results;
    result = services_.resources->AddResources(parentGroup_->oid, {group_}, results);
    // Entries are judged one by one, before the overall result: Added() can hold groups even when
    // the call as a whole reports an error.
    for (const RESOURCE_OPRESULT& item : results) {
      if (item.result.code == 0 && item.resource) added_.push_back(item.resource);
    }
  } else {
    result = services_.resources->ModifyResource(group_);
  }
  if (result.code != 0) {
    services_.notifier->ShowMessage(this, kGroupSaveFailed);
    return;
  }
  accept();
}
