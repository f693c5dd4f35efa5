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
    if (at > 0) commands.separated.push_back(code.substr(0, at));
    code.remove_prefix(at + separator.size());
  }
  commands.trailing = code;
  return commands;
}
