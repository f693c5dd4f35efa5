#pragma once
// Setting a device's number of channels and repairing the kind sets of its channel records, as the
// device dialog does after the operator typed the counts.
#include <cstdint>
#include <span>

#include "core/channel_records.h"

// The most inputs, and the most outputs, a device is given: more than any matrix has. The device dialog
// takes a larger count for a typing error; the matrix-script runner sizes its bounds by it.
inline constexpr std::uint32_t kMaxDeviceChannels = 4096;

// Drops kind 0 from the set and, when the set is then empty, puts in the default kind.
void RepairChannelKinds(SPATH_BASE_CHANNEL& channel, std::int32_t defaultKind);

// Kind repair of every record; an input without headwaters gains one default signal headwater
// {"", 3, -1}.
void NormalizeInputChannels(std::span<SPATH_INPUT_DYNAMIC> inputs, std::int32_t defaultKind);
void NormalizeOutputChannels(std::span<SPATH_OUTPUT_STATIC> outputs, std::int32_t defaultKind);

// Kind repair of every record while raising highest to the largest logical number met. Channels with a
// negative number (an unnumbered row) do not count.
template <typename Channel>
void NormalizeChannelKinds(std::span<Channel> channels, std::int32_t& highest, std::int32_t defaultKind) {
  for (Channel& channel : channels) {
    if (channel.logicno > highest) highest = channel.logicno;
    RepairChannelKinds(channel, defaultKind);
  }
}

// Shrinking keeps the first count records by position; growing numbers the new records after the
// highest existing logical number. Every record is repaired; every new record gets the default kind (and,
// for inputs, the default headwater).
void SetInputChannelCount(SPATH_INPUT_LIST& inputs, std::uint32_t count, std::int32_t defaultKind);
void SetOutputChannelCount(SPATH_OUTPUT_LIST& outputs, std::uint32_t count, std::int32_t defaultKind);

// Walks the records; each non-empty kind set sets kind to its smallest member, and the walk stops at the
// first record whose kind (so set, or left as it was) is neither 0 (undetermined) nor 255 (mixed).
template <typename Channel>
void FindFirstTypedChannel(std::span<const Channel> channels, std::int32_t& kind) {
  for (const Channel& channel : channels) {
    if (!channel.support.empty()) kind = *channel.support.begin();
    if (kind != 0 && kind != 0xFF) return;
  }
}
