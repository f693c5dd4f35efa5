#pragma once
// The serial ports this machine has, by the installation's names "COM<n>".
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// "COM<n>" for every n from 1 to 255 whose device (SerialDevicePath) is a character device, ascending. A
// built-in UART that the kernel reports as absent (type 0) is left out.
std::vector<std::string> KnownSerialPortNames(const std::filesystem::path& configIni);

}  // namespace platform
