#pragma once
// Creates a resource group under a parent group, or renames one. It stores through the resource manager;
// the views learn of the change from the resource message that follows.
#include <cstdint>

#include <QDialog>

#include "core/group_record.h"
#include "core/lorq_resource.h"
#include "gui/view_services.h"

class QLineEdit;
class QPushButton;

class CZEMBGroupDlg : public QDialog {
 public:
  // A new group of members of memberType under parentGroup (null: a placeholder without OID).
  CZEMBGroupDlg(const VIEW_SERVICES& services, const LORQ_RESOURCE_PTR& parentGroup, std::int32_t memberType,
                QWidget* parent = nullptr);
  // Renames group, which lies in parentGroup; a null group makes a new one.
  CZEMBGroupDlg(const VIEW_SERVICES& services, const LORQ_RESOURCE_PTR& group, const LORQ_RESOURCE_PTR& parentGroup,
                std::int32_t memberType, QWidget* parent = nullptr);

  bool IsNew() const { return isNew_; }
  const std::shared_ptr<GROUP_RESOURCE>& Group() const { return group_; }
  // The groups whose addition succeeded.
  const LORQ_RESOURCE_LIST& Added() const { return added_; }
  // Stores the group; ends the dialog with OK when that succeeded, else says why and stays open.
  void Save();

 private:
  void Build();

  VIEW_SERVICES services_;
  LORQ_RESOURCE_PTR parentGroup_;
  std::int32_t memberType_;
  std::shared_ptr<GROUP_RESOURCE> group_;
  bool isNew_ = true;
  LORQ_RESOURCE_LIST added_;
  QLineEdit* nameEdit_ = nullptr;
};

// The text that names a resource's group in the edit dialogs: the group's name as names are shown, or the
// type's caption for the type's root group and for a group without OID or name.
std::string GroupLabelText(const LORQ_RESOURCE_PTR& group, std::int32_t memberType, std::string_view language);
