#pragma once
// How a matrix script's code is cut into the commands sent one by one, and the bounds on the commands and
// pauses of one switch (or release), beyond which its code is not sent at all.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel_counts.h"
#include "devctrl/matrix_script_limits.h"

struct MATRIX_COMMANDS {
  // The pieces before each occurrence of the separator, in order; an empty piece (two separators in a row)
  // is kept: it sends nothing but keeps its pause.
  std::vector<std::string_view> separated;
  // What follows the last separator (the whole code when there is none, or when the separator is empty);
  // empty when nothing follows.
  std::string_view trailing;
  // The commands that write something: the pieces that are not empty.
  std::size_t Written() const;
};

// The views point into code.
MATRIX_COMMANDS SplitMatrixCode(std::string_view code, std::string_view separator);
// How many commands SplitMatrixCode cuts from the code, counted without holding them.
struct MATRIX_COMMAND_COUNT {
  std::size_t separated = 0;  // each pauses after it
  bool trailing = false;      // a command follows the last separator
  std::size_t Total() const { return separated + (trailing ? 1 : 0); }
};
MATRIX_COMMAND_COUNT CountMatrixCommands(std::string_view code, std::string_view separator);

// A switch routes each output of a matrix from one input: at most kMaxDeviceChannels (4096) input-output
// pairs, for which every seeded script makes one command each (one-to-more scripts one for each input).
// Four a pair leave room for protocols that select, connect and take in commands of their own.
inline constexpr std::size_t kMaxMatrixCommands = 4 * std::size_t{kMaxDeviceChannels};
// The pauses of one switch (nRepeat pauses of nCmdDelay after each separated command) add up to this at
// most: the longest pause a script may ask after one command, so that every switch of one command stays
// within it.
inline constexpr std::chrono::milliseconds kMaxSwitchPauses{10000};

// What the pauses of a switch of so many separated commands add up to with these globals (nRepeat pauses of
// nCmdDelay after each; none for nRepeat of 0 or less), in milliseconds, at most the largest number there is.
std::uint64_t SwitchPausesMs(std::uint64_t separated, const MATRIX_SCRIPT_GLOBALS& globals);
// Why the code is not to be sent with these globals (more commands than kMaxMatrixCommands, pauses longer
// than kMaxSwitchPauses in all), in a few words; empty when it may be.
std::string MatrixPacingRefusal(std::string_view code, const MATRIX_SCRIPT_GLOBALS& globals);

// A command as upper-case hexadecimal byte pairs separated by blanks ("41 0D").
std::string MatrixCommandHex(std::string_view command);
// The debug log shows of a command no more bytes than fit a shown name's characters in hexadecimal, then
// "…" and its length ("41 0D … (1048576 bytes)"), and of one switch at most so many command lines, then a
// count of the lines left out: a command of megabytes, or thousands of them, would fill the console.
inline constexpr std::size_t kLoggedCommandBytes = 85;
inline constexpr std::size_t kLoggedCommandLines = 256;
std::string MatrixCommandLogged(std::string_view command);
