#include "devctrl/matrix_commands.h"

MATRIX_COMMANDS SplitMatrixCode(std::string_view code, std::string_view separator) {
  MATRIX_COMMANDS commands;
  if (separator.empty()) {
    commands.trailing = code;
    return commands;
  }
  for (;;) {
    const auto at = code.find(separator);
    if (at == std::string_view::npos) break;
    commands.separated.push_back(code.substr(0, at));
    code.remove_prefix(at + separator.size());
  }
  commands.trailing = code;
  return commands;
}

std::string MatrixCommandHex(std::string_view command) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char byte : command) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}
