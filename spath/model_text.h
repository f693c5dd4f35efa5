#pragma once
// Model tests of the description builders: always without regard to letter case.
#include <string_view>

#include "platform/text.h"

inline bool ModelIs(std::string_view model, std::string_view text) { return platform::EqualsNoCase(model, text); }
inline bool ModelHas(std::string_view model, std::string_view part) {
  return platform::FindNoCase(model, part) != std::string_view::npos;
}
