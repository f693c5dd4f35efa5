#pragma once
// Where the serial port "COM<n>" of the installation lives on this machine.
#include <filesystem>
#include <optional>

namespace platform {

inline constexpr unsigned kMaxComNumber = 255;

// The device path of COM<n>: the environment variable ZEMB_COM<n> when set and not empty; else the value
// of key COM<n> in section [SerialPorts] of configIni when given there and not empty; else /dev/ttyS<n-1>.
// nullopt for 0 and numbers above 255, which name no port.
std::optional<std::filesystem::path> SerialDevicePath(unsigned comNumber, const std::filesystem::path& configIni);

}  // namespace platform
