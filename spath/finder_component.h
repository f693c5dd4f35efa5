#pragma once
// The finder as a step of server initialisation.
#include "server/server_component.h"

class CLORQResourceMgr;
class CSPathFinder;

class CSPathFinderComponent : public IServerComponent {
 public:
  CSPathFinderComponent();  // the program's finder and resource manager
  CSPathFinderComponent(CSPathFinder& finder, CLORQResourceMgr& manager) : finder_(finder), manager_(manager) {}
  RESULT_PAIR Init() override;
  // Only a finder that came up is taken down.
  void Uninit() override;

 private:
  CSPathFinder& finder_;
  CLORQResourceMgr& manager_;
};
