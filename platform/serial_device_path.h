#pragma once
// Where the serial port "COM<n>" of the installation lives on this machine.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

inline constexpr unsigned kMaxComNumber = 255;

// "COM<n>": how the dialogs, the device faults and the operator action's links name the port, so that the
// units and a matrix on one port are the same link.
inline std::string ComPortName(unsigned comNumber) { return "COM" + std::to_string(comNumber); }

// The device path of COM<n>: the environment variable ZEMB_COM<n> when set and not empty; else the value
// of key COM<n> in section [SerialPorts] of configIni when given there and not empty; else /dev/ttyS<n-1>.
// nullopt for 0 and numbers above 255, which name no port.
std::optional<std::filesystem::path> SerialDevicePath(unsigned comNumber, const std::filesystem::path& configIni);

}  // namespace platform
