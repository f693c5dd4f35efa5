#pragma once
// The applications that must not be started as application signals, and how a command line names the
// program it starts.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

struct NoCaseTextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return platform::CompareNoCase(a, b) < 0; }
};
using NoCaseTextSet = std::set<std::string, NoCaseTextLess>;

// The file names under which a command line may name its program: the last path piece of the quoted
// program path, or of the whole unquoted command (a program path with blanks), and the last path piece
// of what the command starts with after any blanks (its quoted path or its first word), so that neither
// arguments nor leading blanks hide the program.
std::vector<std::string> CommandProgramNames(std::string_view command);

// Whether the command starts a program whose file name is in the set (without regard to ASCII case).
bool NamesIncompatibleApp(const NoCaseTextSet& apps, std::string_view command);

// The names of the option's XML text (<... ><app><item>name</item>...</app></...>); empty when it does
// not parse.
std::set<std::string> ReadIncompatibleAppNames(std::string_view optionXml);
