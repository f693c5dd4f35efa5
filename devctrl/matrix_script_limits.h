#pragma once
// What the program and its matrix-script process agree on: the bounds within which every matrix script is
// compiled and run, the outcomes of a build or a run, and the script's globals as the runner uses them.
// The script process holds a script to the bounds on memory, objects, call depth and text; the program
// holds it to the bounds on time, by ending the process when one passes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct MATRIX_SCRIPT_LIMITS {
  // Compiling may take this long; the global initialisers then get runTime. Both count the processor time
  // the script process spends on the request: a script that uses it up fails by itself. On a machine too
  // busy to give it that time (or with the process stopped) a bound ends after wallFactor times its length
  // all the same, and the failure is the machine's, not the script's.
  std::chrono::milliseconds buildTime{2000};
  std::chrono::milliseconds runTime{1000};  // a run (the global initialisers, one make_code) is aborted after this
  std::uint32_t wallFactor = 2;
  std::int32_t maxRepeat = 10;
  std::uint32_t maxCmdDelayMs = 10000;
  std::uint32_t maxSwitchDelayMs = 10000;
  std::size_t maxCodeBytes = 1 << 20;    // a longer code is refused whole
  std::size_t maxTextBytes = 16 * 1024;  // a longer script is not compiled
  // Compiling time and stack grow with nesting, exponentially for template types, and with the cube of the
  // operators of one expression (a chain of 2000 "+ 1" takes most of a minute): scripts beyond these are not
  // compiled. A statement ends at ';', '{' or '}' outside parentheses, so that an anonymous function or an
  // initialiser list does not end the expression around it.
  std::uint32_t maxBracketNesting = 64;  // ( [ {
  std::uint32_t maxTypeNesting = 8;      // array<array<...>>
  std::uint32_t maxConditionals = 32;    // ?: in one statement
  std::uint32_t maxOperators = 64;       // operators (with members . and indices [) in one statement
  std::uint32_t maxControls = 32;        // if, for, while, do, switch in one statement: nested without braces
  // Held by the engine, its module and what its runs make; a run that reaches it is stopped, and the script
  // is not run again while its module holds more.
  std::size_t maxMemoryBytes = 32 << 20;
  // Script objects the garbage collector holds: freeing a chain of them takes time that grows with the
  // square of its length, so a run that makes more is stopped as one beyond the memory limit is.
  std::uint32_t maxScriptObjects = 5000;
  std::uint32_t maxCallDepth = 1000;  // script functions calling one another

  friend bool operator==(const MATRIX_SCRIPT_LIMITS&, const MATRIX_SCRIPT_LIMITS&) = default;
};

enum class MATRIX_SCRIPT_OUTCOME : std::uint8_t {
  kDone,
  kRefused,      // the text is beyond a limit; not compiled
  kNoSection,    // the engine refused the text as a script section
  kNotCompiled,  // the compiler's errors are the reason
  kTimedOut,     // a time bound passed: the script process was ended
  kOutOfMemory,
  kException,
  kFailed,  // no engine, no thread to compile on, or an outcome the engine does not say more of
  kEnded,   // the script process died, answered garbage or could not be started
};
inline constexpr std::uint8_t kLastMatrixScriptOutcome = static_cast<std::uint8_t>(MATRIX_SCRIPT_OUTCOME::kEnded);

// Why a script of that many bytes is not compiled; empty when it may be.
inline std::string MatrixScriptLengthRefusal(std::size_t bytes, const MATRIX_SCRIPT_LIMITS& limits) {
  if (bytes <= limits.maxTextBytes) return {};
  return "the script is " + std::to_string(bytes) + " bytes long, more than " + std::to_string(limits.maxTextBytes);
}

// The debug output's words for a script that is not used, for a reason other than the compiler's.
inline std::string MatrixScriptNotUsedNote(const std::string& reason) {
  return "\nThe script is not used: " + reason + "\n";
}

// The script's globals as the runner uses them (after the defaults and the limits).
struct MATRIX_SCRIPT_GLOBALS {
  std::string sp;                   // default empty
  std::uint32_t cmdDelayMs = 0;     // nCmdDelay; negative values count as 0
  std::uint32_t switchDelayMs = 0;  // nSwitchDelay; negative values count as 0
  std::int32_t repeat = 1;          // nRepeat; 0 or less sends once without a pause

  friend bool operator==(const MATRIX_SCRIPT_GLOBALS&, const MATRIX_SCRIPT_GLOBALS&) = default;
};
