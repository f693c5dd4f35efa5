#pragma once
// A component that server initialisation brings up and server shut-down takes down. The components of
// later subsystems reach the sequence through this interface; until they exist, a stand-in takes their
// place.
#include "core/result_pair.h"

class IServerComponent {
 public:
  virtual ~IServerComponent() = default;
  // Brings the component up; a code other than 0 stops server initialisation at this step.
  virtual RESULT_PAIR Init() = 0;
  // Takes down what Init (or later use) brought up; called once at shut-down, whether or not Init ran or
  // succeeded.
  virtual void Uninit() = 0;
};

// Stands in for a component that is not built yet: comes up successfully and does nothing else.
class CStandInComponent : public IServerComponent {
 public:
  RESULT_PAIR Init() override { return {0, result_module::kServer}; }
  void Uninit() override {}
};
