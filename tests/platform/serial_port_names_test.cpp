/*
 * Checks that a COM port is listed only when its path leads to a character device, using a
 * pseudo-terminal, a plain file and a missing path, each set through an environment variable.
 */
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <algorithm>

#include "platform/serial_port_names.h"
#include "test_support.h"

namespace {

using test_support::ScopedEnv;

bool Lists(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(SerialPortNamesTest, PortsWhoseDeviceIsACharacterDeviceAreListed) {
  int controller = -1, terminal = -1;
  char path[256] = {};
  // Both ends stay open until the checks are done, as the terminal's path goes away with its
  // controlling end.
  ASSERT_EQ(openpty(&controller, &terminal, path, nullptr, nullptr), 0);
  test_support::TempFolder folder;
  const auto plainFile = folder.Path() / "not-a-port";
  test_support::WriteBytes(plainFile, "x");
  ScopedEnv pty("ZEMB_COM200", std::string(path));
  ScopedEnv file("ZEMB_COM201", plainFile.string());
  ScopedEnv missing("ZEMB_COM202", (folder.Path() / "gone").string());
  const auto names = platform::KnownSerialPortNames({});
  EXPECT_TRUE(Lists(names, "COM200"));
  EXPECT_FALSE(Lists(names, "COM201"));
  EXPECT_FALSE(Lists(names, "COM202"));
  // The order is by number, not by text, which would put COM10 before COM2.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
  }));
  ::close(controller);
  ::close(terminal);
}

}  // namespace
