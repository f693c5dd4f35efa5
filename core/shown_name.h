#pragma once
// A stored name as the program shows it (trees, lists, titles, dialogs, tool tips, status lines): at most
// kShownNameChars characters, cut on a character's boundary and marked with "…" when cut. The store keeps
// the name whole; a name of megabytes would keep the window busy laying it out.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kShownNameChars = 256;

std::string ShownName(std::string_view name);
// The part of name that ShownName shows, without the mark; the name itself when it is shown whole.
std::string_view ShownPart(std::string_view name);
// Whether text is what ShownName makes of name: a field that shows a name cut and is left as it was stands
// for the whole name.
bool IsShownName(std::string_view text, std::string_view name);
