#pragma once
// Names and port numbers of the nodes that are not resources of their own: the parts of a display unit
// and the outputs of a processor. The window engine forms processor display names with the same
// operations, so the formats are a shared contract.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct PRO_DISPLAY_ITEM;

inline constexpr const char* kInterfacePrefix = "INTERFACE|";
inline constexpr const char* kLoopPrefix = "LOOP|";

// <ip> "|" <text>
std::string MakeBarNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text);
// <ip> "_1_2|" <text> for channels 1 and 2, <ip> "_3_4|" <text> for every other channel.
std::string MakeHalfNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text);
// <ip> ":" <slot> "-" <channel> "|" <text>
std::string MakeChannelNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text);
// <cube y> "-" <cube x> "|" <text>
std::string MakeIndexedNodeName(const PRO_DISPLAY_ITEM& entry, std::string_view text);
// <port / 256> "-" <port % 256> "." <text>, the port read as unsigned.
std::string MakeDottedNodeName(std::uint32_t port, std::string_view text);

// Port numbers packed from a display entry and a channel byte c, in 32-bit unsigned arithmetic; the top
// four bits are set to keep them apart from plain channel numbers. A field that does not fit its place
// (slot above 4095, channel, c or cube x above 255, cube y above 4095, anything negative) would make two
// ports share a number: the port is refused (nullopt) with a line in the debug log.
// 0xF0000000 | slot << 16 | c
std::optional<std::uint32_t> SlotPort(const PRO_DISPLAY_ITEM& entry, std::int32_t c);
// 0xF0000000 | slot << 16 | channel << 8 | c
std::optional<std::uint32_t> SlotChannelPort(const PRO_DISPLAY_ITEM& entry, std::int32_t c);
// 0xF0000000 | cube y << 16 | cube x << 8 | c
std::optional<std::uint32_t> GridPort(const PRO_DISPLAY_ITEM& entry, std::int32_t c);
// The base of a display unit's ports: (y << 8 | x) << 16, for x and y from 0 to 255.
std::optional<std::uint32_t> UnitPortBase(std::int32_t x, std::int32_t y);
