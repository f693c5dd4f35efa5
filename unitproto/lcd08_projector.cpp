/*
 * Turns operations on one display unit into 08LCD frames appended to the caller's request buffer.
 * Window set-up depends on order: SwitchInner has the input kind recorded, and SwitchLoop and
 * SetWndPosition look it up later and fail without it. CommitWndPosition then addresses a block
 * computed the same way as in SetWndPosition. SetCubeParam is the entry for numbered settings and
 * passes them to SetPower, SendOsdKey, the subtitle builder or a table of one-frame parameters.
 * Addresses decides whether a frame is meant for this unit or for the whole wall.
 */
#include "unitproto/lcd08_projector.h"

#include "core/string_utils.h"
#include "unitproto/cube_results.h"
#include "unitproto/lcd08_frames.h"
#include "unitproto/unit_command_codes.h"

namespace {

constexpr const char* kModelT702 = "T-702";
constexpr std::int32_t kParamPower = 0;
constexpr std::int32_t kParamOsdMenu = 17;
constexpr std::int32_t kParamMachineCode = 1038;
constexpr std::int32_t kParamRowAddress = 1039;
constexpr std::int32_t kParamColumnAddress = 1040;
constexpr std::int32_t kParamSubtitleDetails = 1051;

// Parameters sent as one frame D6 A B command v D6.
struct PARAM_FRAME_ROW {
  std::int32_t paramId;
  LCD08_COMMAND command;
};
// Ids 1038 to 1040 and 1051 are absent because SetCubeParam handles them in its switch, before
// this table is searched.
constexpr PARAM_FRAME_ROW kParamFrames[] = {
    {1001, LCD08_COMMAND::kHFrameAdjust},
    {1002, LCD08_COMMAND::kVFrameAdjust},
    {1027, LCD08_COMMAND::kColorReviseRTemp},
    {1028, LCD08_COMMAND::kColorReviseGTemp},
    {1029, LCD08_COMMAND::kColorReviseBTemp},
    {1030, LCD08_COMMAND::kAbnormalJointHStartposH8},
    {1031, LCD08_COMMAND::kAbnormalJointHStartposL8},
    {1032, LCD08_COMMAND::kAbnormalJointHSizeH8},
    {1033, LCD08_COMMAND::kAbnormalJointHSizeL8},
    {1034, LCD08_COMMAND::kAbnormalJointVStartposH8},
    {1035, LCD08_COMMAND::kAbnormalJointVStartposL8},
    {1036, LCD08_COMMAND::kAbnormalJointVSizeH8},
    {1037, LCD08_COMMAND::kAbnormalJointVSizeL8},
    {1044, LCD08_COMMAND::kSubtitleSwitch},
    {1045, LCD08_COMMAND::kSubtitleFontSize},
    {1046, LCD08_COMMAND::kSubtitleRollRate},
    {1047, LCD08_COMMAND::kSubtitleFontColor},
    {1048, LCD08_COMMAND::kSubtitleBkSwitch},
    {1049, LCD08_COMMAND::kSubtitleBkColor},
    {1050, LCD08_COMMAND::kSubtitleSynchronize},
    {1052, LCD08_COMMAND::kSubtitlePosition},
};

// Special addresses: machine code, row and column address.
constexpr std::uint8_t kMachineCodeB = 0x23;
constexpr std::uint8_t kRowAddressB = 0x20;
constexpr std::uint8_t kColumnAddressB = 0x21;

// On-screen key names that stand for a whole frame body (bytes 1 to 4).
struct SPECIAL_KEY_ROW {
  std::string_view name;
  std::array<std::uint8_t, 4> body;
};
// These bodies carry their own A and B bytes, so the group flag has no effect on them.
constexpr SPECIAL_KEY_ROW kSpecialKeys[] = {
    {"SYSSETTING_GETMACHINECODE", {0xFF, 0x22, 0x00, 0x00}},
    {"SYSSETTING_GETROWANDCOLADDR", {0xFF, 0x24, 0x01, 0x01}},
    {"SYSSETTING_EXITMACHINECODEF25", {0xFF, 0x25, 0x01, 0x01}},
    {"SYSSETTING_EXITMACHINECODEF26", {0xFF, 0x26, 0x01, 0x01}},
};

// Keeps the low eight bits: 300 becomes 0x2C and -1 becomes 0xFF.
std::uint8_t Low(std::int32_t value) { return static_cast<std::uint8_t>(value); }

void Append(CUBE_BYTES& request, const LCD08_FRAME& frame) { AppendBytes(request, frame); }

}  // namespace

CProjector08LCD::CProjector08LCD(const PROJECTOR_ARGS& args) : CProjectorZUK2(args) {
  MutableInfo()[unit_info_key::kBoardTypeCube] = args.model;
}

std::uint8_t CProjector08LCD::UnitByte() const { return Lcd08AddressByte(Row(), Column()); }

std::pair<std::uint8_t, std::uint8_t> CProjector08LCD::Addresses(bool broadcast) const {
  // The wall size is the low byte of the system id, so a wrong system id changes the broadcast
  // address pair.
  if (broadcast) return {lcd08_frame::kBroadcastAddress, WallSizeByte()};
  return {UnitByte(), UnitByte()};
}

// Address of the last unit of the block, with extent1 counted in rows and extent2 in columns. No +
// 1 is needed, since the one-based address and the inclusive end cancel out. A unit at row 0,
// column 1 with extents 2 and 3 starts at 0x21 and ends at 0x42; extents of 1 give the unit's own
// byte.
std::uint8_t CProjector08LCD::BlockEndByte(const CUBE_UNIT_WND_PARAM& window) const {
  return static_cast<std::uint8_t>(((Column() + window.extent2) << 4) | (Row() + window.extent1));
}

bool CProjector08LCD::SwitchInner(std::uint16_t unitAddress, std::int32_t source, std::int32_t inputNumber,
                                  std::int32_t inputKind, bool flag, std::uint8_t& packets, CUBE_BYTES& request) {
  // The override must keep calling the base, because the kind recorded there is what the later
  // loop and window frames are built from.
  return CProjector::SwitchInner(unitAddress, source, inputNumber, inputKind, flag, packets, request);
}

bool CProjector08LCD::SwitchLoop(std::uint16_t, std::int32_t, std::int32_t inputNumber, std::uint8_t& packets,
                                 CUBE_BYTES& request, std::uint16_t&) {
  std::int32_t kind = 0;
  // A miss returns before anything is appended or the packet count is set, so the request stays
  // usable.
  if (!GetCachedInputKind(inputNumber, kind)) return false;
  const std::uint8_t parameter = kind == 4 || kind == 9 ? 1 : 0;
  Append(request, BuildLcd08Frame(UnitByte(), UnitByte(), LCD08_COMMAND::kLoopSwitch, parameter));
  packets = 1;
  return true;
}

bool CProjector08LCD::SetWndPosition(std::uint16_t, CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                                     CUBE_BYTES& request, std::uint16_t&) {
  std::int32_t kind = 0;
  // Unlike SwitchLoop, this goes through the loop lookup, because a window may show a loop input
  // whose kind is that of the real input behind it.
  if (!ResolveLoopInputKind(window.inputNumber, kind)) return false;
  const auto code = Lcd08WindowInputCode(kind, Model() == kModelT702);
  if (!code) return false;
  Append(request, BuildLcd08Frame(UnitByte(), BlockEndByte(window), LCD08_COMMAND::kWindowPosition, *code));
  packets = 1;
  return true;
}

bool CProjector08LCD::CommitWndPosition(std::uint16_t, const CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                                        CUBE_BYTES& request) {
  // The window needs the same extents as in SetWndPosition, or the end byte will name a different
  // block.
  Append(request, BuildLcd08Frame(UnitByte(), BlockEndByte(window), LCD08_COMMAND::kCommitWndPosition, 0));
  packets = 1;
  return true;
}

RESULT_PAIR CProjector08LCD::SetCubeParam(std::int32_t paramId, const CUBE_UNIT_LIST& units, std::string value,
                                          bool group, CUBE_BYTES& request, std::uint32_t& timeoutMs) {
  timeoutMs = kDefaultParamTimeoutMs;
  // Parsed for every id, but power, on-screen keys and subtitles use the text itself and ignore
  // this number.
  const std::int32_t v = ParseLeadingInt(value);
  switch (paramId) {
    case kParamPower:
      return SetPower(units, std::move(value), group, request) ? kCubeOk : CubeResult(cube_code::kOnOffInvalid);
    case kParamOsdMenu:
      return SendOsdKey(units, std::move(value), group, request) ? kCubeOk : CubeResult(cube_code::kOperationFailed);
    case kParamSubtitleDetails: {
      // A text longer than the frames hold is refused whole rather than cut.
      auto frames = BuildLcd08Subtitle(value);
      if (!frames) return CubeResult(cube_code::kValueUnknown);
      // Subtitle frames have no address field, so units and group play no part here.
      AppendBytes(request, *frames);
      return kCubeOk;
    }
    case kParamMachineCode:
      // The code is split into two bytes, high one first: 4660 (0x1234) gives D6 FF 23 12 34 D6.
      // Higher bits are dropped.
      Append(request, BuildLcd08Frame(lcd08_frame::kSpecialAddress, kMachineCodeB, Low(v >> 8), Low(v)));
      return kCubeOk;
    case kParamRowAddress:
    case kParamColumnAddress: {
      const std::uint8_t b = paramId == kParamRowAddress ? kRowAddressB : kColumnAddressB;
      // Here the value takes the command position and the parameter is fixed at 1, so row address
      // 5 gives D6 FF 20 05 01 D6.
      Append(request, BuildLcd08Frame(lcd08_frame::kSpecialAddress, b, Low(v), 1));
      return kCubeOk;
    }
    default:
      break;
  }
  for (const PARAM_FRAME_ROW& row : kParamFrames) {
    if (row.paramId != paramId) continue;
    const auto [a, b] = Addresses(group);
    // Just the low byte of the value is sent, without a range check, so 256 goes out as 0.
    Append(request, BuildLcd08Frame(a, b, row.command, Low(v)));
    return kCubeOk;
  }
  return CubeResult(cube_code::kCodeNotHandled);
}

bool CProjector08LCD::SetPower(const CUBE_UNIT_LIST&, std::string onOff, bool group, CUBE_BYTES& request) {
  std::uint8_t parameter = 0;
  // The match is exact, so "on" is refused with nothing appended, and SetCubeParam reports it as
  // kOnOffInvalid.
  if (onOff == "ON") {
    parameter = 1;
  } else if (onOff != "OFF") {
    return false;
  }
  const auto [a, b] = Addresses(group);
  Append(request, BuildLcd08Frame(a, b, LCD08_COMMAND::kPower, parameter));
  return true;
}

bool CProjector08LCD::QueryPower(const CUBE_UNIT_LIST&, bool, CUBE_BYTES& request) {
  // Clearing drops everything in the request, including frames appended by earlier calls.
  request.clear();
  return false;
}

bool CProjector08LCD::SendOsdKey(const CUBE_UNIT_LIST&, std::string key, bool group, CUBE_BYTES& request) {
  // Special names are tried before the command table, so they win if a name is in both.
  for (const SPECIAL_KEY_ROW& row : kSpecialKeys) {
    if (row.name != key) continue;
    Append(request, BuildLcd08Frame(row.body[0], row.body[1], row.body[2], row.body[3]));
    return true;
  }
  const auto code = FindUnitCommandCode(key);
  if (!code) {
    request.clear();
    return false;
  }
  const auto [a, b] = Addresses(group);
  // The low byte of the table code is the command and the next byte the parameter: a code of
  // 0x0231 would be sent as 31 02.
  Append(request, BuildLcd08Frame(a, b, Low(*code), Low(*code >> 8)));
  return true;
}
