#include "gui/dialogs/standard_channel_services.h"

#include <QApplication>

#include "devctrl/cube_sdk_dll.h"
#include "gui/resource_picker.h"
#include "platform/serial_port_names.h"
#include "server/resource_mgr.h"

namespace {

// The batch's own answer, or the first record that failed when the batch answered success.
RESULT_PAIR BatchResult(const RESULT_PAIR& summary, const RESOURCE_OPRESULT_LIST& results) {
  if (summary.code != 0) return summary;
  for (const RESOURCE_OPRESULT& result : results) {
    if (result.result.code != 0) return result.result;
  }
  return summary;
}

}  // namespace

RESULT_PAIR CResourceManagerEditor::AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) {
  RESOURCE_OPRESULT_LIST results;
  VMSG_LIST messages;
  const RESULT_PAIR summary = manager_.AddResources(kLocalAdminOid, groupOid, records, results, messages);
  return BatchResult(summary, results);
}

RESULT_PAIR CResourceManagerEditor::ModifyResources(const LORQ_RESOURCE_LIST& records) {
  // One by one, so that each change's message is posted; the first failure ends the batch.
  for (const LORQ_RESOURCE_PTR& record : records) {
    const RESULT_PAIR result = manager_.ModifyResource(record, true);
    if (result.code != 0) return result;
  }
  return {0, result_module::kServer};
}

RESULT_PAIR CResourceManagerEditor::DeleteResources(const LORQ_RESOURCE_LIST& records) {
  RESOURCE_OPRESULT_LIST results;
  VMSG_LIST messages;
  const RESULT_PAIR summary = manager_.DeleteResources(kLocalAdminOid, records, results, messages);
  return BatchResult(summary, results);
}

LORQ_RESOURCE_LIST CResourceManagerEditor::QueryResources(std::int32_t type, const std::vector<std::string>& oids) {
  LORQ_RESOURCE_LIST requests, found;
  for (const std::string& oid : oids) requests.push_back(std::make_shared<LORQ_RESOURCE>(oid, type, std::string()));
  RESOURCE_OPRESULT_LIST results;
  manager_.QueryResources(requests, type, true, found, results);
  return found;
}

std::vector<std::string> CResourceManagerEditor::EnumXmlUiModels(std::int32_t type) {
  std::vector<std::string> names;
  manager_.EnumXmlUiModels(type, names);
  return names;
}

RESULT_PAIR CCubeLibraryBinding::GetCubeChannelProperty(const std::string& wallOid, GRID_POINT cell,
                                                        CUBE_HARDWAREINFO& info) {
  return library_.GetCubeChannelProperty(wallOid, cell, info);
}

RESULT_PAIR CCubeLibraryBinding::EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models) {
  return library_.EnumCubeModels(models);
}

std::vector<std::string> CSystemSerialPorts::KnownPorts() { return platform::KnownSerialPortNames(configIni_); }

void CSystemBeep::Beep() { QApplication::beep(); }

LORQ_RESOURCE_LIST CResourcePickerDialog::PickResources(QWidget* owner, std::int32_t type,
                                                        const std::set<std::int32_t>& kinds, bool multiple) {
  CZEMBDlgContanier picker(views_, type, &kinds, !multiple, owner);
  LORQ_RESOURCE_LIST chosen;
  if (RunModalDialog(views_, picker) != QDialog::Accepted || !picker.GetSelectedResources(chosen)) return {};
  return chosen;
}
