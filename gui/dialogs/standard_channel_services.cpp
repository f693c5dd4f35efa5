/*
 * Thin adapters that pass each call on to the cube library, the platform's serial port lookup or a
 * modal picker dialog.
 */
#include "gui/dialogs/standard_channel_services.h"

#include "devctrl/cube_sdk_dll.h"
#include "gui/resource_picker.h"
#include "platform/serial_port_names.h"

RESULT_PAIR CCubeLibraryBinding::GetCubeChannelProperty(const std::string& wallOid, GRID_POINT cell,
                                                        CUBE_HARDWAREINFO& info) {
  return library_.GetCubeChannelProperty(wallOid, cell, info);
}

RESULT_PAIR CCubeLibraryBinding::EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models) {
  return library_.EnumCubeModels(models);
}

std::vector<std::string> CSystemSerialPorts::KnownPorts() { return platform::KnownSerialPortNames(configIni_); }

LORQ_RESOURCE_LIST CResourcePickerDialog::PickResources(QWidget* owner, std::int32_t type,
                                                        const std::set<std::int32_t>& kinds, bool multiple) {
  // The picker takes the opposite sense of multiple, hence the negation.
  CZEMBDlgContanier picker(views_, type, &kinds, !multiple, owner);
  LORQ_RESOURCE_LIST chosen;
  // A cancelled dialog and a selection that could not be fetched both give an empty list, so the
  // caller cannot tell them apart.
  if (RunModalDialog(views_, picker) != QDialog::Accepted || !picker.GetSelectedResources(chosen)) return {};
  return chosen;
}
