/*
 * Gives a script engine its string and array types and its host functions, and holds the byte and
 * number formatting behind them. The Script functions are adapters with the signatures the engine
 * calls; mem, memr and fmt hand over to the Matrix functions, which need no engine. ScriptPrint
 * and ScriptFormat also look up the running context, one to find its engine's print, the other to
 * raise an exception.
 */
#include "devctrl/script_host/matrix_script_engine.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptstdstring.h>

#include <cinttypes>
#include <cstdio>
#include <iostream>

#include "devctrl/script_host/script_print.h"
#include "platform/clock.h"

using namespace AngelScript;

std::string MatrixMem(std::uint64_t value) {
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) {
    const auto byte = static_cast<char>((value >> shift) & 0xFF);
    // Zero bytes are dropped only while nothing is kept yet, so 0x1200 gives 12 00. The test on
    // shift keeps the last byte, so 0 still gives one byte.
    if (bytes.empty() && byte == 0 && shift > 0) continue;
    bytes.push_back(byte);
  }
  return bytes;
}

std::string MatrixMemReversed(std::uint64_t value) {
  // The loop below would skip all eight bytes of 0 and return nothing.
  if (value == 0) return std::string(1, '\0');
  std::string bytes;
  for (int shift = 0; shift < 64; shift += 8) {
    const auto byte = static_cast<char>((value >> shift) & 0xFF);
    // Zeros after the first kept byte stay: 0x1200 gives 12 and then six zero bytes.
    if (bytes.empty() && byte == 0) continue;
    bytes.push_back(byte);
  }
  return bytes;
}

std::string MatrixFormat(std::int64_t value, std::string_view options, std::uint32_t width) {
  // The options become printf flags, and the last of h and H wins: 255 with options 0H and width 4
  // makes %0*llX and gives 00FF.
  std::string format = "%";
  char conversion = 'd';
  for (const char option : options) {
    switch (option) {
      case 'l': format += '-'; break;
      case '0': format += '0'; break;
      case '+': format += '+'; break;
      case ' ': format += ' '; break;
      case 'h': conversion = 'x'; break;
      case 'H': conversion = 'X'; break;
      default: break;
    }
  }
  format += "*ll";
  format += conversion;
  // Keeps the output within the buffer, whose 32 spare bytes exceed the longest 64-bit number.
  const int w = static_cast<int>(std::min(width, kMatrixFormatMaxWidth));
  char buffer[kMatrixFormatMaxWidth + 32];
  const long long v = value;
  int n = 0;
  if (conversion == 'd') {
    n = std::snprintf(buffer, sizeof buffer, format.c_str(), w, v);
  } else {
    n = std::snprintf(buffer, sizeof buffer, format.c_str(), w, static_cast<unsigned long long>(v));
  }
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1))) : std::string();
}

namespace {

void ScriptPrint(const std::string& text) {
  asIScriptContext* context = asGetActiveContext();
  if (CScriptPrint* print = context ? ScriptPrintOf(*context->GetEngine()) : nullptr) {
    print->Write(text);
  } else {
    std::cout << text << std::flush;
  }
}

// Keeps the low 32 bits, so the value wraps; a uint difference of two readings stays right across
// one wrap.
std::uint32_t ScriptSystemTime() { return static_cast<std::uint32_t>(platform::MonotonicMs()); }

std::string ScriptMem(std::uint64_t value) { return MatrixMem(value); }
std::string ScriptMemReversed(std::uint64_t value) { return MatrixMemReversed(value); }
std::uint8_t ScriptOrd(std::uint8_t value) { return value; }
std::string ScriptChr(std::uint8_t value) { return std::string(1, static_cast<char>(value)); }

std::string ScriptFormat(std::int64_t value, const std::string& options, std::uint32_t width) {
  if (width > kMatrixFormatMaxWidth) {
    // The exception ends the script's run once this returns, so the empty string is never used.
    if (asIScriptContext* context = asGetActiveContext()) context->SetException("fmt: the width is above 1024");
    return {};
  }
  return MatrixFormat(value, options, width);
}

}  // namespace

bool ConfigureMatrixScriptEngine(asIScriptEngine* engine) {
  if (!engine) return false;
  RegisterStdString(engine);
  RegisterScriptArray(engine, true);
  struct FUNCTION {
    const char* declaration;
    asSFuncPtr pointer;
  };
  const FUNCTION functions[] = {
      {"void Print(string &in)", asFUNCTION(ScriptPrint)},
      {"uint GetSystemTime()", asFUNCTION(ScriptSystemTime)},
      {"string mem(uint64 val)", asFUNCTION(ScriptMem)},
      {"string memr(uint64 val)", asFUNCTION(ScriptMemReversed)},
      {"uint8 ord(uint8 val)", asFUNCTION(ScriptOrd)},
      {"string chr(uint8 val)", asFUNCTION(ScriptChr)},
      {"string fmt(int64 val, const string &in options, uint width)", asFUNCTION(ScriptFormat)},
  };
  // The add-ons come first because the declarations above name string; their registration returns
  // nothing, so success is read from the types.
  bool ok = engine->GetTypeIdByDecl("string") >= 0 && engine->GetTypeInfoByName("array") != nullptr;
  for (const auto& f : functions) {
    // The call stands before ok, so that one refusal does not keep the remaining functions from
    // being registered.
    ok = engine->RegisterGlobalFunction(f.declaration, f.pointer, asCALL_CDECL) >= 0 && ok;
  }
  return ok;
}
