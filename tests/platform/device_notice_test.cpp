// Device faults reach the listener once per change, and a listener installed late hears of the faults
// that are current.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device_notice.h"
#include "test_support.h"

namespace {

using platform::DEVICE_NOTICE;
using platform::DeviceFault;
using platform::DeviceKind;

class DeviceNotices : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetDeviceNoticeListener({}); }
  void Listen() {
    platform::SetDeviceNoticeListener([this](const DEVICE_NOTICE& notice) {
      std::lock_guard lock(mutex_);
      heard_.push_back(notice);
    });
  }
  std::vector<DEVICE_NOTICE> Heard() {
    std::lock_guard lock(mutex_);
    return std::exchange(heard_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<DEVICE_NOTICE> heard_;
};

TEST_F(DeviceNotices, OnlyChangesReachTheListenerOnePerDevice) {
  Listen();
  const DEVICE_NOTICE refused{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kCannotConnect,
                              "Connection refused"};
  const DEVICE_NOTICE unreachable{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1",
                                  DeviceFault::kCannotConnect, "No route to host"};
  const DEVICE_NOTICE writeFailed{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kWriteFailed,
                                  "Broken pipe"};
  const DEVICE_NOTICE works{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kNone, ""};
  const DEVICE_NOTICE wallLine{DeviceKind::kWall, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kHungUp, ""};
  const DEVICE_NOTICE withdrawn{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kNoLongerDriven,
                                ""};
  struct Step {
    DEVICE_NOTICE reported;
    bool heard;
  } steps[] = {
      {works, false},        // nothing was wrong
      {refused, true},       //
      {refused, false},      // the same fault again, as every send retries
      {unreachable, true},   // the same fault for another reason
      {writeFailed, true},   // another fault
      {wallLine, true},      // another kind of device under the same OID and port
      {works, true},         // the matrix works again; the wall's line still fails
      {works, false},
      {withdrawn, false},    // no fault to withdraw
      {refused, true},
      {withdrawn, true},     // no longer driven: the fault goes
      {works, false},        // and nothing is known that could work again
      {refused, true},
  };
  for (const Step& step : steps) {
    platform::ReportDeviceNotice(step.reported);
    EXPECT_EQ(Heard(), step.heard ? std::vector<DEVICE_NOTICE>{step.reported} : std::vector<DEVICE_NOTICE>{});
  }
  // A listener installed now hears of the two current faults, and of nothing else.
  Listen();
  EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{wallLine, refused}));
  platform::ReportDeviceNotice(works);
  platform::ReportDeviceNotice({DeviceKind::kWall, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kNone, ""});
  EXPECT_EQ(Heard().size(), 2u);
}

// A matrix that works again after commands meant for it were lost keeps its line, which says what to do: the device
// working on says nothing new, its next fault replaces the line, and once it is no longer driven there (its address
// changed) the line goes. A listener installed later hears of it as of a fault.
TEST_F(DeviceNotices, AMatrixsLineThatSaysItWorksAgainStaysUntilItsNextFaultOrItIsNoLongerDriven) {
  Listen();
  const DEVICE_NOTICE lost{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kWriteFailed,
                           "1 of 1 command not sent: no connection (Connection refused)"};
  const DEVICE_NOTICE worksAgain{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kNone, "",
                                 true};
  const DEVICE_NOTICE works{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kNone, ""};
  const DEVICE_NOTICE withdrawn{DeviceKind::kMatrix, "ZEMB_MATRIX.a", "TCP://127.0.0.1:1", DeviceFault::kNoLongerDriven,
                                ""};
  struct Step {
    DEVICE_NOTICE reported;
    bool heard;
  } steps[] = {
      {lost, true},
      {worksAgain, true},
      {works, false},       // working on: the line stays
      {worksAgain, false},  // the same line
      {lost, true},         // its next fault replaces it
      {worksAgain, true},
      {withdrawn, true},    // no longer driven there: the line goes
      {withdrawn, false},
      {worksAgain, false},  // no line to say it
  };
  for (const Step& step : steps) {
    platform::ReportDeviceNotice(step.reported);
    EXPECT_EQ(Heard(), step.heard ? std::vector<DEVICE_NOTICE>{step.reported} : std::vector<DEVICE_NOTICE>{});
  }
  platform::ReportDeviceNotice(lost);
  platform::ReportDeviceNotice(worksAgain);
  Heard();
  Listen();
  EXPECT_EQ(Heard(), std::vector<DEVICE_NOTICE>{worksAgain});
  platform::ReportDeviceNotice(withdrawn);
  EXPECT_EQ(Heard(), std::vector<DEVICE_NOTICE>{withdrawn});
}

TEST_F(DeviceNotices, ReportsFromManyThreadsAreToldOnceEach) {
  Listen();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        platform::ReportDeviceNotice({DeviceKind::kWall, "ZEMB_VWALL.t" + std::to_string(t % 2), "COM9",
                                      i % 100 < 50 ? DeviceFault::kPortMissing : DeviceFault::kNone, ""});
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Whatever the interleaving, faults and recoveries of a device alternate.
  std::map<std::string, DeviceFault> last;
  for (const DEVICE_NOTICE& notice : Heard()) {
    const auto previous = last.find(notice.oid);
    EXPECT_TRUE(previous == last.end() ? notice.fault != DeviceFault::kNone : previous->second != notice.fault);
    last[notice.oid] = notice.fault;
  }
  for (int t = 0; t < 2; ++t) {
    platform::ReportDeviceNotice({DeviceKind::kWall, "ZEMB_VWALL.t" + std::to_string(t), "COM9", DeviceFault::kNone, ""});
  }
}

}  // namespace
