#include "server/incompatible_apps.h"

#include "core/string_utils.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"

namespace {

// The last non-empty piece between '\' and '/', or the whole text when there is none.
std::string LastPathPiece(std::string_view text) {
  std::string_view last;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) last = text.substr(start, end - start);
    start = end + 1;
  }
  return std::string(last.empty() ? text : last);
}

std::string SkipLeadingBlanks(std::string text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

std::vector<std::string> CommandProgramNames(std::string_view command) {
  std::vector<std::string> names;
  if (command.empty()) return names;
  const std::vector<std::string> quoted = SplitNonEmpty(command, '"');
  const std::string_view program = quoted.empty() ? command : std::string_view(quoted.front());
  names.push_back(SkipLeadingBlanks(LastPathPiece(program)));

  // The program is what the command starts with, after any blanks: a quoted path (blanks before the
  // quote must not hide it) or the first word.
  const std::size_t begin = command.find_first_not_of(" \t");
  if (begin != std::string_view::npos) {
    std::string_view program;
    if (command[begin] == '"') {
      const std::size_t close = command.find('"', begin + 1);
      program = command.substr(begin + 1, close == std::string_view::npos ? close : close - begin - 1);
    } else {
      const std::size_t end = command.find_first_of(" \t\"", begin);
      program = command.substr(begin, end == std::string_view::npos ? end : end - begin);
    }
    std::string name = SkipLeadingBlanks(LastPathPiece(program));
    if (!name.empty() && name != names.front()) names.push_back(std::move(name));
  }
  return names;
}

bool NamesIncompatibleApp(const NoCaseTextSet& apps, std::string_view command) {
  for (const std::string& name : CommandProgramNames(command)) {
    if (apps.count(name)) return true;
  }
  return false;
}

std::set<std::string> ReadIncompatibleAppNames(std::string_view optionXml) {
  std::set<std::string> names;
  XML_ARCHIVE archive;
  XmlParseText(optionXml, archive);
  if (!archive.node) return names;
  XmlReadStringList(archive, "app", names);
  names.erase("");  // an empty item names no program
  return names;
}
