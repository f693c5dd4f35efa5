/*
 * Translates between a control string and the fields of a dialog. Parsing picks serial or network
 * by the prefix and fills the fields without judging them. Building is strict: it checks the
 * fields in order, returns the first error and writes the result only on success. The serial
 * checks and the address builder can also be called alone, and the choice lists supply values for
 * the dialogs.
 */
#include "gui/dialogs/connection_string.h"

#include <charconv>

#include "core/url_utils.h"
#include "gui/channel_services.h"
#include "platform/serial_device_path.h"
#include "platform/serial_mode.h"
#include "platform/text.h"

namespace {

constexpr int kFallbackPortCount = 16;

// Reports in used how many characters the number took, so the caller decides whether more text may
// follow. A sign, a leading space or a number too large for unsigned gives no value, and used then
// stays as it was.
std::optional<unsigned> ReadDecimal(std::string_view text, std::size_t& used) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  used = static_cast<std::size_t>(end - text.data());
  return value;
}

// Four decimal numbers of 0 to 255 joined by points, each of at most three digits.
bool IsDottedIpv4(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
    std::size_t used = 0;
    const auto value = ReadDecimal(text, used);
    // The digit count refuses 0001, which the value alone would let through; 001 is accepted as 1.
    if (!value || used > 3 || *value > 255) return false;
    text.remove_prefix(used);
  }
  // Anything left after the fourth number, as in 1.2.3.4.5, makes the address invalid.
  return text.empty();
}

std::string QueryValue(std::string_view text, std::string_view key) {
  std::ptrdiff_t start = -1, end = -1;
  FindQueryValue(key, text, start, end);
  std::string value;
  SubstrSpan(text, start, end, value);
  return value;
}

}  // namespace

CONNECTION_FIELDS ParseConnectionString(std::string_view text) {
  CONNECTION_FIELDS fields;
  if (text.size() >= kSerialScheme.size() && platform::EqualsNoCase(text.substr(0, kSerialScheme.size()), kSerialScheme)) {
    // With an empty query value the field is just "COM", which ParseComPortName refuses when the
    // string is built again.
    fields.comPort = "COM" + QueryValue(text, "COM");
    fields.setting = QueryValue(text, "SETTING");
    return fields;
  }
  fields.network = true;
  GetUrlScheme(text, fields.protocol);
  GetUrlHost(text, fields.ip);
  // The 0 for a missing port is refused by BuildConnectionString, so such an address can be shown
  // but needs a port before it builds.
  fields.port = std::to_string(GetUrlPort(text, 0));
  return fields;
}

CONNECTION_ERROR BuildConnectionString(const CONNECTION_FIELDS& fields, std::string& out) {
  if (fields.network) {
    if (fields.ip.empty() || platform::EqualsNoCase(fields.ip, "0.0.0.0") || !IsDottedIpv4(fields.ip)) {
      return CONNECTION_ERROR::kIpAddress;
    }
    std::size_t used = 0;
    const auto port = ReadDecimal(fields.port, used);
    // The number has to take up the whole text, so 80a is refused. The port is then written from
    // its value, which turns 0080 into 80.
    if (!port || used != fields.port.size() || *port == 0 || *port > 65535) return CONNECTION_ERROR::kNetPort;
    out = fields.protocol + "://" + fields.ip + ":" + std::to_string(*port);
    return CONNECTION_ERROR::kNone;
  }
  const std::optional<int> com = ParseComPortName(fields.comPort);
  if (!com) return CONNECTION_ERROR::kSerialPort;
  if (!IsSerialSettingText(fields.setting)) return CONNECTION_ERROR::kSerialSetting;
  out = SerialLinkAddress(*com, fields.setting);
  return CONNECTION_ERROR::kNone;
}

std::optional<int> ParseComPortName(std::string_view text) {
  if (text.substr(0, 3) != "COM") return std::nullopt;
  text.remove_prefix(3);
  std::size_t used = 0;
  const auto number = ReadDecimal(text, used);
  if (!number || *number == 0 || *number > platform::kMaxComNumber) return std::nullopt;
  return static_cast<int>(*number);
}

bool IsSerialSettingText(std::string_view text) {
  // Only whether the text parses matters here; the parsed line is dropped.
  return !text.empty() && platform::ParseSerialMode(text, platform::SERIAL_LINE{}).has_value();
}

std::string SerialLinkAddress(int comNumber, std::string_view setting) {
  return "Kelto://127.0.0.1/COM=" + std::to_string(comNumber) + "&SETTING=" + std::string(setting);
}

std::vector<std::string> SerialPortChoices(ISerialPortNames* ports) {
  // A null source is treated like one that knows no ports, and both lead to the numbered fallback.
  std::vector<std::string> names = ports ? ports->KnownPorts() : std::vector<std::string>{};
  if (names.empty()) {
    for (int n = 1; n <= kFallbackPortCount; ++n) names.push_back("COM" + std::to_string(n));
  }
  return names;
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid; the protocol list works the same way.
const std::vector<std::string>& SerialSettingChoices() {
  // The second choice is the common 115200 rate: a rate of 15200 exists on no line.
  static const std::vector<std::string> choices{"9600,N,8,1", "115200,N,8,1", "57600,N,8,1", "19200,N,8,1"};
  return choices;
}

const std::vector<std::string>& NetworkProtocolChoices() {
  static const std::vector<std::string> choices{"TCP", "UDP"};
  return choices;
}
