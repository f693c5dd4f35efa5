// A display unit's serial line that is missing, hangs up or works again is told to the operator under the
// name of every wall with units on it, once per change; a wall that goes takes its line back.
#include <gtest/gtest.h>

#include <optional>

#include "platform/device_notice.h"
#include "test_support.h"
#include "unit_wall_fixture.h"
#include "unitlib/cube_transports.h"

namespace {

using namespace unit_wall_test;
using platform::DEVICE_NOTICE;
using platform::DeviceFault;
using platform::DeviceKind;

class SerialLineNotices : public UnitWallTest {
 protected:
  void SetUp() override {
    UnitWallTest::SetUp();
    notices_.emplace();
  }
  void TearDown() override {
    notices_.reset();
    UnitWallTest::TearDown();
  }
  std::vector<DEVICE_NOTICE> Heard() { return notices_->Take(); }
  RESULT_PAIR SendOn(int com, std::string_view setting = "9600,N,8,1") {
    const std::uint8_t bytes[] = {0xD6, 0x11, 0x11, 0x10, 0x01, 0xD6};
    return transport_.Send(com, bytes, setting);
  }
  static DEVICE_NOTICE Line(const std::string& wall, DeviceFault fault, std::string detail = {}) {
    return {DeviceKind::kWall, wall, "COM231", fault, std::move(detail)};
  }

  CCubeSDKKeltoClient transport_{Library()};

 private:
  std::optional<test_support::DeviceNoticeCapture> notices_;
};

TEST_F(SerialLineNotices, EveryWallOnAMissingLineIsToldOnceAndTheLineGoesWhenItOpens) {
  {
    test_support::ScopedEnv missing("ZEMB_COM231", "/nonexistent/ttyS230");
    ASSERT_EQ(Register("ZEMB_VWALL.north", 1, 2, Grid(1, 2, "T-707", SerialUrl(231))), kOk);
    ASSERT_EQ(Register("ZEMB_VWALL.south", 1, 1, Grid(1, 1, "T-707", SerialUrl(231))), kOk);
    EXPECT_NE(SendOn(231), kLineOk);
    EXPECT_NE(SendOn(231), kLineOk);
    // The second wall was registered on a line already known to be missing; the sends tell nothing new.
    EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{
                           Line("ZEMB_VWALL.north", DeviceFault::kPortMissing, "/nonexistent/ttyS230"),
                           Line("ZEMB_VWALL.south", DeviceFault::kPortMissing, "/nonexistent/ttyS230")}));
  }
  PointAt(231);
  EXPECT_EQ(SendOn(231), kLineOk);
  EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{Line("ZEMB_VWALL.north", DeviceFault::kNone),
                                                 Line("ZEMB_VWALL.south", DeviceFault::kNone)}));
  EXPECT_EQ(SendOn(231), kLineOk);
  EXPECT_TRUE(Heard().empty());

  // Without a setting to apply again, the hang-up meets the write, where the layer drops the port.
  line_.HangUp();
  EXPECT_NE(SendOn(231, ""), kLineOk);
  const std::vector<DEVICE_NOTICE> hungUp = Heard();
  ASSERT_EQ(hungUp.size(), 2u);
  EXPECT_EQ(hungUp[0], Line("ZEMB_VWALL.north", DeviceFault::kHungUp));
  EXPECT_EQ(hungUp[1], Line("ZEMB_VWALL.south", DeviceFault::kHungUp));

  // A wall taken off the library withdraws its line, without saying that it works; the other wall's stays.
  ASSERT_EQ(funcs.RemoveCubeWall("ZEMB_VWALL.south"), kOk);
  EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{Line("ZEMB_VWALL.south", DeviceFault::kNoLongerDriven)}));
}

}  // namespace
