/*
 * Scans a script once from left to right, without parsing it, and returns the first limit it
 * exceeds. At each position a comment or quoted text is skipped first, then a word, a number or a
 * blank is taken, and what remains is handled as a single symbol. Bracket depth runs through the
 * whole text, while the other counts belong to one statement and are cleared together where it
 * ends. Two small memories, the word just before and whether the last character was an operator's,
 * give a symbol its meaning.
 */
#include "devctrl/script_host/matrix_script_text_check.h"

#include <cctype>
#include <cstdint>

#include "devctrl/matrix_script_limits.h"

namespace {

// The cast matters: the ctype functions are undefined for negative values, which a plain char may
// hold for bytes above 127.
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The index after the comment, string or heredoc that starts at i; i itself when none starts there.
std::size_t SkipQuoted(std::string_view text, std::size_t i) {
  const auto rest = text.substr(i);
  if (rest.starts_with("//")) {
    const auto end = text.find('\n', i);
    return end == std::string_view::npos ? text.size() : end + 1;
  }
  if (rest.starts_with("/*")) {
    const auto end = text.find("*/", i + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  // Must come before the single quote below, which would read three quotes as an empty string and
  // the start of another.
  if (rest.starts_with("\"\"\"")) {
    const auto end = text.find("\"\"\"", i + 3);
    return end == std::string_view::npos ? text.size() : end + 3;
  }
  if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) return i;
  const char quote = rest[0];
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (text[j] == '\\') {
      // Steps over the escaped character, so that an escaped quote does not end the string.
      ++j;
    } else if (text[j] == quote) {
      return j + 1;
    }
  }
  return text.size();
}

// What the statement read so far holds.
struct STATEMENT_COUNTS {
  std::uint32_t types = 0;  // array types open
  std::uint32_t conditionals = 0;
  std::uint32_t operators = 0;
  // Never lowered within a statement: if (a) if (b) x; counts two, while an opening brace after
  // the condition starts the count afresh.
  std::uint32_t controls = 0;
};

// A run of these characters is one operator (a unary one counts as well).
bool IsOperatorPart(char c) { return std::string_view("+-*/%&|^<>=!~").find(c) != std::string_view::npos; }
bool IsOperatorWord(std::string_view word) {
  return word == "and" || word == "or" || word == "xor" || word == "not" || word == "is";
}
bool IsControlWord(std::string_view word) {
  return word == "if" || word == "for" || word == "while" || word == "do" || word == "switch";
}

std::string TooManyOperators(const MATRIX_SCRIPT_LIMITS& limits) {
  return "a statement of the script holds more than " + std::to_string(limits.maxOperators) + " operators";
}

}  // namespace

std::string CheckMatrixScriptText(std::string_view text, const MATRIX_SCRIPT_LIMITS& limits) {
  // Length goes first, so that a text refused for it is not scanned at all.
  if (std::string tooLong = MatrixScriptLengthRefusal(text.size(), limits); !tooLong.empty()) return tooLong;
  std::uint32_t brackets = 0;
  std::uint32_t parentheses = 0;  // ( [ only: a statement does not end inside them
  STATEMENT_COUNTS counts;
  std::string_view word;  // the word just before, blanks between them aside
  bool afterOperator = false;  // the character before was an operator's, with no blank between
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t after = SkipQuoted(text, i); after != i) {
      word = {};
      afterOperator = false;
      i = after;
      continue;
    }
    const char c = text[i];
    if (IsWordPart(c)) {
      std::size_t end = i;
      while (end < text.size() && IsWordPart(text[end])) ++end;
      // A run that starts with a digit is a number, such as 0x1F; it is passed over whole and
      // leaves no word.
      word = IsWordStart(c) ? text.substr(i, end - i) : std::string_view();
      if (IsOperatorWord(word) && ++counts.operators > limits.maxOperators) return TooManyOperators(limits);
      if (IsControlWord(word) && ++counts.controls > limits.maxControls) {
        return "a statement of the script nests more than " + std::to_string(limits.maxControls) +
               " if, for, while, do or switch statements";
      }
      afterOperator = false;
      i = end;
      continue;
    }
    // A blank ends a run of operator characters but keeps the word, so a - -b counts two operators
    // and array <uint> is still seen as a type.
    if (std::isspace(static_cast<unsigned char>(c))) {
      afterOperator = false;
      ++i;
      continue;
    }
    const bool operatorPart = IsOperatorPart(c);
    // A dot before a digit belongs to a number, as in 1.5; any other dot is a member access and
    // counts as an operator, as does an opening square bracket.
    const bool member = c == '.' && (i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1])));
    // The count rises only for the first character of a run, so += is one operator. The angle
    // brackets of a type count here too: array<uint> adds two.
    if (((operatorPart && !afterOperator) || member || c == '[') && ++counts.operators > limits.maxOperators) {
      return TooManyOperators(limits);
    }
    afterOperator = operatorPart;
    switch (c) {
      case '(':
      case '[':
      case '{':
        if (++brackets > limits.maxBracketNesting) {
          return "the script nests brackets deeper than " + std::to_string(limits.maxBracketNesting);
        }
        if (c != '{') ++parentheses;
        break;
      case ')':
      case ']':
      case '}':
        // A stray closing bracket leaves the depth at zero; the unsigned count would otherwise
        // wrap round to a huge depth.
        if (brackets > 0) --brackets;
        if (c != '}' && parentheses > 0) --parentheses;
        break;
      case '<':
        if ((word == "array" || word == "cast") && ++counts.types > limits.maxTypeNesting) {
          return "the script nests array types deeper than " + std::to_string(limits.maxTypeNesting);
        }
        break;
      case '>':
        // Each character of >> closes one type, so array<array<uint>> goes up to two and back to
        // zero. The > of >= closes none.
        if (counts.types > 0 && (i + 1 >= text.size() || text[i + 1] != '=')) --counts.types;
        break;
      case '?':
        if (++counts.conditionals > limits.maxConditionals) {
          return "a statement of the script holds more than " + std::to_string(limits.maxConditionals) +
                 " conditional operators";
        }
        break;
      default:
        break;
    }
    // The semicolons in the head of a for loop lie inside parentheses and so do not clear the
    // counts.
    if ((c == ';' || c == '{' || c == '}') && parentheses == 0) counts = {};
    word = {};
    ++i;
  }
  return {};
}
