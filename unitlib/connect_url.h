#pragma once
// Control URLs of display units and the two service addresses: "Hestra://host:port/SYSID=n&MSGPORT=m" for the
// controller service, "Kelto://host:port/COM=n&SETTING=9600,N,8,1" for the serial service. Matched without
// regard to case: the text is upper-cased first.
#include <cstdint>
#include <string>
#include <string_view>

namespace link_kind {
inline constexpr std::int32_t kControllerService = 0;
inline constexpr std::int32_t kSerialService = 1;
inline constexpr std::int32_t kNone = 255;
}  // namespace link_kind

namespace url_found {
inline constexpr std::uint8_t kScheme = 0x01;
inline constexpr std::uint8_t kHost = 0x02;
inline constexpr std::uint8_t kPort = 0x04;
inline constexpr std::uint8_t kMessagePort = 0x08;
inline constexpr std::uint8_t kSystemId = 0x10;
inline constexpr std::uint8_t kSerialPort = 0x20;
inline constexpr std::uint8_t kSerialSetting = 0x40;
}  // namespace url_found

inline constexpr std::uint16_t kDefaultServicePort = 5800;
inline constexpr std::uint16_t kDefaultMessagePort = 5801;
inline constexpr std::uint16_t kDefaultSerialServicePort = 5962;
inline constexpr const char* kDefaultServiceHost = "127.0.0.1";
inline constexpr const char* kDefaultSerialSetting = "115200,N,8,1";

struct CONNECT_URL {
  std::string serialSetting = kDefaultSerialSetting;
  std::string text;  // the URL, upper-cased
  std::string host = kDefaultServiceHost;
  std::int32_t systemId = -1;
  std::uint8_t found = 0;  // url_found bits of what the text gave
  std::int32_t kind = link_kind::kNone;
  std::uint16_t port = kDefaultServicePort;
  std::uint8_t serialPort = 1;  // COM number
  std::uint16_t messagePort = kDefaultMessagePort;
};

// "HESTRA" anywhere makes a controller-service URL, else "KELTO" a serial-service one, else nothing is read.
CONNECT_URL ParseConnectUrl(std::string_view text);
