#pragma once
// The edit handlers of the scheme tree and the scene tree: editing opens the plan or scene dialog;
// activating a plan opens it for execution, activating a scene applies it to its wall at once.
#include <functional>
#include <string>

#include "gui/dialogs/dialog_services.h"
#include "gui/edit_resource.h"

class CZEMBEditPlan : public IZEMBEditResource {
 public:
  explicit CZEMBEditPlan(const DIALOG_SERVICES& services) : services_(services) {}
  void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                    LORQ_RESOURCE_LIST& saved) override;
  void OnItemActivated(const LORQ_RESOURCE_PTR& record) override;

 private:
  const DIALOG_SERVICES services_;
};

class CZEMBEditMode : public IZEMBEditResource {
 public:
  // shownWall: the OID of the wall the wall view shows, on which a new scene is taken.
  CZEMBEditMode(const DIALOG_SERVICES& services, std::function<std::string()> shownWall)
      : services_(services), shownWall_(std::move(shownWall)) {}
  void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                    LORQ_RESOURCE_LIST& saved) override;
  void OnItemActivated(const LORQ_RESOURCE_PTR& record) override;

 private:
  const DIALOG_SERVICES services_;
  const std::function<std::string()> shownWall_;
};
