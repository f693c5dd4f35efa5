// The third-generation object, its request forms and its window and switching commands.
#include "unitproto/zuk3_projector.h"

#include "unitproto/hestra_frames.h"

namespace {

namespace zuk3_packet {
// Turns window, switching and signal commands into request bytes and leaves sending them to the
// caller. Where an operation can concern a service input or window, one test on the input, kind or
// window id decides the message code, the byte layout and whether packets is written. Packets for
// the unit all pass through AppendUnitPacket, while service payloads are appended field by field.
// SwitchLoop and SetWndPosition also depend on cached look-ups, so the input kinds and loop inputs
// must be known before they are called.
constexpr std::uint8_t kTarget = 8;
constexpr std::uint8_t kAddress = 0;  // the service addresses the unit itself
constexpr std::uint8_t kCloseWnd = 10;
constexpr std::uint8_t kSwitchLoop = 12;
constexpr std::uint8_t kWndPosition = 13;
constexpr std::uint8_t kWndImage = 15;
constexpr std::uint8_t kSetSignal = 18;
constexpr std::uint8_t kInputSetting = 22;
constexpr std::uint8_t kSynchronize = 30;
constexpr std::uint8_t kCloseOne = 1;
constexpr std::uint8_t kCloseAll = 2;
// The two style bytes differ only in bit 0x40.
constexpr std::uint8_t kStyleShown = 0xD0;
constexpr std::uint8_t kStyleHidden = 0x90;
constexpr std::int32_t kLoopCount = 8;
}  // namespace zuk3_packet

// As a signed 32-bit id, a value with this bit set is negative, so the tests and masks on it work
// on the unsigned form.
constexpr std::uint32_t kServiceWindowBit = 0x80000000u;
constexpr std::int32_t kNoWindow = -1;
constexpr std::int32_t kLoopOfServiceInput = 3;
constexpr std::int32_t kDirectInput = 143;   // input 0 of kind 0, without look-ups
constexpr std::int32_t kServiceInput = 132;  // placed by the service

bool IsServiceInput(std::int32_t input) { return input == 10 || input == 11; }
// -1 also has bit 31 set and so counts as a service window here.
bool IsServiceWindow(std::int32_t windowId) { return (static_cast<std::uint32_t>(windowId) & kServiceWindowBit) != 0; }
// The id as a service payload carries it: bit 31 cleared, except -1.
std::uint32_t ServiceWindowId(std::int32_t windowId) {
  // Clearing the bit in -1 would give 0x7FFFFFFF, an ordinary-looking id, so -1 goes through whole
  // as 0xFFFFFFFF. An id of 0x80000005 becomes 5.
  return windowId == kNoWindow ? static_cast<std::uint32_t>(kNoWindow)
                               : static_cast<std::uint32_t>(windowId) & ~kServiceWindowBit;
}
// Takes bits 8 to 15 and drops those above: 0x12345 gives 0x23 here and 0x45 from Zuk3Low.
std::uint8_t Zuk3High(std::int32_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t Zuk3Low(std::int32_t value) { return static_cast<std::uint8_t>(value); }

// The code sits in the high four bits. 1 to 5 give 0x10 to 0x50, and 6 to 9 reuse 0x20 to 0x50, so
// 2 and 6 share 0x20. Everything else gives 0, including 10 and 11, which only ResolutionSelector
// tells apart.
std::uint8_t ResolutionCode(std::int32_t resolution) {
  if (resolution >= 1 && resolution <= 5) return static_cast<std::uint8_t>(resolution << 4);
  if (resolution >= 6 && resolution <= 9) return static_cast<std::uint8_t>((resolution - 4) << 4);
  return 0;
}
std::uint8_t ResolutionSelector(std::int32_t resolution) {
  return resolution == 10 ? 1 : resolution == 11 ? 2 : 0;
}

void SetCode(std::uint16_t& messageCode, ZUK3_MESSAGE code) { messageCode = static_cast<std::uint16_t>(code); }

// Bytes 7..10 and 11..14 of a packet: two 32-bit values, high byte first.
CUBE_PACKET_PARAMS TwoBe32(std::int32_t first, std::int32_t second) {
  const auto a = static_cast<std::uint32_t>(first);
  const auto b = static_cast<std::uint32_t>(second);
  // The leading 0 fills the first parameter so that the values start at byte 7. A first value of
  // 1920 (0x780) goes out as 00 00 07 80.
  return {0,
          static_cast<std::uint8_t>(a >> 24), static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 8),
          static_cast<std::uint8_t>(a),       static_cast<std::uint8_t>(b >> 24), static_cast<std::uint8_t>(b >> 16),
          static_cast<std::uint8_t>(b >> 8),  static_cast<std::uint8_t>(b)};
}

}  // namespace

CProjectorZUK3::CProjectorZUK3(const PROJECTOR_ARGS& args) : CProjector(args) {
  SetLinkKind(unit_link::kControllerService);
}

void CProjectorZUK3::AppendUnitPacket(CUBE_BYTES& request, std::uint8_t command, std::uint8_t index,
                                      const CUBE_PACKET_PARAMS& params) const {
  // The operations leave their unit address unnamed and the packet carries the fixed address 0, so
  // choosing the unit is up to whoever sends the request.
  AppendBytes(request, BuildCubePacket(zuk3_packet::kTarget, zuk3_packet::kAddress, command, index, params));
}

bool CProjectorZUK3::SendItem(const CUBE_UNIT_LIST& units, bool group, const CUBE_BYTES& item, CUBE_BYTES& request,
                              std::uint32_t timeoutMs) const {
  if (!group) {
    AppendBytes(request, item);
    return true;
  }
  CUBE_ITEM_MAP items;
  // Every unit gets the same item. The map is keyed by unit, so a unit listed twice has one entry.
  for (const std::uint16_t unit : units) items[unit] = item;
  CUBE_BYTES frame;
  if (!BuildHestraParamFrame(frame, SystemId(), timeoutMs, items)) {
    // This drops the whole request, including bytes that were in it before the call.
    request.clear();
    return false;
  }
  AppendBytes(request, frame);
  return true;
}

bool CProjectorZUK3::SwitchLoop(std::uint16_t, std::int32_t loopNumber, std::int32_t inputNumber,
                                std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) {
  std::int32_t kind = 0;
  // The look-up comes first, so an input without a cached kind is refused before messageCode is
  // touched.
  if (!GetCachedInputKind(inputNumber, kind)) return false;
  if (IsServiceInput(inputNumber)) {
    SetCode(messageCode, ZUK3_MESSAGE::kServiceLoopSwitch);
    // A refusal here leaves messageCode already set, so the caller must go by the answer and not
    // by the code.
    if (loopNumber != kLoopOfServiceInput) return false;
    request.push_back(0);
    request.push_back(Zuk3Low(kind));
    return true;
  }
  // The loop mask has a bit for loops 1..8 only.
  if (loopNumber < 1 || loopNumber > zuk3_packet::kLoopCount) return false;
  SetCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  std::int32_t port = inputNumber;
  // The port is the input number itself except for these pairs: input 0 becomes 4 for kinds 5 and
  // 7 and 6 for kind 6, and input 3 becomes 5 for kinds 2 and 3.
  if (inputNumber == 0 && (kind == 5 || kind == 7)) port = 4;
  if (inputNumber == 0 && kind == 6) port = 6;
  if (inputNumber == 3 && (kind == 2 || kind == 3)) port = 5;
  // The range check above keeps the shift within one byte: loop 3 gives 0x04 and loop 8 gives
  // 0x80. Only loops 1 and 2 add a port, each in its own byte.
  CUBE_PACKET_PARAMS params{static_cast<std::uint8_t>(1u << (loopNumber - 1))};
  if (loopNumber == 1) params[1] = Zuk3Low(port);
  if (loopNumber == 2) params[2] = Zuk3Low(port);
  AppendUnitPacket(request, zuk3_packet::kSwitchLoop, 0, params);
  packets = 1;
  return true;
}

bool CProjectorZUK3::SetSignal(std::uint16_t, std::int32_t inputKind, std::int32_t inputNumber,
                               CUBE_SETSIGNAL_PARAM signal, std::uint8_t& packets, CUBE_BYTES& request,
                               std::uint16_t& messageCode) {
  if (IsServiceInput(inputKind)) {
    SetCode(messageCode, ZUK3_MESSAGE::kServiceSignal);
    // Without firstFlag the payload names no window and carries 0xFFFFFFFF. With it, bit 31 is
    // cleared whatever the id is, unlike in ServiceWindowId, which keeps -1.
    const std::uint32_t id = signal.firstFlag ? static_cast<std::uint32_t>(signal.windowId) & ~kServiceWindowBit
                                              : static_cast<std::uint32_t>(kNoWindow);
    AppendLe32(request, id);
    request.push_back(Zuk3Low(inputNumber));
    request.push_back(ResolutionSelector(signal.resolution));
    return true;
  }
  SetCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  const std::int32_t id = signal.firstFlag ? signal.windowId : 0;
  // With a resolution set, input 0 of kind 1 is sent as input number 1. The later test for the
  // value 50 still looks at the caller's own number.
  const bool firstInput = signal.resolution != 0 && inputKind == 1 && inputNumber == 0;
  AppendUnitPacket(request, zuk3_packet::kSetSignal, 0,
                   {Zuk3High(id), Zuk3Low(id), Zuk3Low(inputKind), firstInput ? std::uint8_t{1} : Zuk3Low(inputNumber),
                    signal.firstFlag ? std::uint8_t{0} : std::uint8_t{1},
                    signal.secondFlag ? std::uint8_t{1} : std::uint8_t{0},
                    inputKind == 3 && inputNumber == 1 ? std::uint8_t{50} : std::uint8_t{1}, 0,
                    ResolutionCode(signal.resolution)});
  packets = 1;
  return true;
}

bool CProjectorZUK3::SetInputSetting(std::uint16_t, std::int32_t settingKind, std::int32_t value,
                                     std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) {
  if (IsServiceInput(settingKind)) {
    // The answer is true although messageCode and packets stay untouched, so an empty request is
    // the only sign that there is nothing to send.
    request.clear();
    return true;
  }
  SetCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  AppendUnitPacket(request, zuk3_packet::kInputSetting, 0, {0, Zuk3Low(settingKind), Zuk3Low(value)});
  packets = 1;
  return true;
}

bool CProjectorZUK3::SetWndPosition(std::uint16_t, CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                                    CUBE_BYTES& request, std::uint16_t& messageCode) {
  std::int32_t realInput = 0;
  std::int32_t kind = 0;
  // Input 143 keeps real input 0 and kind 0. Any other input, 132 included, needs two look-ups,
  // loop input to real input and real input to kind, and a miss in either returns before anything
  // is appended.
  if (window.inputNumber != kDirectInput) {
    const auto real = LoopInputs().find(window.inputNumber);
    if (real == LoopInputs().end() || !GetCachedInputKind(real->second, kind)) return false;
    realInput = real->second;
  }
  const std::int32_t left = window.extent1;
  const std::int32_t top = window.extent2;
  const std::int32_t width = window.extent3;
  const std::int32_t height = window.extent4;
  if (window.inputNumber == kServiceInput || IsServiceWindow(window.windowId)) {
    SetCode(messageCode, ZUK3_MESSAGE::kPlaceServiceWnd);
    AppendLe32(request, static_cast<std::uint32_t>(window.windowId) & ~kServiceWindowBit);
    AppendBytes(request, std::array<std::uint8_t, 5>{0, 0, 0, Zuk3Low(kind), ResolutionSelector(window.resolution)});
    AppendLe32(request, static_cast<std::uint32_t>(left));
    AppendLe32(request, static_cast<std::uint32_t>(top));
    // The service form takes right and bottom edges, not sizes: left 100 and width 400 send 500.
    // Adding as unsigned makes an overflow wrap instead of being undefined.
    AppendLe32(request, static_cast<std::uint32_t>(left) + static_cast<std::uint32_t>(width));
    AppendLe32(request, static_cast<std::uint32_t>(top) + static_cast<std::uint32_t>(height));
    // Marking the caller's id is what makes later calls choose the service form: a window opened
    // as 7 on input 132 comes back as 0x80000007, and CloseWnd then takes its service branch.
    window.windowId = static_cast<std::int32_t>(static_cast<std::uint32_t>(window.windowId) | kServiceWindowBit);
    return true;
  }
  SetCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  // Real input 1 of kind 0 is sent as kind 1 once a resolution is set.
  const std::int32_t packetKind = window.resolution != 0 && realInput == 1 && kind == 0 ? 1 : kind;
  // A hidden window (an even style) is placed without being shown; no style shows it.
  const bool shown = window.style == cube_style::kNone || (window.style & 1) != 0;
  AppendUnitPacket(request, zuk3_packet::kWndPosition, 0,
                   {0, Zuk3High(window.windowId), Zuk3Low(window.windowId), Zuk3Low(realInput), Zuk3Low(packetKind),
                    shown ? zuk3_packet::kStyleShown : zuk3_packet::kStyleHidden,
                    window.flag != 0 ? std::uint8_t{1} : std::uint8_t{0},
                    realInput == 3 && packetKind == 1 ? std::uint8_t{50} : std::uint8_t{1},
                    ResolutionCode(window.resolution)});
  // The index byte tells the three packets apart: 0 the window, 1 its origin, 2 its size.
  AppendUnitPacket(request, zuk3_packet::kWndPosition, 1, TwoBe32(left, top));
  AppendUnitPacket(request, zuk3_packet::kWndPosition, 2, TwoBe32(width, height));
  // The count is assigned, not added, so it covers this call alone even if the request already
  // held packets.
  packets = 3;
  return true;
}

bool CProjectorZUK3::CloseWnd(std::uint16_t, std::int32_t windowId, std::uint8_t& packets, CUBE_BYTES& request,
                              std::uint16_t& messageCode) {
  // An id of -1 takes this branch too and is sent as 0xFFFFFFFF.
  if (IsServiceWindow(windowId)) {
    SetCode(messageCode, ZUK3_MESSAGE::kCloseServiceWnd);
    AppendLe32(request, ServiceWindowId(windowId));
    return true;
  }
  SetCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  AppendUnitPacket(request, zuk3_packet::kCloseWnd, 0, {zuk3_packet::kCloseOne, Zuk3High(windowId), Zuk3Low(windowId)});
  packets = 1;
  return true;
}

bool CProjectorZUK3::CloseAllWnd(std::uint16_t, std::uint8_t& packets, CUBE_BYTES& request,
                                 std::uint16_t& messageCode) {
  SetCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  // Only the mode byte is set, and no window id goes with it.
  AppendUnitPacket(request, zuk3_packet::kCloseWnd, 0, {zuk3_packet::kCloseAll});
  packets = 1;
  return true;
}

bool CProjectorZUK3::BuildWndImageRequest(std::uint16_t, std::int32_t windowId, std::int32_t operation,
                                          std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& messageCode) {
  if (IsServiceWindow(windowId)) {
    SetCode(messageCode, ZUK3_MESSAGE::kServiceWndImage);
    AppendLe32(request, ServiceWindowId(windowId));
    // These bytes stay for any operation not listed below, so an unknown operation is still sent,
    // as 2, 0.
    std::array<std::uint8_t, 2> bytes{2, 0};
    switch (operation) {
      case 4096: bytes = {0, 1}; break;
      case 4097: bytes = {0, 0}; break;
      case 4098: bytes = {1, 0}; break;
      case 4099: bytes = {1, 1}; break;
      case 4100: bytes = {2, 1}; break;
      default: break;
    }
    AppendBytes(request, bytes);
    return true;
  }
  SetCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  // Only the low byte of the operation travels, so 4096 goes out as 0 and 4100 as 4. Unlike the
  // service form, nothing is mapped.
  AppendUnitPacket(request, zuk3_packet::kWndImage, 0, {Zuk3Low(operation), Zuk3High(windowId), Zuk3Low(windowId)});
  packets = 1;
  return true;
}

bool CProjectorZUK3::SetSynchronize(std::uint16_t, std::int32_t, std::int32_t, bool allUnits, std::uint8_t& packets,
                                    CUBE_BYTES& request) {
  // The flag is inverted on the wire: 0 means all units. There is no messageCode parameter, so the
  // caller must know by itself that this is a unit packet.
  AppendUnitPacket(request, zuk3_packet::kSynchronize, 0, {allUnits ? std::uint8_t{0} : std::uint8_t{1}});
  packets = 1;
  return true;
}
