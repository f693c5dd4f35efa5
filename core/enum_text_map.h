#pragma once
// A two-way map between codes and their fixed texts. Code to text is exact; text to code ignores ASCII
// case. Codes or texts without a row give the map's defaults.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/text.h"

template <typename Code>
struct TENUM_TEXT_ROW {
  Code code;
  const char* text;
};

template <typename Code>
class TENUM_TEXT_MAP {
 public:
  using ROW = TENUM_TEXT_ROW<Code>;

  // Rows are taken in order; a later row repeating a code or a text (in any case) is ignored.
  TENUM_TEXT_MAP(std::span<const ROW> rows, std::string defaultText, Code defaultCode)
      : defaultText_(std::move(defaultText)), defaultCode_(defaultCode) {
    for (const ROW& row : rows) {
      codeToText_.emplace(row.code, row.text);
      textToCode_.emplace(row.text, row.code);
    }
    for (const auto& [text, code] : textToCode_) exactText_.emplace(text, code);
  }

  const std::string& Text(Code code) const {
    auto found = codeToText_.find(code);
    return found == codeToText_.end() ? defaultText_ : found->second;
  }
  Code CodeOf(std::string_view text) const {
    // Stored texts mostly come as the rows write them: one hash look-up finds those.
    if (auto exact = exactText_.find(text); exact != exactText_.end()) return exact->second;
    auto found = textToCode_.find(text);
    return found == textToCode_.end() ? defaultCode_ : found->second;
  }

  std::size_t Size() const { return codeToText_.size(); }
  const std::map<Code, std::string>& Rows() const { return codeToText_; }
  const std::string& DefaultText() const { return defaultText_; }
  Code DefaultCode() const { return defaultCode_; }

 private:
  struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return platform::CompareNoCase(a, b) < 0; }
  };

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  std::map<std::string, Code, NoCaseLess> textToCode_;
  std::unordered_map<std::string, Code, TextHash, std::equal_to<>> exactText_;  // the texts of textToCode_
  std::map<Code, std::string> codeToText_;
  std::string defaultText_;
  Code defaultCode_;
};

using ENUM_TEXT_ROW = TENUM_TEXT_ROW<std::int32_t>;
using ENUM_TEXT_MAP = TENUM_TEXT_MAP<std::int32_t>;
using BOOL_TEXT_ROW = TENUM_TEXT_ROW<std::uint8_t>;
using BOOL_TEXT_MAP = TENUM_TEXT_MAP<std::uint8_t>;

// The default text "RT_NOTSUPPORTED" and default code 0 of the resource-type vocabularies.
inline ENUM_TEXT_MAP BuildEnumTextMap(std::span<const ENUM_TEXT_ROW> rows) {
  return ENUM_TEXT_MAP(rows, "RT_NOTSUPPORTED", 0);
}
