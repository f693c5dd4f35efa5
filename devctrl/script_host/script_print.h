#pragma once
// Where a matrix script's Print writes: the script process's standard output, which it shares with the
// program, at most kScriptPrintBytes in one build (its global initialisers) and as much in each run of
// make_code. The Print that goes beyond writes what still fits and one line saying that the rest of the build
// or run is cut; the Prints after it write nothing.
#include <cstddef>
#include <ostream>
#include <string_view>

namespace AngelScript {
class asIScriptEngine;
}

inline constexpr std::size_t kScriptPrintBytes = 64 << 10;

class CScriptPrint {
 public:
  explicit CScriptPrint(std::ostream& out, std::size_t maxBytes = kScriptPrintBytes);

  // A build or a run begins (what names it in the line on a cut: "build", "run"); it may print maxBytes.
  void Start(const char* what);
  void Write(std::string_view text);

 private:
  std::ostream& out_;
  const std::size_t maxBytes_;
  const char* what_ = "run";
  std::size_t left_;
  bool cut_ = false;
};

// The engine's Print goes to print (not owned; null: it writes whole, as an engine that was given none).
void SetScriptPrint(AngelScript::asIScriptEngine& engine, CScriptPrint* print);
CScriptPrint* ScriptPrintOf(AngelScript::asIScriptEngine& engine);
