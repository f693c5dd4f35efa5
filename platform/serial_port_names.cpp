#include "platform/serial_port_names.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/serial_device_path.h"

namespace platform {

namespace {

// The kernel keeps nodes for UARTs that are not there; their sysfs "type" is 0 (unknown).
bool IsAbsentUart(const std::filesystem::path& device) {
  std::ifstream type("/sys/class/tty/" + device.filename().string() + "/type");
  int value = -1;
  return type >> value && value == 0;
}

}  // namespace

std::vector<std::string> KnownSerialPortNames(const std::filesystem::path& configIni) {
  std::vector<std::string> names;
  for (unsigned n = 1; n <= kMaxComNumber; ++n) {
    const auto path = SerialDevicePath(n, configIni);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) continue;
    if (IsAbsentUart(*path)) continue;
    names.push_back("COM" + std::to_string(n));
  }
  return names;
}

}  // namespace platform
