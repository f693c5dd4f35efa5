#pragma once
// Frames of the controller service, which addresses third-generation units. All integers big-endian.
//
//   header (10 bytes): u32 system id (0 for system-independent requests) | u16 unit address | u32 command
//   command  body
//    4       none (service query)
//    8       u32 system id | u32 n | n x u16 unit address (registration of a system's units)
//    9       none (system list)
//   12       u32 time-out word | u32 L | L data bytes (data for one unit)
//   20, 30   u32 word | u32 n | n x {u16 parameter code | u32 L | L bytes} (30 is the form with word 1)
//   21       u32 power word | u32 time-out 30000 | u32 n | n x {u16 key | u32 L | L bytes}
//   22       u32 word | u32 n | n x {u32 key | u16 sub-key | u32 L | L bytes}
// Items go in ascending key order. On the socket each frame is preceded by its length (u32, the prefix not
// counted); a reply is a u32 length L and L bytes, valid for 1 <= L <= 0x4FFFFF. The reply to a
// registration starts with its u32 status, 0 when the units are registered.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "unitproto/cube_bytes.h"
#include "unitproto/cube_packet.h"

enum class HESTRA_COMMAND : std::uint32_t {
  kServiceQuery = 4,
  kRegisterSystem = 8,
  kSystemList = 9,
  kUnitData = 12,
  kParamItems = 20,
  kPowerItems = 21,
  kKeyedItems = 22,
  kParamItemsWordOne = 30,
};

namespace hestra_frame {
inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kPrefixSize = 4;
inline constexpr std::uint32_t kMaxLength = 0x4FFFFF;  // largest frame or reply the link carries
inline constexpr std::uint32_t kDefaultWord = 30000;   // time-out word of parameter frames, milliseconds
inline constexpr std::uint32_t kPowerOnWord = 50;
inline constexpr std::uint32_t kPowerOffWord = 2;
}  // namespace hestra_frame

// The message of the parse failure that the big-endian field readers raise (std::out_of_range).
inline constexpr std::string_view kProtocolParseFailed = "protocol_parse failed";
// The u32 (u16) at offset at; throws std::out_of_range(kProtocolParseFailed) when fewer bytes remain.
std::uint32_t ParseBe32(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint16_t ParseBe16(std::span<const std::uint8_t> bytes, std::size_t at);

// (key, sub-key) -> item bytes of a command-22 frame.
using CUBE_KEYED_ITEM_MAP = std::map<std::pair<std::uint32_t, std::uint16_t>, CUBE_BYTES>;

void AppendHestraHeader(CUBE_BYTES& frame, std::uint32_t systemId, std::uint16_t unitAddress, HESTRA_COMMAND command);
// Appends a command-20 frame, or command 30 when word is 1. True.
bool BuildHestraParamFrame(CUBE_BYTES& frame, std::int32_t systemId, std::uint32_t word, const CUBE_ITEM_MAP& items);
// Appends a command-22 frame (its number stays 22 with word 1). True.
bool BuildHestraParamFrame2(CUBE_BYTES& frame, std::int32_t systemId, std::uint32_t word,
                            const CUBE_KEYED_ITEM_MAP& items);
// Appends the command-21 power frame: value 50 switches on, 2 off.
void BuildPowerFrame(std::int32_t systemId, std::uint32_t value, const CUBE_ITEM_MAP& items, CUBE_BYTES& frame);
CUBE_BYTES BuildHestraDataFrame(std::int32_t systemId, std::uint16_t unitAddress, std::uint32_t word,
                                std::span<const std::uint8_t> data);
CUBE_BYTES BuildHestraQueryFrame();
CUBE_BYTES BuildHestraSystemListFrame();
CUBE_BYTES BuildHestraRegistrationFrame(std::int32_t systemId, std::span<const std::uint16_t> unitAddresses);
// The frame with its socket length prefix.
CUBE_BYTES PrefixHestraFrame(std::span<const std::uint8_t> frame);

// Where the next length-prefixed frame or reply stands in the bytes received so far.
struct HESTRA_CUT {
  enum class STATE : std::uint8_t { kNeedMore, kWhole, kBadLength } state = STATE::kNeedMore;
  std::uint32_t length = 0;  // announced length (once the prefix is there)
  // Whole: the frame without its prefix, within the bytes given.
  std::span<const std::uint8_t> frame;
  std::size_t consumed = 0;  // prefix and frame
};
bool IsValidHestraLength(std::uint32_t length);
HESTRA_CUT FindHestraFrame(std::span<const std::uint8_t> pending);

// The status that starts a registration reply; nullopt when the reply is shorter than the status.
std::optional<std::int32_t> ReadRegistrationStatus(std::span<const std::uint8_t> reply);

// A request as the service reads it: the header and the body after it.
struct HESTRA_REQUEST {
  std::uint32_t systemId = 0;
  std::uint16_t unitAddress = 0;
  std::uint32_t command = 0;
  std::span<const std::uint8_t> body;
};
std::optional<HESTRA_REQUEST> ParseHestraRequest(std::span<const std::uint8_t> frame);
// The body of a registration: false when it is not one whole list.
bool ParseRegistrationBody(std::span<const std::uint8_t> body, std::int32_t& systemId,
                           std::vector<std::uint16_t>& unitAddresses);
