// A change that closes windows (a wall's geometry changed, a wall refused, units or processors deleted) is one
// operator action: every window it closes gives its devices back within that one action, so a matrix that went
// away is waited for once per change, not once per window, per observer or per type of what was deleted.
#include <functional>

#include "open_close_fixture.h"
#include "platform/device_action.h"

namespace {

// The operator action under way, 0 outside any.
std::uint64_t ActionNow() {
  const platform::DeviceAction* action = platform::DeviceAction::Current();
  return action ? action->Id() : 0;
}

// Notes the operator action under way at each release of a matrix's switching.
class ActionNotingControllers : public RecordingControllers {
 public:
  void Release(const DEVICE_SWITCH_MAP& requests) override {
    actions->push_back(ActionNow());
    RecordingControllers::Release(requests);
  }
  std::vector<std::uint64_t>* actions = nullptr;
};

// And at each release of a processor's channels.
class ActionNotingProcessors : public RecordingProcessorMgr {
 public:
  RESULT_PAIR SetWndFlag(const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                         RESULT_ITEM& item) override {
    actions->push_back(ActionNow());
    return RecordingProcessorMgr::SetWndFlag(processor, input, outputs, item);
  }
  std::vector<std::uint64_t>* actions = nullptr;
};

class ChangeActionTest : public OpenCloseTest {
 protected:
  ChangeActionTest() {
    controllers.actions = &actions;
    processors.actions = &actions;
    services.controllers = &controllers;
    services.processors = &processors;
    processors.plugin = true;
  }

  // Opens three windows on the unit wall and, when one is given, two on the processor wall.
  void OpenWindows(CWall& units, CWall* processorWall) {
    for (int cell = 0; cell < 3; ++cell) {
      ASSERT_EQ(Open(units, {UnitRequest(cell + 1, cell / 2, cell % 2)}), wallcode::kOk);
    }
    for (int cell = 0; processorWall && cell < 2; ++cell) {
      ASSERT_EQ(Open(*processorWall, {Request(11 + cell, wndtype::kDsp, {cell * 100, 0, 100, 100})}), wallcode::kOk);
    }
  }

  // Makes the change and expects the devices of the windows it closes (count of them) given back in one
  // action that ends with it; that action.
  std::uint64_t ExpectOneActionFor(const std::function<void()>& change, std::size_t count) {
    actions.clear();
    EXPECT_EQ(platform::DeviceAction::Current(), nullptr);
    change();
    EXPECT_EQ(actions.size(), count) << "each window gives its devices back";
    for (const std::uint64_t action : actions) {
      EXPECT_NE(action, 0u) << "outside an action";
      EXPECT_EQ(action, actions.front()) << "in an action of its own";
    }
    EXPECT_EQ(platform::DeviceAction::Current(), nullptr) << "the action ends with the change";
    return actions.empty() ? 0 : actions.front();
  }

  LORQ_RESOURCE_LIST UnitRecords() {
    // This fixture's roads name a unit by its input's hop.
    LORQ_RESOURCE_LIST units;
    for (const auto& [row, column] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
      units.push_back(std::make_shared<LORQ_RESOURCE>("IN|" + Unit(row, column), restype::kUnit, ""));
    }
    return units;
  }

  std::vector<std::uint64_t> actions;
  ActionNotingControllers controllers;
  ActionNotingProcessors processors;
};

TEST_F(ChangeActionTest, AWallWhoseGeometryChangesClosesItsWindowsInOneAction) {
  const auto wall = UnitWall();
  OpenWindows(*wall, nullptr);
  auto wider = std::make_shared<WALL_RESOURCE>(*wall->WallResource());
  wider->wallwidth += 10;
  ExpectOneActionFor([&] { resources.NotifyObservers({{restype::kWall, {wider}}}, ResourceChange::kModify); }, 3);
}

TEST_F(ChangeActionTest, AWallRefusedClosesItsWindowsInOneAction) {
  const auto wall = UnitWall();
  OpenWindows(*wall, nullptr);
  auto refused = std::make_shared<WALL_RESOURCE>(*wall->WallResource());
  refused->row = 0;
  ExpectOneActionFor([&] { resources.NotifyObservers({{restype::kWall, {refused}}}, ResourceChange::kModify); }, 3);
}

// A deletion of units, of a processor (which every wall engine observes), or of both at once is one action
// per change; the next change is another.
TEST_F(ChangeActionTest, DeletedUnitsAndProcessorsCloseTheWindowsOnThemInOneActionPerChange) {
  const auto units = UnitWall();
  const auto processorWall = ProcessorWall();
  const LORQ_RESOURCE_PTR processor = std::make_shared<LORQ_RESOURCE>(processorOid, restype::kProcessor, "");
  OpenWindows(*units, processorWall.get());
  const std::uint64_t first = ExpectOneActionFor(
      [&] { resources.NotifyObservers({{restype::kUnit, UnitRecords()}}, ResourceChange::kDelete); }, 3);
  const std::uint64_t second = ExpectOneActionFor(
      [&] { resources.NotifyObservers({{restype::kProcessor, {processor}}}, ResourceChange::kDelete); }, 2);
  EXPECT_NE(second, first);

  OpenWindows(*units, processorWall.get());
  const std::uint64_t both = ExpectOneActionFor([&] {
    resources.NotifyObservers({{restype::kUnit, UnitRecords()}, {restype::kProcessor, {processor}}},
                              ResourceChange::kDelete);
  }, 5);
  EXPECT_NE(both, second);
}

}  // namespace
