/*
 * Runs a dialog through the services' runner, or exec() without one, and stores single records
 * through the list request.
 */
#include "gui/dialogs/dialog_services.h"

#include <QDialog>

int RunModalDialog(const DIALOG_SERVICES& services, QDialog& dialog) {
  return services.runDialog ? services.runDialog(dialog) : dialog.exec();
}

RESULT_PAIR AddRecord(IResourceService& resources, const std::string& groupOid, const LORQ_RESOURCE_PTR& record) {
  // Required by the call but dropped afterwards: the caller gets only the overall outcome.
  RESOURCE_OPRESULT_LIST results;
  return resources.AddResources(groupOid, {record}, results);
}
