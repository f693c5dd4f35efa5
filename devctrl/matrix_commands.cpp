/*
 * Cuts a script's code at each separator and checks it against the limits on commands and pauses.
 * SplitMatrixCode and CountMatrixCommands share CutMatrixCode, so the count that
 * MatrixPacingRefusal checks agrees with the pieces a split gives. The last functions turn a
 * command into hexadecimal for the log.
 */
#include "devctrl/matrix_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Hands each separated command (separated = true), then what trails the last separator, to take.
template <typename Take>
void CutMatrixCode(std::string_view code, std::string_view separator, Take take) {
  // An empty separator would match at position 0 without shortening the code, and the loop would
  // never end; the whole code is then the trailing piece. With ";" as separator, "A;B;;C" gives A,
  // B and an empty piece, then C trailing.
  while (!separator.empty()) {
    const auto at = code.find(separator);
    if (at == std::string_view::npos) break;
    take(code.substr(0, at), true);
    code.remove_prefix(at + separator.size());
  }
  take(code, false);
}

}  // namespace

MATRIX_COMMANDS SplitMatrixCode(std::string_view code, std::string_view separator) {
  MATRIX_COMMANDS commands;
  CutMatrixCode(code, separator, [&](std::string_view piece, bool separated) {
    if (separated) {
      commands.separated.push_back(piece);
    } else {
      commands.trailing = piece;
    }
  });
  return commands;
}

std::size_t MATRIX_COMMANDS::Written() const {
  const auto written = std::ranges::count_if(separated, [](std::string_view piece) { return !piece.empty(); });
  return static_cast<std::size_t>(written) + (trailing.empty() ? 0 : 1);
}

MATRIX_COMMAND_COUNT CountMatrixCommands(std::string_view code, std::string_view separator) {
  MATRIX_COMMAND_COUNT count;
  CutMatrixCode(code, separator, [&](std::string_view piece, bool separated) {
    if (separated) {
      ++count.separated;
    } else {
      count.trailing = !piece.empty();
    }
  });
  return count;
}

std::string MatrixPacingRefusal(std::string_view code, const MATRIX_SCRIPT_GLOBALS& globals) {
  const MATRIX_COMMAND_COUNT commands = CountMatrixCommands(code, globals.sp);
  if (commands.Total() > kMaxMatrixCommands) {
    return "it made " + std::to_string(commands.Total()) + " commands, more than " + std::to_string(kMaxMatrixCommands);
  }
  // No pause follows the trailing command, so only the separated ones count.
  const std::uint64_t total = SwitchPausesMs(commands.separated, globals);
  const auto bound = static_cast<std::uint64_t>(kMaxSwitchPauses.count());
  if (total <= bound) return {};
  return "its pauses add up to " + std::to_string(total) + " ms, more than " + std::to_string(bound) + " ms";
}

std::uint64_t SwitchPausesMs(std::uint64_t separated, const MATRIX_SCRIPT_GLOBALS& globals) {
  // nRepeat of 0 or less sends each command once without a pause.
  if (globals.repeat <= 0) return 0;
  // Widened before multiplying. Two repeats of 100 ms make 200 ms a command, so 50 separated
  // commands reach exactly the 10000 ms that still pass.
  const std::uint64_t perCommand = std::uint64_t(globals.repeat) * globals.cmdDelayMs;
  // The product fits unless the globals are absurd, which the program does not take from a script.
  if (perCommand == 0 || separated <= std::numeric_limits<std::uint64_t>::max() / perCommand) {
    return separated * perCommand;
  }
  // Capped instead of wrapping round, so an overflowing total stays above the bound and is
  // refused.
  return std::numeric_limits<std::uint64_t>::max();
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

std::string MatrixCommandLogged(std::string_view command) {
  // At the limit, 85 bytes become 170 digits and 84 blanks; 86 bytes get the shortened form.
  if (command.size() <= kLoggedCommandBytes) return MatrixCommandHex(command);
  return MatrixCommandHex(command.substr(0, kLoggedCommandBytes)) + " \u2026 (" + std::to_string(command.size()) +
         " bytes)";
}
