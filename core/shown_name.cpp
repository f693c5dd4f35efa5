#include "core/shown_name.h"

#include "platform/text.h"

namespace {
constexpr std::string_view kCutMark = "\u2026";
}  // namespace

std::string ShownName(std::string_view name) {
  const std::string_view shown = platform::CutToCodePoints(name, kShownNameChars);
  if (shown.size() == name.size()) return std::string(name);
  std::string text;
  text.reserve(shown.size() + kCutMark.size());
  text.append(shown).append(kCutMark);
  return text;
}

bool IsShownName(std::string_view text, std::string_view name) {
  if (text == name) return true;
  const std::string_view shown = platform::CutToCodePoints(name, kShownNameChars);
  return shown.size() < name.size() && text.size() == shown.size() + kCutMark.size() && text.starts_with(shown) &&
         text.ends_with(kCutMark);
}
