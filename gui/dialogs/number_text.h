#pragma once
// Reading the numbers the operator types into the dialogs' edits: a whole decimal number, nothing else.
// Surrounding blanks are allowed; a text that is empty, holds anything but the digits (and, for signed
// numbers, one leading sign) or leaves the range is refused, never cut or wrapped.
#include <cstdint>
#include <optional>
#include <string_view>

std::optional<std::int32_t> ParseSignedDecimal(std::string_view text);
std::optional<std::uint32_t> ParseUnsignedDecimal(std::string_view text, std::uint32_t minimum,
                                                  std::uint32_t maximum);
