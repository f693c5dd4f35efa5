#include <gtest/gtest.h>

#include "server/incompatible_apps.h"

namespace {

struct CommandCase {
  const char* command;
  bool incompatible;
};

TEST(IncompatibleApps, CommandLinesNameTheirProgram) {
  const NoCaseTextSet apps{"APP.EXE", "player"};
  const CommandCase cases[] = {
      {"\"C:\\Program Files\\Vendor\\app.exe\" -full", true},  // quoted path followed by arguments
      {"C:\\Tools\\app.exe -full", true},                      // arguments do not hide the program
      {"/usr/local/bin/player --fullscreen /media/x", true},
      {"C:\\Program Files\\Vendor\\APP.EXE", true},            // unquoted path with blanks, no arguments
      {"\" app.exe\" x", true},                                // blanks before the name are skipped
      {"  \"C:\\Vendor\\app.exe\" -full", true},               // blanks before the quoted path
      {"\t\"/opt/player\"", true},
      {" \"viewer\" app.exe", false},
      {"", false},
      {"\"\"", false},                                         // only quotes: looked up whole
      {"\"\"\"\"", false},
      {"app.exe2", false},
      {"my app.exe", false},
      {"viewer \"app.exe\"", false},                           // an argument is not the program
      {"C:\\app.exe\\", true},                                 // the last non-empty piece
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(NamesIncompatibleApp(apps, c.command), c.incompatible);
  }
}

TEST(IncompatibleApps, OptionTextGivesTheNames) {
  EXPECT_EQ(ReadIncompatibleAppNames("<item oid=\"IncompatibleApplications\"><app><item>a.exe</item><item>B.exe</item>"
                                     "<item></item></app></item>"),
            (std::set<std::string>{"B.exe", "a.exe"}));
  EXPECT_TRUE(ReadIncompatibleAppNames("<item><app>").empty());
  EXPECT_TRUE(ReadIncompatibleAppNames("").empty());
}

}  // namespace
