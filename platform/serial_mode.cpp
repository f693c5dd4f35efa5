/*
 * Turns mode strings into line settings and reckons how long a line takes to send. ParseSerialMode
 * works on a copy of the base, which the comma or the keyword parser fills through the same four
 * setters, each checking its own field. The speed table and the rules that join two fields are
 * applied last, to the finished copy, so a refused text never yields half-changed settings.
 */
#include "platform/serial_mode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

// Holds the same speeds as kSpeeds in platform/serial_port.cpp; one added only here would parse
// and then be refused by SetLineLocked.
constexpr std::array<std::uint32_t, 30> kSupportedBauds = {
    50,     75,     110,    134,    150,    200,     300,     600,     1200,    1800,
    2400,   4800,   9600,   19200,  38400,  57600,   115200,  230400,  460800,  500000,
    576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

std::string_view TrimWhiteSpace(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The digits must fill the whole text: "96x", a sign, an inner blank or a value beyond 32 bits
// gives nullopt.
std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The mode command's two-digit abbreviations.
std::uint32_t ExpandBaud(std::uint32_t baud) {
  switch (baud) {
    case 11: case 15: case 30: case 60: return baud * 10;
    case 12: case 24: case 48: case 96: return baud * 100;
    case 19: return 19200;
    default: return baud;
  }
}

// Takes any number; ParseSerialMode looks it up in the table once the abbreviation is expanded.
bool SetBaud(std::string_view text, SERIAL_LINE& line) {
  const auto value = ParseNumber(text);
  if (!value) return false;
  line.baud = ExpandBaud(*value);
  return true;
}

bool SetParity(std::string_view text, SERIAL_LINE& line) {
  if (text.size() != 1) return false;
  const char p = ToUpperAscii(text)[0];
  if (p != 'N' && p != 'E' && p != 'O' && p != 'M' && p != 'S') return false;
  line.parity = p;
  return true;
}

bool SetDataBits(std::string_view text, SERIAL_LINE& line) {
  const auto value = ParseNumber(text);
  if (!value || *value < 5 || *value > 8) return false;
  line.dataBits = static_cast<std::uint8_t>(*value);
  return true;
}

bool SetStopBits(std::string_view text, SERIAL_LINE& line) {
  if (text == "1") {
    line.stopBits = STOP_BITS::kOne;
  } else if (text == "1.5") {
    line.stopBits = STOP_BITS::kOnePointFive;
  } else if (text == "2") {
    line.stopBits = STOP_BITS::kTwo;
  } else {
    return false;
  }
  return true;
}

// Empty parts are kept, so a field's index is its position: "9600,,7" gives three parts, and empty
// text gives one.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool ParseCommaForm(std::string_view text, SERIAL_LINE& line) {
  const auto fields = Split(text, ',');
  if (fields.size() > 4) return false;
  using Setter = bool (*)(std::string_view, SERIAL_LINE&);
  // In the order of the comma fields; the limit of four above keeps the index inside this array.
  constexpr Setter kSetters[] = {SetBaud, SetParity, SetDataBits, SetStopBits};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto field = TrimWhiteSpace(fields[i]);
    if (!field.empty() && !kSetters[i](field, line)) return false;
  }
  return true;
}

// Blanks around '=' are refused, since "baud = 9600" splits into words without a key and value
// together. Of a repeated key the last counts.
bool ParseKeywordForm(std::string_view text, SERIAL_LINE& line) {
  for (const auto word : Split(text, ' ')) {
    if (word.empty()) continue;
    const auto equals = word.find('=');
    if (equals == std::string_view::npos) return false;
    const auto key = ToLowerAscii(word.substr(0, equals));
    const auto value = word.substr(equals + 1);
    bool ok = false;
    if (key == "baud") ok = SetBaud(value, line);
    else if (key == "parity") ok = SetParity(value, line);
    else if (key == "data") ok = SetDataBits(value, line);
    else if (key == "stop") ok = SetStopBits(value, line);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool IsSupportedBaud(std::uint32_t baud) {
  return std::find(kSupportedBauds.begin(), kSupportedBauds.end(), baud) != kSupportedBauds.end();
}

std::uint64_t TransmitMs(const SERIAL_LINE& line, std::size_t count) {
  // Tenths of a bit keep 1.5 stop bits exact.
  const std::uint64_t stopTenths = line.stopBits == STOP_BITS::kOne ? 10 : line.stopBits == STOP_BITS::kTwo ? 20 : 15;
  // For 9600,N,8,1 this is 10 + 80 + 0 + 10 = 100 tenths, so 10 bytes need 1000000 / 96000 = 10.4
  // ms, returned as 11.
  const std::uint64_t tenthsPerChar = 10 + line.dataBits * 10 + (line.parity == 'N' ? 0 : 10) + stopTenths;
  // At least 1 baud, so that a speed of 0 does not divide by zero.
  const std::uint64_t perSecond = std::max<std::uint64_t>(line.baud, 1) * 10;
  return (count * tenthsPerChar * 1000 + perSecond - 1) / perSecond;
}

std::optional<SERIAL_LINE> ParseSerialMode(std::string_view text, const SERIAL_LINE& base) {
  text = TrimWhiteSpace(text);
  SERIAL_LINE line = base;
  if (text.empty()) return line;
  const bool parsed = text.find('=') != std::string_view::npos ? ParseKeywordForm(text, line)
                                                                : ParseCommaForm(text, line);
  // A speed kept from base is checked too; only empty text returns base unchecked.
  if (!parsed || !IsSupportedBaud(line.baud)) return std::nullopt;
  // Checked on the merged settings, as a field from the text can clash with one from base:
  // "data=5" over 2 stop bits is refused.
  if (line.stopBits == STOP_BITS::kOnePointFive && line.dataBits != 5) return std::nullopt;
  if (line.stopBits == STOP_BITS::kTwo && line.dataBits == 5) return std::nullopt;
  return line;
}

}  // namespace platform
