#pragma once
// The control strings of matrix devices: "Kelto://0.0.0.0/COM=3&setting=9600,N,8,1" (a local serial port),
// "TCP://192.168.1.20:4001" and "UDP://192.168.1.20:4001".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/lorq_resource.h"

enum class COMM_PORT_KIND : std::uint8_t { kNone, kSerial, kTcp, kUdp };

// The port kind named by the string's prefix ("Kelto://", "TCP://", "UDP://", compared without regard to
// case); kNone for any other text.
COMM_PORT_KIND CommPortKindOf(std::string_view controlString);

// The value of key ("COM", "SETTING"; any case) in the query part: from after "key=" to the next "&" or the
// end. The key counts only at the start of the text or after "/", "&" or "?", never inside another word.
// Empty when absent.
std::string ControlStringValue(std::string_view controlString, std::string_view key);

// The COM number of a serial control string ("COM" read as a decimal number; 0 when absent).
int ControlStringComNumber(std::string_view controlString);

// The network peer of "TCP://host:port" or "UDP://host:port": host is the text after "://" up to ":" or
// "/"; address is host read as a dotted IPv4 address (0 when it is not one), in host byte order; port is
// the number after the host's ":" (0 when absent or out of range).
struct NET_PEER {
  std::string host;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};
NET_PEER ParseNetPeer(std::string_view controlString);

// The control string of a device's second port, from its extra settings, by the first rule that applies:
// "S.IPAddr" and "S.NetPort" with an address other than 0.0.0.0 give "TCP://addr:port"; "S.UIPAddr" and
// "S.UNetPort" likewise give "UDP://addr:port"; "S.SerialPort" and "S.BauRate" give
// "Kelto://0.0.0.0/COM=<n>&setting=<baud>", n being the serial-port value after its first "COM".
std::optional<std::string> BuildExtraControlString(const TEXT_MAP& extra);
