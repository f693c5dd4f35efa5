/*
 * Turns a tree's edit and activate events into modal dialogs or, for an activated scene, into a
 * direct application to its wall. Both activation handlers first check the record's type, then use
 * the record as a full plan or scene if it is one, and otherwise fetch it by OID.
 */
#include "gui/dialogs/plan_scene_handlers.h"

#include <QApplication>

#include "core/scene_records.h"
#include "core/type_codes.h"
#include "gui/dialogs/plan_dialog.h"
#include "gui/dialogs/scene_apply.h"
#include "gui/dialogs/scene_dialog.h"

void CZEMBEditPlan::EditResource(std::int32_t, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                                 LORQ_RESOURCE_LIST&) {
  // The last argument picks the dialog's mode: false edits the plan, true, as in OnItemActivated,
  // executes it.
  CZEMBPlanDlg dialog(QApplication::activeWindow(), services_, record, group, false);
  RunModalDialog(services_, dialog);
}

void CZEMBEditPlan::OnItemActivated(const LORQ_RESOURCE_PTR& record) {
  if (!record || record->type != restype::kScheme) return;
  LORQ_RESOURCE_PTR plan = RecordCast<PLAN_RESOURCE>(record);
  if (!plan) plan = RecordCast<PLAN_RESOURCE>(services_.resources->GetResource(restype::kScheme, record->oid));
  // A plan that can be had neither from the record nor from the store opens no dialog.
  if (!plan) return;
  CZEMBPlanDlg dialog(QApplication::activeWindow(), services_, plan, nullptr, true);
  RunModalDialog(services_, dialog);
}

void CZEMBEditMode::EditResource(std::int32_t, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                                 LORQ_RESOURCE_LIST&) {
  // Without a shownWall_ callback the OID is empty, and a new scene then falls back to the first
  // stored wall.
  CZEMBModeDlg dialog(QApplication::activeWindow(), services_, record, group, shownWall_ ? shownWall_() : "");
  RunModalDialog(services_, dialog);
}

void CZEMBEditMode::OnItemActivated(const LORQ_RESOURCE_PTR& record) {
  if (!record || record->type != restype::kScene) return;
  auto scene = RecordCast<MODE_RESOURCE>(record);
  if (!scene) scene = RecordCast<MODE_RESOURCE>(services_.resources->GetResource(record->type, record->oid));
  if (!scene) return;
  ApplySceneAndReport(*services_.scenes, *services_.notifier, *scene);
}
