// Matrix scripts that would hang the program, take its memory or crash its compiler: each is refused or
// stopped within its bound, counts as a script that does not build (or a run that failed), and the runner
// goes on serving the next script.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "bad_matrix_scripts.h"
#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/default_controller.h"
#include "devctrl/script_host/matrix_script_bounds.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl_fixtures.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::DebugCapture;
using devctrl_test::RecordingPort;
using devctrl_test::ScopedHost;
using Strings = std::vector<std::string>;

std::string Repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

std::string Script(const std::string& globals, const std::string& body = "code = 'A';") {
  return globals + "\nvoid make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, "
                   "string &out code) {\n" + body + "\n}\n";
}

// The address sanitizer keeps freed blocks in quarantine (256 MiB by default), so that there the resident
// size no longer tells how much a script held.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeShowsHeldMemory = false;
#elif defined(__has_feature)
constexpr bool kResidentSizeShowsHeldMemory = !__has_feature(address_sanitizer);
#else
constexpr bool kResidentSizeShowsHeldMemory = true;
#endif

// The largest resident size the process has had, in bytes.
long PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

TEST(MatrixScriptText, TextsBeyondTheLimitsAreNotCompiled) {
  const MATRIX_SCRIPT_LIMITS limits;
  const struct {
    const char* name;
    std::string text;
    const char* refusal;  // part of the reason; empty when the text may be compiled
  } cases[] = {
      {"a seed-sized script", Script("string sp = '^-^';", Repeated("code += chr(1);", 40)), ""},
      {"16 KiB", std::string(16 * 1024, ' '), ""},
      {"one byte more", std::string(16 * 1024 + 1, ' '), "bytes long, more than 16384"},
      {"64 brackets", "uint x = " + Repeated("(", 62) + "[{}]" + Repeated(")", 62) + ";", ""},
      {"65 brackets", "uint x = " + Repeated("(", 65) + "1" + Repeated(")", 65) + ";", "brackets deeper than 64"},
      {"brackets closed between", Repeated("f((((1))));", 100), ""},
      {"brackets in texts and comments", "string s = '((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((';"
                                         "// ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((\n"
                                         "/* ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((( */",
       ""},
      {"8 array types", Repeated("array<", 8) + "uint" + Repeated(">", 8) + " x;", ""},
      {"9 array types", Repeated("array<", 9) + "uint" + Repeated(">", 9) + " x;", "array types deeper than 8"},
      {"comparisons are no types", "bool b = " + Repeated("a < b && ", 30) + "true;", ""},
      {"32 conditionals in a statement", "uint x = " + Repeated("a ? 1 : ", 32) + "0;", ""},
      {"33 conditionals in a statement", "uint x = " + Repeated("a ? 1 : ", 33) + "0;", "more than 32 conditional"},
      {"conditionals in many statements", Repeated("x = a ? 1 : 0;", 100), ""},
      {"conditionals resumed after an anonymous function",
       "uint x = " + Repeated("a ? 1 : ", 20) + "g(function() { return 1; }) > 0 ? 1 : " + Repeated("a ? 1 : ", 20) +
           "0;",
       "more than 32 conditional"},
      {"64 operators in a statement", "x = x" + Repeated(" + 1", 63) + ";", ""},
      {"65 operators in a statement", "x = x" + Repeated(" + 1", 64) + ";", "more than 64 operators"},
      {"2000 additions", "uint f(uint x) { return x" + Repeated(" + 1", 2000) + "; }", "more than 64 operators"},
      {"2000 additions without blanks", "uint f(uint x) { return x" + Repeated("+1", 2000) + "; }",
       "more than 64 operators"},
      {"other operators", "bool f(uint x) { return x" + Repeated("<<1", 40) + Repeated("==x", 30) + "; }",
       "more than 64 operators"},
      {"operators in words", "bool f(bool x) { return x" + Repeated(" xor x and x", 33) + "; }",
       "more than 64 operators"},
      {"mixed operators", "x = x" + Repeated("+1*2-3|4^5&6/7%8", 9) + ";", "more than 64 operators"},
      {"a chain of members", "string f(string x) { return x" + Repeated(".substr()", 65) + "; }",
       "more than 64 operators"},
      {"a chain of indices", "C f(C x) { return x" + Repeated("[0]", 65) + "; }", "more than 64 operators"},
      {"parenthesised operands", "x = " + Repeated("(x+1)+", 40) + "x;", "more than 64 operators"},
      {"a global initialiser", "uint g = 1" + Repeated("+1", 64) + ";", "more than 64 operators"},
      {"operators resumed after an anonymous function",
       "x = x" + Repeated("+1", 40) + "+g(function() { return 1; })" + Repeated("+1", 40) + ";",
       "more than 64 operators"},
      {"operators resumed after an initialiser list", "x = x" + Repeated("+1", 40) + "+u({1})" + Repeated("+1", 40) + ";",
       "more than 64 operators"},
      {"operators over many statements", Repeated("x = x" + Repeated("+1", 60) + ";", 100), ""},
      {"decimal points are no members", "double d = 1.5" + Repeated(" + 1.5", 60) + ";", ""},
      {"32 loops nested without braces", "void f(bool b) { uint x; " + Repeated("for (;b;) ", 32) + "x++; }", ""},
      {"33 loops nested without braces", "void f(bool b) { uint x; " + Repeated("while (b) ", 33) + "x++; }",
       "nests more than 32 if, for, while, do or switch"},
      {"2000 loops nested without braces", "void f(bool b) { uint x; " + Repeated("for(;b;)", 2000) + "x++; }",
       "nests more than 32 if, for, while, do or switch"},
      {"conditions and loops nested without braces",
       "void f(bool b) { uint x; " + Repeated("if (b) do ", 17) + "x++;" + Repeated(" while (b);", 17) + " }",
       "nests more than 32 if, for, while, do or switch"},
      {"loops with braces one after another", "void f(bool b) { uint x; " + Repeated("for (;b;) { x++; }", 200) + " }",
       ""},
  };
  for (const auto& c : cases) {
    const std::string refusal = CheckMatrixScriptText(c.text, limits);
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "") << c.name;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
    }
  }
}

// A script is stopped by whichever bound it reaches first, and on a busy machine the time bound comes sooner:
// a case gets a short run time only where the time bound is the one it tests, and elsewhere one that no
// machine is slow enough to reach before the bound the case is about. A short run is the script's processor
// time: the clock's backstop (and a switch's wait for a process to start) is made many times as long, so that
// a busy machine does not reach it first.
constexpr std::chrono::milliseconds kShortRun = 300ms;
constexpr std::chrono::milliseconds kAmpleRun = 2min;

MATRIX_SCRIPT_LIMITS RunsOf(std::chrono::milliseconds runTime) {
  MATRIX_SCRIPT_LIMITS limits;
  limits.runTime = runTime;
  if (runTime < kAmpleRun) limits.wallFactor = 100;
  return limits;
}

// A busy machine may start a script process later than a build or a switch waits for it, or give a script less
// of its processor time than its bound before the clock's backstop: the program tells so, and builds the script
// again at a later switch. The tests try again at once, this many times in all, until the script is told for what
// it does itself.
constexpr int kAttempts = 5;

MATRIX_SCRIPT_POOL_OPTIONS RetriedAtOnce() {
  MATRIX_SCRIPT_POOL_OPTIONS pool;
  pool.retryFirst = 0ms;
  return pool;
}

// Builds the script in the runner: whether it built, or why not in BuildFailure.
bool Build(CMatrixScriptRunner& runner, std::string_view script) {
  bool built = runner.Build(script);
  for (int attempt = 1; !built && attempt < kAttempts && bad_matrix_scripts::TellsABusyMachine(runner.BuildFailure());
       ++attempt) {
    built = runner.Build(script);
  }
  return built;
}

class BoundedScripts : public ::testing::Test {
 protected:
  // Switches input 1 to output 2 with the runner's script, again while the switch was not sent for a bound that
  // the busy machine met (which debug captures).
  void Switch(CMatrixScriptRunner& runner, DebugCapture& debug) {
    for (int attempt = 1;; ++attempt) {
      const std::size_t told = debug.Text().size(), sent = port_.sent.size();
      runner.MakeCode(port_, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
      if (attempt == kAttempts || port_.sent.size() > sent ||
          !bad_matrix_scripts::TellsABusyMachine(debug.Text().substr(told))) {
        return;
      }
    }
  }

  ScopedHost host_{RetriedAtOnce()};
  CMatrixScriptRunner runner_{RunsOf(kAmpleRun)};
  RecordingPort port_;
};

TEST_F(BoundedScripts, ScriptsBeyondTheirBoundsDoNotBuildAndTheRunnerGoesOn) {
  const struct {
    const char* name;
    std::string script;
    const char* failure;  // part of BuildFailure
    std::chrono::milliseconds runTime = kAmpleRun;
  } cases[] = {
      {"an initialiser that never ends", Script("uint Forever() { while (true) {} return 0; } uint x = Forever();"),
       "ran longer than 300 ms", kShortRun},
      {"an initialiser that doubles a text", Script("string Grow() { string t = 'x'; for (uint i = 0; i < 28; ++i) "
                                                    "t += t; return t; } string big = Grow();"),
       "memory limit"},
      {"an initialiser that asks for a 4 GiB text",
       Script("string Big() { string t; t.resize(0xFFFFFFF0); return t; } string big = Big();"), "memory limit"},
      {"an initialiser that asks for a 4 GiB array", Script("array<uint8> a(0xFFFFFFF0);"), "memory limit"},
      {"an initialiser that recurses without end", Script("uint Deeper(uint n) { return Deeper(n + 1); } "
                                                          "uint x = Deeper(0);"),
       "could not be initialised"},
      {"10 KiB of nested parentheses", Script("uint x = " + Repeated("(", 5000) + "1" + Repeated(")", 5000) + ";"),
       "brackets deeper than 64"},
      {"array types nested 30 deep", Script(Repeated("array<", 30) + "uint" + Repeated(">", 30) + " x;"),
       "array types deeper than 8"},
      {"a chain of 1000 conditionals", Script("uint x = " + Repeated("1 ? 1 : ", 1000) + "1;"),
       "conditional operators"},
      {"a chain of 2000 additions", Script("uint f(uint x) { return x" + Repeated(" + 1", 2000) + "; }"),
       "more than 64 operators"},
      {"a script over the length limit", Script("// " + std::string(20000, 'x')), "bytes long"},
      {"an initialiser that chains objects without end",
       Script("class N { N@ next; } N@ head; uint Chain() { while (true) { N n; @n.next = head; @head = n; } "
              "return 0; } uint x = Chain();"),
       "more than 5000 script objects"},
  };
  const long peakBefore = PeakResidentBytes();
  for (const auto& c : cases) {
    CMatrixScriptRunner runner(RunsOf(c.runTime));
    DebugCapture debug;
    EXPECT_FALSE(Build(runner, c.script)) << c.name;
    EXPECT_NE(runner.BuildFailure().find(c.failure), std::string::npos) << c.name << ": " << runner.BuildFailure();
    EXPECT_NE(debug.Text().find(runner.BuildFailure()), std::string::npos) << c.name;
    runner.MakeCode(port_, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    EXPECT_FALSE(runner.HasScript()) << c.name;
    EXPECT_TRUE(port_.sent.empty()) << c.name;

    ASSERT_TRUE(Build(runner, Script("", "code = 'B';"))) << c.name << ": " << runner.BuildFailure();
    Switch(runner, debug);
    EXPECT_EQ(port_.sent, Strings{"B"}) << c.name;
    EXPECT_EQ(runner.BuildFailure(), "") << c.name;
    port_.sent.clear();
  }
  // The text doubled 28 times would have been 256 MiB, its copies more.
  if (kResidentSizeShowsHeldMemory) {
    EXPECT_LT(PeakResidentBytes() - peakBefore, 200L << 20);
  }
}

TEST_F(BoundedScripts, RunsOfMakeCodeAreBoundedInMemoryAcrossCallsToo) {
  DebugCapture debug;
  ASSERT_TRUE(Build(runner_, Script("", "code = 'x'; while (true) code += code;"))) << runner_.BuildFailure();
  Switch(runner_, debug);
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_NE(debug.Text().find("went beyond its memory limit"), std::string::npos);

  // A chain of objects that only the collector frees would take minutes to free once the engine goes.
  ASSERT_TRUE(Build(runner_, Script("class N { N@ next; } N@ head;",
                                    "while (true) { N n; @n.next = head; @head = n; } code = 'x';")))
      << runner_.BuildFailure();
  Switch(runner_, debug);
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_NE(debug.Text().find("made more than 5000 script objects"), std::string::npos) << debug.Text();

  // Each call keeps 1 MiB more in a global: the calls stop succeeding once the budget (32 MiB) is full, and
  // the memory the script holds stays within it. A call that met a bound of the busy machine ended the script's
  // process, and its globals with it: the calls are made again on a new build (of a text of its own).
  const long peakBefore = PeakResidentBytes();
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    port_.sent.clear();
    ASSERT_TRUE(Build(runner_, Script("array<string> kept; // " + std::to_string(attempt),
                                      "string t = 'x'; for (uint i = 0; i < 20; ++i) t += t; "
                                      "kept.insertLast(t); code = 'A';")))
        << runner_.BuildFailure();
    const std::size_t told = debug.Text().size();
    for (int call = 0; call < 200; ++call) runner_.MakeCode(port_, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    if (!bad_matrix_scripts::TellsABusyMachine(debug.Text().substr(told))) break;
  }
  EXPECT_GT(port_.sent.size(), 10u);
  EXPECT_LT(port_.sent.size(), 33u);
  if (kResidentSizeShowsHeldMemory) {
    EXPECT_LT(PeakResidentBytes() - peakBefore, 100L << 20);
  }

  // A new build lets the old module's memory go.
  port_.sent.clear();
  ASSERT_TRUE(Build(runner_, Script("", "code = 'C';"))) << runner_.BuildFailure();
  Switch(runner_, debug);
  EXPECT_EQ(port_.sent, Strings{"C"});
}

TEST_F(BoundedScripts, AScriptTextIsReadNoFurtherThanItsEnd) {
  DebugCapture debug;
  // An empty view into a longer script: nothing of what follows it is the script.
  const std::string whole = Script("", "code = 'Z';");
  EXPECT_FALSE(runner_.Build(std::string_view(whole.data(), 0)));
  runner_.MakeCode(port_, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
  EXPECT_TRUE(port_.sent.empty());
  // A view of an unterminated buffer (what the sanitizers watch), empty and whole.
  const auto buffer = std::make_unique<char[]>(whole.size());
  whole.copy(buffer.get(), whole.size());
  EXPECT_FALSE(runner_.Build(std::string_view(buffer.get(), 0)));
  ASSERT_TRUE(Build(runner_, std::string_view(buffer.get(), whole.size()))) << runner_.BuildFailure();
  Switch(runner_, debug);
  EXPECT_EQ(port_.sent, Strings{"Z"});
}

TEST(BoundedScriptStack, DeeplyNestedStatementsCompileOnAStackOfTheirOwn) {
  ScopedHost host(RetriedAtOnce());
  MATRIX_SCRIPT_LIMITS limits;
  limits.maxOperators = 10000;
  // Only the compiler's processor time bounds it, which a deep chain keeps within however busy the machine.
  limits.wallFactor = 100;
  CMatrixScriptRunner runner(limits);
  RecordingPort port;
  // Each assignment of the chain is one more level of the compiler's recursion.
  ASSERT_TRUE(Build(runner, Script("uint x;", Repeated("x=", 7000) + "1; code = 'D';"))) << runner.BuildFailure();
  runner.MakeCode(port, {{1, {2}}}, nullptr, MATRIX_MODE::kSwitch);
  EXPECT_EQ(port.sent, Strings{"D"});
}

TEST(BoundedScriptController, AScriptThatCannotBeUsedIsReportedWithTheMatrixModelAndTheWholeReason) {
  const struct {
    const char* model;
    std::string script;
    const char* reason;  // the whole of what stands in brackets
    std::chrono::milliseconds runTime = kAmpleRun;
  } cases[] = {
      {"Loop 8x8", Script("uint Forever() { while (true) {} return 0; } uint x = Forever();"),
       "the global variables' initialisers ran longer than 100 ms", 100ms},
      {"Chain 8x8", Script("uint f(uint x) { return x" + Repeated(" + 1", 2000) + "; }"),
       "a statement of the script holds more than 64 operators"},
      {"Zero 8x8", Script("uint Zero() { return 0; } uint x = 1 / Zero();"),
       "the global variables could not be initialised: script (1, 32): Failed to initialize global variable 'x'; "
       "script (1, 0): Exception 'Divide by zero' in 'void _unnamed_function_()'"},
  };
  for (const auto& c : cases) {
    // Again with a new controller while the start's build met a bound of the busy machine.
    std::string told;
    for (int attempt = 1; attempt == 1 || (attempt <= kAttempts && bad_matrix_scripts::TellsABusyMachine(told));
         ++attempt) {
      ScopedHost host;
      host.SetScript(c.model, c.script);
      DebugCapture debug;
      DEFAULT_CONTROLLER_OPTIONS options;
      options.scriptLimits.runTime = c.runTime;
      // Only the script's own processor time ends it, however busy the machine.
      options.scriptLimits.wallFactor = 1000;
      CDefaultController controller(options);
      auto matrix = std::make_shared<MATRIX_RESOURCE>();
      matrix->oid = "ZEMB_MATRIX.m";
      matrix->type = restype::kMatrix;
      matrix->name = "m";
      matrix->model = c.model;
      matrix->ctrlstring = "UDP://127.0.0.1:9";
      controller.Attach(matrix);
      EXPECT_FALSE(controller.ScriptReady());  // the build runs beside the attach: this waits for it
      told = debug.Text();
    }
    EXPECT_NE(told.find("The switch script of matrix model \"" + std::string(c.model) + "\" is not used (" + c.reason +
                        "); the matrix gets no commands until it is mended"),
              std::string::npos)
        << told;
  }
}

}  // namespace
