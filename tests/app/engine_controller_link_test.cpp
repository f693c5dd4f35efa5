// The window engine tells the device-controller manager of the matrices an action is about to switch or release:
// the built-in controllers of those matrices begin their TCP connects at once, together.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine_controller_link.h"
#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/default_controller.h"
#include "devctrl/devctrl_fixtures.h"
#include "devctrl/discard_poster.h"
#include "devctrl/tcp_port.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"

namespace {

TEST(EngineControllerLink, TheMatricesAnActionIsAboutToDriveBeginTheirConnects) {
  DiscardPoster poster;
  CLORQResourceMgr resources{[] { return std::shared_ptr<CResDB>(); }, poster};
  DEVCTRL_MGR_OPTIONS options;
  // Serves the seeded scripts under the "SCRIPT_MATRIX" key alone; another key or an unseeded
  // model gets an error pair and leaves text untouched.
  options.fetchData = [](const std::string& key, const std::string& model, std::string& text) {
    for (const auto& [seeded, script] : devctrl_test::SeedMatrixScripts()) {
      if (key == "SCRIPT_MATRIX" && seeded == model) {
        text = script;
        return RESULT_PAIR{};
      }
    }
    return RESULT_PAIR{0x2006, 0x10001};
  };
  CDeviceControllerMgr manager(resources, options);
  ASSERT_EQ(manager.Init(), (RESULT_PAIR{0, 0x10001}));
  sim::MatrixTcpSimulator matrix;
  // With a simulator that accepted, the connect could finish before the check below and
  // IsConnecting would already be false; never accepting keeps it pending.
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kNeverAccept);
  auto device = std::make_shared<MATRIX_RESOURCE>();
  device->oid = "ZEMB_MATRIX.m";
  device->type = restype::kMatrix;
  device->model = "Quelt";
  device->ctrlstring = matrix.ControlString();
  resources.NotifyObservers({{restype::kMatrix, {device}}}, ResourceChange::kAdd);
  // This pointer and port own nothing: they are borrowed from the manager's controller, so both
  // are used only before Uninit.
  const auto* controller = dynamic_cast<const CDefaultController*>(manager.FindController(device->oid).get());
  ASSERT_NE(controller, nullptr);
  const auto* port = dynamic_cast<const CTCP*>(controller->MainPort());
  ASSERT_NE(port, nullptr);

  CEngineControllerLink link(manager);
  {
    // The block bounds the action's lifetime: the connect is checked while the action lives and
    // again once its destructor has run.
    const platform::DeviceAction action;
    // No switch command is given here, so the connect seen next comes from the announcement alone.
    link.Reach({{device->oid, {{1, {1}}}}});
    EXPECT_TRUE(port->IsConnecting());
  }
  EXPECT_FALSE(port->IsConnecting()) << "not used, it ends with the action";
  manager.Uninit();
  SetDevCtrlHost({});
}

}  // namespace
