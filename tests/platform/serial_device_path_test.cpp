/*
 * Checks that a COM number becomes a device path by its environment variable first, then its ini
 * entry, then the built-in /dev/ttyS name, and that numbers outside 1 to 255 give none.
 */
#include <gtest/gtest.h>

#include "platform/serial_device_path.h"
#include "test_support.h"

namespace {

using platform::SerialDevicePath;
using test_support::ScopedEnv;

class SerialDevicePathTest : public ::testing::Test {
 protected:
  std::filesystem::path Ini(const std::string& content) {
    const auto file = folder_.Path() / "Config.INI";
    test_support::WriteBytes(file, content);
    return file;
  }
  test_support::TempFolder folder_;
  // A ZEMB_COM3 set outside the test would otherwise decide the COM3 cases.
  ScopedEnv com3_{"ZEMB_COM3", std::nullopt};
};

// The system counts its ports from 0, so COM3 is ttyS2.
TEST_F(SerialDevicePathTest, ComNMapsToTheNthSystemPortByDefault) {
  EXPECT_EQ(SerialDevicePath(1, {}), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath(3, folder_.Path() / "missing.ini"), "/dev/ttyS2");
  EXPECT_EQ(SerialDevicePath(255, {}), "/dev/ttyS254");
}

TEST_F(SerialDevicePathTest, NumbersThatNameNoPortAreRefused) {
  EXPECT_FALSE(SerialDevicePath(0, {}).has_value());
  EXPECT_FALSE(SerialDevicePath(256, {}).has_value());
  // Even a variable set for COM0 does not make 0 a port.
  ScopedEnv zero("ZEMB_COM0", "/dev/pts/9");
  EXPECT_FALSE(SerialDevicePath(0, {}).has_value());
}

TEST_F(SerialDevicePathTest, ConfigIniNamesAnotherDeviceAndTheEnvironmentOverridesBoth) {
  const auto ini = Ini("[serialports]\r\ncom3 = /dev/ttyUSB0\r\nCOM4=\r\n");
  EXPECT_EQ(SerialDevicePath(3, ini), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath(4, ini), "/dev/ttyS3");  // an empty value names nothing
  {
    ScopedEnv env("ZEMB_COM3", "/dev/pts/7");
    EXPECT_EQ(SerialDevicePath(3, ini), "/dev/pts/7");
  }
  // An empty variable counts as none, so the ini entry decides again.
  ScopedEnv empty("ZEMB_COM3", "");
  EXPECT_EQ(SerialDevicePath(3, ini), "/dev/ttyUSB0");
}

}  // namespace
