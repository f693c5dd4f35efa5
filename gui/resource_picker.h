#pragma once
// The modal resource picker: a signal view of one resource type in a dialog. The caller reads the records
// chosen from the embedded list after the dialog has ended with OK; a double click on a record ends it so.
#include <cstdint>
#include <set>

#include <QDialog>

#include "gui/view_services.h"

class CZEMBSignalView;
class QCheckBox;

class CZEMBDlgContanier : public QDialog {
 public:
  // filter: signal-type codes the records must carry (null: all); not kept after construction.
  CZEMBDlgContanier(const VIEW_SERVICES& services, std::int32_t resourceType, const std::set<std::int32_t>* filter,
                    bool singleSelection, QWidget* parent = nullptr);

  CZEMBSignalView& View() const { return *view_; }
  // The records selected in the list, in list order; true when there are any.
  bool GetSelectedResources(LORQ_RESOURCE_LIST& out) const;

 private:
  CZEMBSignalView* view_;
};
