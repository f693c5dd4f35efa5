// The unit-parameter queries and setters of the LCD line.
#include <algorithm>

#include "core/string_utils.h"
#include "unitproto/cube_results.h"
#include "unitproto/display_unit_tables.h"
#include "unitproto/projector_host.h"
#include "unitproto/qeb_lcd_projector.h"

namespace {

constexpr std::int32_t kPanelChoice = 0;  // panelOrSignal as the dispatch passes it

// A value text as the units take it: its leading decimal number, low byte.
std::uint8_t QebValueByte(const std::string& text) { return static_cast<std::uint8_t>(ParseLeadingInt(text)); }

// The texts are turned into 1 or 0 here so that the parameter lists below can use the result as a
// byte without a narrowing conversion.
std::uint8_t QebFlag(bool on) { return on ? 1 : 0; }

// A missing id reads as 0, the same byte that the text "0" gives. A caller that must tell the two
// apart has to check the map itself, as SetBlackScreenOffset does for its mask.
std::uint8_t QebValueOf(const CUBE_PARAM_VALUES& values, std::int32_t id) {
  const auto found = values.find(id);
  return found == values.end() ? 0 : QebValueByte(found->second);
}

// The match is exact, case included, and a missing id counts as no match, so the option it stands
// for goes out as 0.
bool QebTextIs(const CUBE_PARAM_VALUES& values, std::int32_t id, std::string_view text) {
  const auto found = values.find(id);
  return found != values.end() && found->second == text;
}

// Fills p1 and p2 and leaves the other parameter bytes 0. The write mark in p1 is what tells a
// setter's packet from a query with the same command.
CUBE_PACKET_PARAMS QebWriteValue(std::uint8_t value) { return {qeb_frame::kWrite, value}; }

}  // namespace

// The simple queries ignore both the unit list and the group flag: they go out in the single form
// with all parameters 0.
bool CProjectorQEBLCD::QueryPower(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kQueryPower, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryCubeValue(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  // SetCubeValue sends this same command with kWrite in p1, so the empty parameters are what make
  // this one a query.
  AppendPacket(request, QEB_COMMAND::kCubeValue, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryVersion(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kVersion, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryCubeValue13(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kCubeValue13, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryModelCode(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kModelCode, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryTemperature(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kTemperature, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryFans(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kFans, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryDesktopPattern(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kDesktopPattern, false, {});
  return true;
}

bool CProjectorQEBLCD::QueryColorTemp(const CUBE_UNIT_LIST&, bool, std::int32_t panelOrSignal, CUBE_BYTES& request) {
  CUBE_PACKET_PARAMS params{};
  // The frame offsets count from the start of the packet, while params starts at p1, so
  // kParamOffset has to be taken off. Indexing params with the plain offset would hit a later byte
  // or run past the array.
  params[qeb_frame::kPanelOffset - cube_packet::kParamOffset] = panelOrSignal == kPanelChoice ? 1 : 0;
  params[qeb_frame::kP9Offset - cube_packet::kParamOffset] = qeb_frame::kColorTempQueryMode;
  AppendPacket(request, QEB_COMMAND::kColorTemp, false, params);
  return true;
}

RESULT_PAIR CProjectorQEBLCD::QueryLcdParam(const CUBE_UNIT_LIST&, std::int32_t id, bool, CUBE_BYTES& request) {
  // Ids of one range share a command and, gamma points apart, give identical packets: asking for
  // 33 or for 36 sends the same white balance query. Both ends of a range are included.
  auto within = [id](std::int32_t first, std::int32_t last) { return id >= first && id <= last; };
  CUBE_PACKET_PARAMS params{};
  // Left without a value on purpose of the chain below: each branch either assigns it or returns,
  // so a new branch must do one of the two before AppendPacket reads it.
  QEB_COMMAND command;
  if (id == 30) {
    command = QEB_COMMAND::kCubeValue30;
  } else if (within(31, 37)) {
    command = QEB_COMMAND::kWhiteBalance;
  } else if (within(38, 40)) {
    command = QEB_COMMAND::kBlackScreenOffset;
  } else if (within(41, 43)) {
    command = QEB_COMMAND::kAntiAging;
  } else if (id == 44) {
    command = QEB_COMMAND::kGammaSelect;
  } else if (within(qeb_frame::kFirstGammaId, qeb_frame::kLastGammaId)) {
    command = QEB_COMMAND::kGammaPoint;
    // Only the point goes into the query, not the colour, so ids that differ just in colour send
    // the same packet. p1 stays 0, which marks a read.
    params[1] = static_cast<std::uint8_t>(QebGammaPoint(id));
  } else if (within(902, 907)) {
    command = QEB_COMMAND::kStatus;
  } else if (id == 908) {
    command = QEB_COMMAND::kValue908;
  } else if (within(909, 915)) {
    command = QEB_COMMAND::kOsdInfo;
  } else {
    return CubeResult(cube_code::kCodeOutOfRange);
  }
  AppendPacket(request, command, false, params);
  return kCubeOk;
}

bool CProjectorQEBLCD::SetCubeValue(const CUBE_UNIT_LIST&, std::string value, bool group, CUBE_BYTES& request) {
  // Only the low byte is sent and nothing is refused: "300" goes out as 44 (300 - 256). Callers
  // must keep the range themselves if they need it kept.
  AppendPacket(request, QEB_COMMAND::kCubeValue, group, QebWriteValue(QebValueByte(value)));
  return true;
}

bool CProjectorQEBLCD::SetCubeValue13(const CUBE_UNIT_LIST&, std::string value, bool group, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kCubeValue13, group, QebWriteValue(QebValueByte(value)));
  return true;
}

bool CProjectorQEBLCD::SetCubeValue14(const CUBE_UNIT_LIST&, std::string value, bool group, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kCubeValue14, group, QebWriteValue(QebValueByte(value)));
  return true;
}

bool CProjectorQEBLCD::SetCubeValue30(const CUBE_UNIT_LIST&, std::string value, bool flag, CUBE_BYTES& request) {
  // The flag takes the place that group has in the other setters: it chooses the packet form, not
  // the value.
  AppendPacket(request, QEB_COMMAND::kCubeValue30, flag, QebWriteValue(QebValueByte(value)));
  return true;
}

bool CProjectorQEBLCD::SendOsdKey(const CUBE_UNIT_LIST&, std::string key, bool, CUBE_BYTES& request) {
  // The name is looked up before anything is appended, so an unknown key leaves the request as it
  // was. The group flag is ignored, and keys always go out in the single form.
  const std::optional<std::uint8_t> code = QebOsdKeyCode(key);
  if (!code) return false;
  AppendPacket(request, QEB_COMMAND::kOsdKey, false, QebWriteValue(*code));
  return true;
}

bool CProjectorQEBLCD::SetDesktopPattern(const CUBE_UNIT_LIST&, std::string pattern, bool group,
                                         CUBE_BYTES& request) {
  const std::optional<std::uint8_t> code = LcdPatternCodeByName(pattern);
  if (!code) return false;
  AppendPacket(request, QEB_COMMAND::kDesktopPattern, group, QebWriteValue(*code));
  return true;
}

bool CProjectorQEBLCD::SetModelCode(const CUBE_UNIT_LIST&, std::string model, bool group, CUBE_BYTES& request) {
  const std::optional<std::int32_t> code = Host().FindModelProtocolValue(model);
  if (!code) return false;
  // The host's table holds 32-bit values, but the packet has one byte for the code, so only the
  // low byte of a larger value would be sent.
  AppendPacket(request, QEB_COMMAND::kModelCode, group, QebWriteValue(static_cast<std::uint8_t>(*code)));
  return true;
}

RESULT_PAIR CProjectorQEBLCD::SetLcdOption(const CUBE_UNIT_LIST&, std::int32_t paramId, std::string value, bool group,
                                           CUBE_BYTES& request) {
  switch (paramId) {
    case 44:
      // Just this one text selects 0; all other texts, an empty one included, select 1 and are not
      // refused.
      AppendPacket(request, QEB_COMMAND::kGammaSelect, group, QebWriteValue(value == "LCD_GAMMA_DEFAULT" ? 0 : 1));
      return kCubeOk;
    case 72:
      AppendPacket(request, QEB_COMMAND::kLcdOption, group, QebWriteValue(QebValueByte(value)));
      return kCubeOk;
    case 73:
      // Ids 72 and 73 share a command and both put their value in p2. Only p1 tells them apart:
      // kWrite for 72, 0 for 73.
      AppendPacket(request, QEB_COMMAND::kLcdOption, group, {0, QebValueByte(value)});
      return kCubeOk;
    default:
      return CubeResult(cube_code::kCodeNotHandled);
  }
}

bool CProjectorQEBLCD::SetColorTemp(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES values, bool group,
                                    std::int32_t panelOrSignal, CUBE_BYTES& request) {
  // The packet is built first with empty parameters and then filled in by absolute packet offsets,
  // unlike the setters that prepare a parameter list for AppendPacket.
  CUBE_PACKET packet = BuildQebPacket(AddressByte(), QEB_COMMAND::kColorTemp, group, {});
  packet[qeb_frame::kPanelOffset] = panelOrSignal == kPanelChoice ? 1 : 0;
  // A map with one entry is taken as a mode name whatever its id is. A lone 21, for example, is
  // looked up as a name and refused if the table lacks it. An empty map goes to the other branch
  // and still sends a write packet.
  if (values.size() == 1) {
    const std::optional<std::uint8_t> mode = ColorTempCodeByName(values.begin()->second);
    if (!mode) return false;
    packet[qeb_frame::kP9Offset] = *mode;
  } else {
    packet[cube_packet::kParamOffset] = qeb_frame::kWrite;
    // Ids 20 to 23 and 24 to 27 fill the same four bytes. The map runs in id order, so if both
    // sets are present the second one wins. Unknown ids are skipped.
    for (const auto& [id, text] : values) {
      switch (id) {
        case 20:
        case 24: {
          const std::optional<std::uint8_t> mode = ColorTempCodeByName(text);
          if (!mode) return false;
          packet[qeb_frame::kP9Offset] = *mode;
          break;
        }
        case 21:
        case 25:
          // 7, 9 and 11 are offsets in the whole packet, not parameter numbers.
          packet[7] = QebValueByte(text);
          break;
        case 22:
        case 26:
          packet[9] = QebValueByte(text);
          break;
        case 23:
        case 27:
          packet[11] = QebValueByte(text);
          break;
        default:
          break;
      }
    }
  }
  // Sealing must follow the last change to the packet, and the early returns above leave the
  // request untouched because it is appended only now.
  SealCubePacket(packet);
  AppendBytes(request, packet);
  return true;
}

bool CProjectorQEBLCD::SetWhiteBalance(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES values, bool group,
                                       CUBE_BYTES& request) {
  CUBE_PACKET_PARAMS params{qeb_frame::kWrite, QebFlag(QebTextIs(values, 31, "LCD_WHITEBALANCE_Manual"))};
  // Ids 32 to 37 land in params[2] to params[7]. There is no mask here, so an id left out of the
  // map is written as 0 rather than skipped.
  for (std::int32_t id = 32; id <= 37; ++id) params[static_cast<std::size_t>(id - 30)] = QebValueOf(values, id);
  AppendPacket(request, QEB_COMMAND::kWhiteBalance, group, params);
  return true;
}

bool CProjectorQEBLCD::SetBlackScreenOffset(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES values, bool group,
                                            CUBE_BYTES& request) {
  CUBE_PACKET_PARAMS params{qeb_frame::kWrite};
  std::uint8_t mask = 0;
  for (std::int32_t colour = 0; colour < 3; ++colour) {
    // A colour that is not given keeps 0 in its byte and leaves its mask bit clear, which
    // separates it from a colour given as "0". With id 39 alone, params[2] gets the value and the
    // mask is 2. With none of the ids, the packet still goes out with mask 0.
    if (!values.contains(38 + colour)) continue;
    params[static_cast<std::size_t>(1 + colour)] = QebValueOf(values, 38 + colour);
    mask |= static_cast<std::uint8_t>(1 << colour);
  }
  params[qeb_frame::kP9Offset - cube_packet::kParamOffset] = mask;
  AppendPacket(request, QEB_COMMAND::kBlackScreenOffset, group, params);
  return true;
}

bool CProjectorQEBLCD::SetAntiAging(const CUBE_UNIT_LIST&, CUBE_PARAM_VALUES values, bool group,
                                    CUBE_BYTES& request) {
  CUBE_PACKET_PARAMS params{qeb_frame::kWrite, QebFlag(QebTextIs(values, 41, "LCD_ANTIAGING_OPEN")),
                            QebFlag(QebTextIs(values, 42, "LCD_ANTIAGING_WORKMODE_OSD"))};
  const auto interval = values.find(43);
  if (interval != values.end()) {
    // Six times the interval must fit its byte: a longer interval is sent, and remembered, as the longest.
    const std::int32_t asked = ParseLeadingInt(interval->second);
    // Negative input becomes 0. An interval of 50 is cut to 42, so the byte is 252; 43 would give
    // 258 and wrap to 2.
    const std::int32_t sent = std::clamp(asked, 0, qeb_frame::kMaxAntiAgingInterval);
    params[3] = static_cast<std::uint8_t>(sent * 6);
    // The caller's own text is kept when its number was sent unchanged; otherwise the number
    // really sent is stored. Without id 43 the remembered text does not change.
    SetLcdAntiAgingIntervalText(sent == asked ? interval->second : std::to_string(sent));
  }
  AppendPacket(request, QEB_COMMAND::kAntiAging, group, params);
  return true;
}

RESULT_PAIR CProjectorQEBLCD::SetGammaPoints(const CUBE_UNIT_LIST&, const CUBE_PARAM_VALUES& values, bool group,
                                             CUBE_BYTES& request) {
  // A packet carries the colours of one point: each point named gets its own, in point order (the point of
  // the largest id last), so that no colour lands on another point.
  auto entry = values.lower_bound(qeb_frame::kFirstGammaId);
  const auto end = values.upper_bound(qeb_frame::kLastGammaId);
  while (entry != end) {
    const std::int32_t point = QebGammaPoint(entry->first);
    CUBE_PACKET_PARAMS params{qeb_frame::kWrite, static_cast<std::uint8_t>(point)};
    std::uint8_t mask = 0;
    // The inner loop moves the shared iterator on, so the outer loop resumes at the next point. It
    // relies on ids of one point standing next to each other in the map; otherwise a point would
    // be split over several packets.
    for (; entry != end && QebGammaPoint(entry->first) == point; ++entry) {
      const std::int32_t colour = QebGammaColour(entry->first);
      params[static_cast<std::size_t>(2 + colour)] = QebValueByte(entry->second);
      // Colours 0 and 2 of a point give params[2], params[4] and mask 5 (1 + 4).
      mask |= static_cast<std::uint8_t>(1 << colour);
    }
    params[qeb_frame::kP9Offset - cube_packet::kParamOffset] = mask;
    AppendPacket(request, QEB_COMMAND::kGammaPoint, group, params);
  }
  return kCubeOk;
}

RESULT_PAIR CProjectorQEBLCD::SetGammaGroup(const CUBE_UNIT_LIST& units, std::int32_t firstParamId,
                                            CUBE_PARAM_VALUES values, bool group, CUBE_BYTES& request) {
  // The first id only decides whether anything is sent. Within the gamma range, all gamma points
  // in the map go out, not just the one of that id; outside it the call succeeds with nothing
  // appended.
  if (firstParamId < qeb_frame::kFirstGammaId || firstParamId > qeb_frame::kLastGammaId) return kCubeOk;
  return SetGammaPoints(units, values, group, request);
}
