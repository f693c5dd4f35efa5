#pragma once
// The resource manager's step of server initialisation and shut-down.
#include "server/resource_mgr.h"
#include "server/server_component.h"

class CResourceManagerStep : public IServerComponent {
 public:
  explicit CResourceManagerStep(CLORQResourceMgr& manager = CLORQResourceMgr::Instance()) : manager_(manager) {}

  // Loads the providers; without a main provider the step fails with {0x1000, 0x10001}. Otherwise reads
  // the incompatible applications, registers the manager's own observers and replays every stored
  // resource to the add observers registered so far.
  RESULT_PAIR Init() override;
  // Lets go of the providers.
  void Uninit() override;

 private:
  CLORQResourceMgr& manager_;
};
