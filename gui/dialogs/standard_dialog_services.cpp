#include "gui/dialogs/standard_dialog_services.h"

#include <QApplication>

#include "gui/resource_picker.h"

std::optional<LORQ_RESOURCE_LIST> CViewResourcePicker::Pick(QWidget* owner, std::int32_t type, bool several) {
  CZEMBDlgContanier picker(services_, type, nullptr, !several, owner);
  if (RunModalDialog(services_, picker) != QDialog::Accepted) return std::nullopt;
  LORQ_RESOURCE_LIST picked;
  picker.GetSelectedResources(picked);
  return picked;
}

void CApplicationBeeper::Beep() { QApplication::beep(); }
