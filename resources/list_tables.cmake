# Writes a C++ source that holds the names of the tables the SQL script INPUT creates, in its order, as a
# function NAME() in namespace resources returning a std::span<const std::string_view>: the program needs
# them at every start and need not search the script for them. Run at build time:
# cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P list_tables.cmake
file(READ "${INPUT}" script)
set(space "[ \t\r\n]+")
set(create "[Cc][Rr][Ee][Aa][Tt][Ee]${space}[Tt][Aa][Bb][Ll][Ee]${space}")
set(if_not_exists "([Ii][Ff]${space}[Nn][Oo][Tt]${space}[Ee][Xx][Ii][Ss][Tt][Ss]${space})?")
set(table "${create}${if_not_exists}\\[?([A-Za-z0-9_]+)")
string(REGEX MATCHALL "${table}" statements "${script}")
set(names "")
foreach(statement IN LISTS statements)
  string(REGEX REPLACE "^${table}$" "\\2" name "${statement}")
  string(APPEND names "    \"${name}\",\n")
endforeach()
if(names STREQUAL "")
  message(FATAL_ERROR "${INPUT} creates no table")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <span>\n"
  "#include <string_view>\n\n"
  "namespace resources {\n"
  "namespace {\n"
  "constexpr std::string_view kNames[] = {\n${names}};\n"
  "}  // namespace\n"
  "std::span<const std::string_view> ${NAME}() { return kNames; }\n"
  "}  // namespace resources\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
