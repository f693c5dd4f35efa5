#pragma once
// A text for the operator in each of the interface's languages: English, and Chinese (the interface language
// "chs"). The device layers do not know which one the window speaks: they tell both, and the window picks.
#include <string>

namespace platform {

struct WORDS {
  std::string en;
  std::string zh;

  WORDS() = default;
  WORDS(std::string english, std::string chinese) : en(std::move(english)), zh(std::move(chinese)) {}
  // Words that read alike in both languages: a path, a number, a script's own message.
  static WORDS Same(const std::string& text) { return {text, text}; }

  bool empty() const { return en.empty(); }
  friend WORDS operator+(const WORDS& left, const WORDS& right) { return {left.en + right.en, left.zh + right.zh}; }
  friend bool operator==(const WORDS&, const WORDS&) = default;
};

// The system's reason for an errno value: its own English words, and Chinese words for the errors that device
// links and files meet (other numbers name their number and the English words).
WORDS SystemWords(int error);

}  // namespace platform
