#pragma once
// The operator interface's paired texts: Chinese when the interface language is exactly "chs", English
// otherwise. Texts that exist in one language only are plain literals.
#include <string_view>

inline constexpr std::string_view kChineseLanguage = "chs";

struct UI_TEXT_PAIR {
  const char* zh;
  const char* en;
};

inline bool IsChineseInterface(std::string_view language) { return language == kChineseLanguage; }
inline const char* PickUiText(const UI_TEXT_PAIR& pair, std::string_view language) {
  return IsChineseInterface(language) ? pair.zh : pair.en;
}

// The message boxes' caption.
inline constexpr const char* kMessageCaption = "ZEMB";
