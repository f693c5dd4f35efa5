#pragma once
// The scene dialog: a scene is not drawn but taken from a wall. A new scene captures the windows open on
// the wall the wall view shows; "刷新" captures them again; the list shows the scene's windows, and Save
// stores the scene.
#include <QDialog>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/scene_records.h"
#include "gui/dialogs/dialog_services.h"
#include "gui/dialogs/scene_capture.h"
#include "gui/ui_text.h"

class QLineEdit;
class QTableWidget;

class CZEMBModeDlg : public QDialog {
 public:
  // scene empty: a new scene, on the stored wall of OID shownWallOid (the wall in the wall view), or on the
  // first stored wall when that one is not stored. group empty: none.
  CZEMBModeDlg(QWidget* owner, const DIALOG_SERVICES& services, const LORQ_RESOURCE_PTR& scene,
               const LORQ_RESOURCE_PTR& group, const std::string& shownWallOid);

  void accept() override;  // Save; ends with 1 once stored
  void reject() override { done(2); }
  // "刷新": takes the wall's windows again.
  void Refresh();

  const MODE_RESOURCE& Scene() const { return *scene_; }
  bool IsNew() const { return isNew_; }

 private:
  void BuildControls();
  void LoadScene(const LORQ_RESOURCE_PTR& scene, const std::string& shownWallOid);
  void CaptureWall();
  void CollectSources();
  void FillWindows();
  const char* Text(const UI_TEXT_PAIR& pair) const;

  const DIALOG_SERVICES services_;
  std::shared_ptr<MODE_RESOURCE> scene_;
  LORQ_RESOURCE_PTR group_;
  bool isNew_ = true;
  std::map<std::string, LORQ_RESOURCE_PTR> sources_;  // the windows' signal sources by OID
  std::uint32_t widthLimit_ = kNoCaptureLimit;
  std::uint32_t heightLimit_ = kNoCaptureLimit;

  QLineEdit* name_ = nullptr;
  QLineEdit* groupName_ = nullptr;
  QTableWidget* list_ = nullptr;
};
