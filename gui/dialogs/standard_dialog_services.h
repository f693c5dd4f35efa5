#pragma once
// The dialog services that need nothing but Qt and the views: the resource picker and the beep.
#include "gui/dialogs/dialog_services.h"

class CViewResourcePicker : public IResourceChooser {
 public:
  // services outlives the picker.
  explicit CViewResourcePicker(const VIEW_SERVICES& services) : services_(services) {}
  std::optional<LORQ_RESOURCE_LIST> Pick(QWidget* owner, std::int32_t type, bool several) override;

 private:
  const VIEW_SERVICES& services_;
};

class CApplicationBeeper : public IBeeper {
 public:
  void Beep() override;
};
