#pragma once
// How a matrix script's code is cut into the commands sent one by one.
#include <string>
#include <string_view>
#include <vector>

struct MATRIX_COMMANDS {
  // The pieces before each occurrence of the separator, in order; an empty piece (two separators in a row)
  // is kept: it sends nothing but keeps its pause.
  std::vector<std::string_view> separated;
  // What follows the last separator (the whole code when there is none, or when the separator is empty);
  // empty when nothing follows.
  std::string_view trailing;
};

// The views point into code.
MATRIX_COMMANDS SplitMatrixCode(std::string_view code, std::string_view separator);

// A command as the log shows it: upper-case hexadecimal byte pairs separated by blanks ("41 0D").
std::string MatrixCommandHex(std::string_view command);
