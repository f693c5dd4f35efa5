#include "core/shown_name.h"

#include "platform/text.h"

namespace {
constexpr std::string_view kCutMark = "\u2026";
}  // namespace

std::string_view ShownPart(std::string_view name) {
  // A character takes one byte at least: a name of no more bytes than the bound is whole, and not read.
  return name.size() <= kShownNameChars ? name : platform::CutToCodePoints(name, kShownNameChars);
}

std::string ShownName(std::string_view name) {
  const std::string_view shown = ShownPart(name);
  std::string text(shown);
  if (shown.size() < name.size()) text.append(kCutMark);
  return text;
}

bool IsShownName(std::string_view text, std::string_view name) {
  if (text == name) return true;
  const std::string_view shown = ShownPart(name);
  return shown.size() < name.size() && text.size() == shown.size() + kCutMark.size() && text.starts_with(shown) &&
         text.ends_with(kCutMark);
}
