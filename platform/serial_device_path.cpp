/*
 * Turns a COM number into a device path, the first non-empty source winning, without looking
 * whether the device exists.
 */
#include "platform/serial_device_path.h"

#include <cstdlib>
#include <string>

#include "platform/ini_file.h"

namespace platform {

std::optional<std::filesystem::path> SerialDevicePath(unsigned comNumber, const std::filesystem::path& configIni) {
  if (comNumber == 0 || comNumber > kMaxComNumber) return std::nullopt;
  const std::string key = ComPortName(comNumber);
  if (const char* fromEnv = std::getenv(("ZEMB_" + key).c_str()); fromEnv && *fromEnv) return fromEnv;
  if (!configIni.empty()) {
    std::string configured = IniGetString("SerialPorts", key, "", 4096, configIni);
    if (!configured.empty()) return configured;
  }
  // COM numbers start at 1, ttyS numbers at 0: COM1 gives /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(comNumber - 1);
}

}  // namespace platform
