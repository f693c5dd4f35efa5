#pragma once
// Texts of channel records as the channel lists show them, and the channel numbers the operator types.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/number_set.h"

// The kinds' signal-type names in ascending code order joined by "/"; empty for no kinds.
std::string FormatChannelKinds(const NumberSet& kinds);

// A channel number typed as decimal digits (leading blanks and a sign allowed): the empty text is 0; a
// negative number, one above the 32-bit range or a text that is no number gives nullopt.
std::optional<std::int32_t> ParseChannelNumber(std::string_view text);

// The four signal formats the operator chooses from, in the lists' order: VIDEO, DRGB, HDMI, ARGB.
inline constexpr std::int32_t kChannelFormatChoices[] = {1, 6, 7, 5};
