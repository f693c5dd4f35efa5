#pragma once
// What is read of a matrix script's text before it is compiled: its length, and what the compiler takes time
// or stack for beyond the text's length (brackets, array types and braceless statements nested, long chains
// of operators within one statement). Comments and texts are skipped.
#include <string>
#include <string_view>

struct MATRIX_SCRIPT_LIMITS;

// Why the text is not to be compiled (too long, or beyond a limit); empty when it may be.
std::string CheckMatrixScriptText(std::string_view text, const MATRIX_SCRIPT_LIMITS& limits);
