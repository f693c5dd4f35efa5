#pragma once
// The wall manager's step of server initialisation and shut-down.
#include "server/server_component.h"
#include "wall/multi_wall.h"

class CWallManagerStep : public IServerComponent {
 public:
  explicit CWallManagerStep(CMultiWall& manager = CMultiWall::Instance()) : manager_(manager) {}
  RESULT_PAIR Init() override { return manager_.Init(); }
  void Uninit() override { manager_.Uninit(); }

 private:
  CMultiWall& manager_;
};
