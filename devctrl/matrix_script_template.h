#pragma once
// The frame in which a matrix model's script is written: the operator gives only the one-to-one fragment
// (run once per input and output, with input, outputs, len_output and output in scope), the one-to-more
// fragment (run once per input, with input, outputs and len_output in scope) and the two delays; the frame
// declares sp ("^-^"), bMore, nCmdDelay, nSwitchDelay and, inside make_code, the working text str and the
// byte check, and appends sp after each fragment run. Line ends are CR LF.
#include <string>
#include <string_view>

struct MATRIX_SCRIPT_FIELDS {
  std::string cmdDelay;     // milliseconds as text; empty counts as "0"
  std::string switchDelay;  // milliseconds as text; empty counts as "0"
  std::string oneToOne;     // fragment
  std::string oneToMore;    // fragment
};

// The whole script; every field is used trimmed of surrounding white space.
std::string BuildMatrixScriptText(const MATRIX_SCRIPT_FIELDS& fields, bool more);
// The fields of a script made by the frame (see ReadScriptConst and ReadScriptBlock).
MATRIX_SCRIPT_FIELDS ReadMatrixScriptFields(std::string_view script);

// The text between the first "=" after the first case-blind occurrence of name and the next ";", trimmed;
// "0" when any of the three is missing.
std::string ReadScriptConst(std::string_view script, std::string_view name);
// The text from the second character after the case-blind begin marker up to the next case-blind end
// marker, trimmed; empty when either marker is missing.
std::string ReadScriptBlock(std::string_view script, std::string_view begin, std::string_view end);
