// A change that closes windows (a wall's geometry changed, a wall refused, units deleted) is one operator
// action: every window it closes gives its matrix switching back within that one action, so a matrix that went
// away is waited for once per change, not once per window.
#include <functional>

#include "open_close_fixture.h"
#include "platform/device_action.h"

namespace {

// Notes the operator action under way at each release.
class ActionNotingControllers : public RecordingControllers {
 public:
  void Release(const DEVICE_SWITCH_MAP& requests) override {
    actions.push_back(platform::DeviceAction::Current());
    RecordingControllers::Release(requests);
  }
  std::vector<const platform::DeviceAction*> actions;
};

class ChangeActionTest : public OpenCloseTest {
 protected:
  ChangeActionTest() { services.controllers = &noting; }

  // Opens three windows, makes the change, and expects their releases in one action that ends with it.
  void ExpectOneActionFor(const std::function<void(const WALL_RESOURCE&)>& change) {
    const auto wall = UnitWall();
    for (int cell = 0; cell < 3; ++cell) {
      ASSERT_EQ(Open(*wall, {UnitRequest(cell + 1, cell / 2, cell % 2)}), wallcode::kOk);
    }
    noting.actions.clear();
    ASSERT_EQ(platform::DeviceAction::Current(), nullptr);
    change(*wall->WallResource());
    ASSERT_EQ(noting.actions.size(), 3u) << "each window gives its matrix switching back";
    EXPECT_NE(noting.actions.front(), nullptr);
    for (const auto* action : noting.actions) EXPECT_EQ(action, noting.actions.front());
    EXPECT_EQ(platform::DeviceAction::Current(), nullptr) << "the action ends with the change";
  }

  ActionNotingControllers noting;
};

TEST_F(ChangeActionTest, AWallWhoseGeometryChangesClosesItsWindowsInOneAction) {
  ExpectOneActionFor([&](const WALL_RESOURCE& record) {
    auto wider = std::make_shared<WALL_RESOURCE>(record);
    wider->wallwidth += 10;
    resources.NotifyObservers({{restype::kWall, {wider}}}, ResourceChange::kModify);
  });
}

TEST_F(ChangeActionTest, AWallRefusedClosesItsWindowsInOneAction) {
  ExpectOneActionFor([&](const WALL_RESOURCE& record) {
    auto refused = std::make_shared<WALL_RESOURCE>(record);
    refused->row = 0;
    resources.NotifyObservers({{restype::kWall, {refused}}}, ResourceChange::kModify);
  });
}

TEST_F(ChangeActionTest, DeletedUnitsCloseTheWindowsOnThemInOneAction) {
  ExpectOneActionFor([&](const WALL_RESOURCE&) {
    // This fixture's roads name a unit by its input's hop.
    LORQ_RESOURCE_LIST units;
    for (const auto& [row, column] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
      units.push_back(std::make_shared<LORQ_RESOURCE>("IN|" + Unit(row, column), restype::kUnit, ""));
    }
    resources.NotifyObservers({{restype::kUnit, units}}, ResourceChange::kDelete);
  });
}

}  // namespace
