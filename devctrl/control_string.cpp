/*
 * Reads the parts of a matrix's control string (link kind, query values, COM number, host and
 * port) and composes such a string from a device's extra settings. Nothing is kept between calls:
 * each reader scans the given text afresh, and the composer tries TCP, then UDP, then serial.
 */
#include "devctrl/control_string.h"

#include <arpa/inet.h>

#include "core/url_utils.h"
#include "platform/text.h"

namespace {

bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The pointer leads into the caller's map, so it holds as long as that entry does; null tells a
// missing key from an empty value.
const std::string* Find(const TEXT_MAP& map, const char* key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

COMM_PORT_KIND CommPortKindOf(std::string_view controlString) {
  if (HasPrefixNoCase(controlString, "Kelto://")) return COMM_PORT_KIND::kSerial;
  if (HasPrefixNoCase(controlString, "TCP://")) return COMM_PORT_KIND::kTcp;
  if (HasPrefixNoCase(controlString, "UDP://")) return COMM_PORT_KIND::kUdp;
  return COMM_PORT_KIND::kNone;
}

std::string ControlStringValue(std::string_view controlString, std::string_view key) {
  std::ptrdiff_t start = -1;
  std::ptrdiff_t end = -1;
  FindQueryValue(key, controlString, start, end);
  std::string value;
  SubstrSpan(controlString, start, end, value);
  return value;
}

int ControlStringComNumber(std::string_view controlString) {
  std::ptrdiff_t start = -1;
  std::ptrdiff_t end = -1;
  FindQueryValue("COM", controlString, start, end);
  int number = 0;
  ParseIntSpan(controlString, start, end, number);
  return number;
}

NET_PEER ParseNetPeer(std::string_view controlString) {
  NET_PEER peer;
  GetUrlHost(controlString, peer.host);
  in_addr address{};
  if (inet_pton(AF_INET, peer.host.c_str(), &address) == 1) peer.address = ntohl(address.s_addr);
  const int port = GetUrlPort(controlString, 0);
  // The range is tested before the cast, which would turn 65537 into port 1.
  if (port > 0 && port <= 0xFFFF) peer.port = static_cast<std::uint16_t>(port);
  return peer;
}

std::optional<std::string> BuildExtraControlString(const TEXT_MAP& extra) {
  const auto network = [&](const char* addressKey, const char* portKey, const char* prefix) -> std::optional<std::string> {
    const auto* address = Find(extra, addressKey);
    const auto* port = Find(extra, portKey);
    if (!address || !port || *address == "0.0.0.0") return std::nullopt;
    return std::string(prefix) + *address + ":" + *port;
  };
  if (auto tcp = network("S.IPAddr", "S.NetPort", "TCP://")) return tcp;
  if (auto udp = network("S.UIPAddr", "S.UNetPort", "UDP://")) return udp;
  const auto* serial = Find(extra, "S.SerialPort");
  const auto* baud = Find(extra, "S.BauRate");
  if (!serial || !baud) return std::nullopt;
  std::string_view number = *serial;
  // "COM12" gives "12"; a value without "COM", such as "12", is used whole.
  if (const auto com = number.find("COM"); com != std::string_view::npos) number.remove_prefix(com + 3);
  return "Kelto://0.0.0.0/COM=" + std::string(number) + "&setting=" + *baud;
}
