#pragma once
// Matrix scripts within every text bound (16 KiB, 64 operators a statement, ...) that the script compiler
// cannot be trusted with: names it crashes on, chains it takes seconds to resolve, a native string function
// that runs for seconds on megabyte strings, a loop without end, recursion without end. Each has the
// runner's make_code, so only its fault stands between it and a switch.
#include <string>
#include <string_view>
#include <vector>

namespace bad_matrix_scripts {

// How the program's reasons for its three time bounds begin.
inline constexpr const char* kCompilingBound = "compiling took longer than";
inline constexpr const char* kInitialisersBound = "the global variables' initialisers ran longer than";
inline constexpr const char* kMakeCodeBound = "make_code ran longer than";
// The same bounds met on a machine too busy to give the script its processor time: the clock's backstop.
inline constexpr const char* kCompilingLate = "compiling did not end within";
inline constexpr const char* kInitialisersLate = "the global variables' initialisers did not end within";
inline constexpr const char* kMakeCodeLate = "make_code did not end within";
// How the program's reason begins when a busy machine started the script process later than a build or a
// switch waits for it ("... within the time a switch waits for it", "... within 2000 ms"): no script has run,
// and the program tries again at a later switch.
inline constexpr const char* kStartLate = "the script process did not start within";
// How it begins when the script process did not read a request within the time a write waits.
inline constexpr const char* kRequestLate = "the script process took no request within";
// Every bound of the program's that a busy machine meets, not the script: the program tells it and tries again
// at a later switch, and a test that waits for a script's own reason tries again too.
inline constexpr const char* kBusyMachineReasons[] = {kStartLate, kRequestLate, kCompilingLate, kInitialisersLate,
                                                       kMakeCodeLate};

// The clock's backstop of the same phase as that time bound, or null for any other reason.
inline const char* BackstopOf(std::string_view bound) {
  if (bound == kCompilingBound) return kCompilingLate;
  if (bound == kInitialisersBound) return kInitialisersLate;
  if (bound == kMakeCodeBound) return kMakeCodeLate;
  return nullptr;
}

// Whether the text tells one of those reasons.
inline bool TellsABusyMachine(std::string_view text) {
  for (const char* reason : kBusyMachineReasons) {
    if (text.find(reason) != std::string_view::npos) return true;
  }
  return false;
}

struct BAD_SCRIPT {
  std::string kind;      // a few words, usable as a model name
  std::string script;
  // What the program says of it begins with one of these: a chain fails on the compiling bound on a machine that
  // takes longer for it, and on its endless initialiser on one that compiles it in time.
  std::vector<std::string> reasons;
  bool atSwitch = false; // the script builds, and fails at each switch
};

// The reason of the script that text starts with, after prefix (empty when none of them).
inline std::string ReasonAfter(const BAD_SCRIPT& script, const std::string& text, const std::string& prefix) {
  for (const auto& reason : script.reasons) {
    if (text.find(prefix + reason) != std::string::npos) return reason;
  }
  return {};
}

inline std::string MakeCode(const std::string& body) {
  return "\nvoid make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, string &out code) {\n" +
         body + "\n}\n";
}

// Distinct names that are no keyword: an upper-case letter, then up to two more characters.
inline std::string ChainName(int i) {
  static const char kFirst[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const char kRest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
  std::string name(1, kFirst[i % 26]);
  const int rest = i / 26;
  if (rest > 0) name += kRest[(rest - 1) % 63];
  if (rest > 63) name += kRest[(rest / 63) % 63];
  return name;
}

// Links of the form link makes of (name i, name i + 1), as many as fit in bytes, and the last name's
// own form; each is initialised from the one after it.
template <typename Link, typename Last>
std::string Chain(std::size_t bytes, Link link, Last last) {
  std::string text;
  int i = 0;
  for (std::string next = link(0); text.size() + next.size() < bytes; next = link(++i)) text += next;
  return text + last(i);
}

// A text that doubles up to n bytes; the script's own function.
inline const char* kMakeText = "string mk(uint n) { string t = 'a'; while (t.length() < n) t += t; return t; }\n";

inline std::vector<BAD_SCRIPT> BadScripts() {
  const std::string longFunction(1000, 'f');
  std::string parameters;
  for (int i = 0; i < 170; ++i) parameters += (i ? ", uint64 a" : "uint64 a") + std::to_string(i);
  const std::string globals = Chain(
      15700, [](int i) { return "int " + ChainName(i) + "=" + ChainName(i + 1) + ";"; },
      [](int i) { return "int " + ChainName(i) + "=0;"; });
  const std::string enums = Chain(
      15700, [](int i) { return "enum " + ChainName(i) + "{" + ChainName(i) + "_=" + ChainName(i + 1) + "_}"; },
      [](int i) { return "enum " + ChainName(i) + "{" + ChainName(i) + "_=0}"; });
  // However fast the machine compiles a chain, its initialisers do not end.
  const std::string forever = "uint Forever() { while (true) {} return 0; } uint x = Forever();";
  const std::vector<std::string> chainReasons{kCompilingBound, kInitialisersBound};
  // findFirst compares the 1 MiB needle at each place of the 2 MiB text: for seconds, in one native call.
  const std::string find = "string hay = mk(1 << 21); string needle = mk(1 << 20) + 'b'; ";
  return {
      {"Long class name", "class " + std::string(100, 'C') + " { uint x; }" + MakeCode("code = 'A';"),
       {"the script process died with signal"}},
      {"Long enum name", "enum " + std::string(100, 'E') + " { A, B }" + MakeCode("code = 'A';"),
       {"the script process died with signal"}},
      {"Long function name",
       "uint " + longFunction + "(uint a) { return a; }" + MakeCode("code = 'A' + " + longFunction + "();"),
       {"the script process died with signal"}},
      {"Many parameters", "void g(" + parameters + ") {}" + MakeCode("code = 'A';"), {"the script process died with signal"}},
      {"Chain of globals", globals + forever + MakeCode("code = 'A';"), chainReasons},
      {"Chain of enum values", enums + forever + MakeCode("code = 'A';"), chainReasons},
      {"Search in an initialiser", kMakeText + (find + "int x = hay.findFirst(needle);") +
                                       MakeCode("code = 'A';"),
       {kInitialisersBound}},
      {"Endless initialiser", "uint Forever() { while (true) {} return 0; } uint x = Forever();" + MakeCode("code = 'A';"),
       {kInitialisersBound}},
      {"Search at a switch", kMakeText + MakeCode(find + "code = 'x' + hay.findFirst(needle);"), {kMakeCodeBound},
       true},
      {"Endless switch", MakeCode("code = 'A'; while (true) {}"), {kMakeCodeBound}, true},
      {"Deep recursion", "uint Deeper(uint n) { return Deeper(n + 1) + 1; }" + MakeCode("code = 'A' + Deeper(0);"),
       {"The script ended with an exception."}, true},
  };
}

}  // namespace bad_matrix_scripts
