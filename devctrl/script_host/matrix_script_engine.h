#pragma once
// The vocabulary of matrix scripts: the string and array add-ons ("array<T>" is the default array type)
// and the host functions Print, GetSystemTime, mem, memr, ord, chr and fmt. The script runner and the
// script editor's test engine are set up by the same routine, so a script compiles alike in both. Print
// writes to standard output within the bounds of the engine's CScriptPrint (script_print.h), whole when it
// has none.
#include <cstdint>
#include <string>
#include <string_view>

namespace AngelScript {
class asIScriptEngine;
}

// Registers the vocabulary; false when the engine refuses any of it.
bool ConfigureMatrixScriptEngine(AngelScript::asIScriptEngine* engine);

// mem(val): the bytes of val from the most to the least significant, without the leading zero bytes; at
// least one byte (mem(0) is one zero byte).
std::string MatrixMem(std::uint64_t value);
// memr(val): the eight bytes of val from the least to the most significant, without the low zero bytes
// before the first non-zero one (memr(0) is one zero byte).
std::string MatrixMemReversed(std::uint64_t value);
// fmt(val, options, width): val in decimal, or in hexadecimal with 'h' (lower case) or 'H' (upper case),
// at least width characters wide; '0' pads with zeros, 'l' justifies left, '+' always shows the sign,
// ' ' puts a blank where a plus sign would go. Other letters are ignored.
std::string MatrixFormat(std::int64_t value, std::string_view options, std::uint32_t width);
inline constexpr std::uint32_t kMatrixFormatMaxWidth = 1024;  // a wider fmt raises a script exception
