/*
 * Joins fixed pieces of script text with the operator's trimmed fields to make a complete script,
 * and gets those fields back by plain text search. Building and reading share the block markers,
 * so a changed marker would make fragments in existing scripts unreadable. The pieces are not
 * valid alone: braces opened in one are closed in a later one, so their order is fixed.
 */
#include "devctrl/matrix_script_template.h"

#include "platform/text.h"

namespace {

// To the script a marker is a brace followed by a line comment. The fragment must therefore start
// on a new line, and the closing brace needs its own line so that a fragment ending in a comment
// cannot swallow it.
constexpr std::string_view kOneToOneBegin = "{//begin_one_to_one";
constexpr std::string_view kOneToOneEnd = "}//end_one_to_one";
constexpr std::string_view kOneToMoreBegin = "{//begin_one_to_more";
constexpr std::string_view kOneToMoreEnd = "}//end_one_to_more";

// Leaves four braces open: the function, the if and both loops. The loops run to the shorter
// array, so 3 inputs with 2 output lists run i = 0 and 1.
constexpr std::string_view kMakeCodeHead =
    "\r\nvoid make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)"
    "\t{\t\tcode = '';\t\tstring str;\t\tuint8 check = 0; \t\tconst auto len_input = inputs.length();"
    "\t\tauto len = outputs_array.length();\t\tif (len_input < len)\t\t{\t\t\tlen = len_input;\t\t}\t\t\t\t"
    "if (!bMore)\t\t{\t\t\tfor (uint i = 0; i < len; ++i)\t\t\t{\t\t\t\tauto input = inputs[i];"
    "\t\t\t\tauto @outputs = outputs_array[i];\t\t\t\tconst auto len_output = outputs.length();"
    "\t\t\t\tfor (uint o = 0; o < len_output; ++o)\t\t\t\t{\r\nauto output = outputs[o];";

// Closes both loops and the if, then opens the else branch and its loop, which kTail closes
// together with the function.
constexpr std::string_view kOneToMoreHead =
    "\r\ncode += sp;\t\t\t\t}\t\t\t}\t\t}\t\telse\t\t{\t\t\tfor (uint i = 0; i < len; ++i)\t\t\t{"
    "\t\t\t\tauto input = inputs[i];\t\t\t\tauto @outputs = outputs_array[i];\r\n"
    "const auto len_output = outputs.length();\r\n";

constexpr std::string_view kTail = "\r\ncode += sp;\t\t\t}\t\t}\t}\r\n";

std::string Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

// An empty field would otherwise leave "nCmdDelay = ;", which does not compile.
std::string DelayOrZero(std::string_view text) {
  std::string value = Trimmed(text);
  return value.empty() ? "0" : value;
}

}  // namespace

// Both fragments go into the text whatever more is; bMore picks the branch when the script runs,
// so the unused fragment can still be read back.
std::string BuildMatrixScriptText(const MATRIX_SCRIPT_FIELDS& fields, bool more) {
  std::string script = "const string sp = '^-^';\r\n";
  script += more ? "const bool bMore = true;\r\n" : "const bool bMore = false;\r\n";
  script += "const uint nCmdDelay = " + DelayOrZero(fields.cmdDelay) + ";\r\n";
  script += "const uint nSwitchDelay = " + DelayOrZero(fields.switchDelay) + ";\r\n";
  script += kMakeCodeHead;
  script += "\r\n";
  script += kOneToOneBegin;
  script += "\r\n" + Trimmed(fields.oneToOne) + "\r\n";
  script += kOneToOneEnd;
  script += kOneToMoreHead;
  script += "\r\n";
  script += kOneToMoreBegin;
  script += "\r\n" + Trimmed(fields.oneToMore) + "\r\n";
  script += kOneToMoreEnd;
  script += kTail;
  return script;
}

MATRIX_SCRIPT_FIELDS ReadMatrixScriptFields(std::string_view script) {
  return {ReadScriptConst(script, "nCmdDelay"), ReadScriptConst(script, "nSwitchDelay"),
          ReadScriptBlock(script, kOneToOneBegin, kOneToOneEnd),
          ReadScriptBlock(script, kOneToMoreBegin, kOneToMoreEnd)};
}

// "nCmdDelay = 50;" gives "50". An empty value, as in "= ;", gives empty text and not "0";
// DelayOrZero makes it "0" at the next build.
std::string ReadScriptConst(std::string_view script, std::string_view name) {
  const auto at = platform::FindNoCase(script, name);
  if (at == std::string_view::npos) return "0";
  const auto equals = script.find('=', at + name.size());
  if (equals == std::string_view::npos) return "0";
  const auto semicolon = script.find(';', equals + 1);
  if (semicolon == std::string_view::npos) return "0";
  return Trimmed(script.substr(equals + 1, semicolon - equals - 1));
}

std::string ReadScriptBlock(std::string_view script, std::string_view begin, std::string_view end) {
  const auto at = platform::FindNoCase(script, begin);
  if (at == std::string_view::npos) return {};
  // The skipped character is the CR after the marker; Trimmed removes the LF. The limit keeps from
  // within the text when the marker ends it, since substr throws beyond the end.
  const auto from = std::min(script.size(), at + begin.size() + 1);
  const auto to = platform::FindNoCase(script, end, from);
  if (to == std::string_view::npos) return {};
  return Trimmed(script.substr(from, to - from));
}
