#pragma once
// The dialog service that needs nothing but Qt: the beep.
#include "gui/dialogs/dialog_services.h"

class CApplicationBeeper : public IBeeper {
 public:
  void Beep() override;
};
