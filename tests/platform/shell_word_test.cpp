#include "platform/shell_word.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

// What the shell prints for the script; "?" when it cannot run.
std::string RunShell(const std::string& shell, const std::filesystem::path& script) {
  FILE* pipe = ::popen((shell + " " + script.string()).c_str(), "r");
  if (!pipe) return "?";
  std::string out;
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  return ::pclose(pipe) == 0 ? out : "?";
}

// Plain words print as they are, the rest quoted; each, pasted into sh or bash, is the one word it was.
TEST(ShellWord, EveryTextIsOneWordOfTheShellAndPlainOnesPrintAsTheyAre) {
  const struct {
    std::string text;
    std::string word;
  } cases[] = {
      {"/srv/zemb/wall", "/srv/zemb/wall"},
      {"/home/op/zemb-2_b/Resource.db", "/home/op/zemb-2_b/Resource.db"},
      {"user@host:a,b+c=d%e", "user@host:a,b+c=d%e"},
      {"/srv/拼接墙/wall", "/srv/拼接墙/wall"},
      {"/srv/Control Room", "'/srv/Control Room'"},
      {"/srv/it's", "'/srv/it'\\''s'"},
      {"''", "''\\'''\\'''"},
      {"", "''"},
      {"$HOME/x", "'$HOME/x'"},
      {"`id`$(id)", "'`id`$(id)'"},
      {"a;b&c|d<e>f", "'a;b&c|d<e>f'"},
      {"*?[ab]", "'*?[ab]'"},
      {"~root", "'~root'"},
      {"{a,b}", "'{a,b}'"},
      {"#x", "'#x'"},
      {"back\\slash \"quoted\"", "'back\\slash \"quoted\"'"},
      {"tab\there\nnew line", "'tab\there\nnew line'"},
      {"!x", "'!x'"},
  };
  test_support::TempFolder temp;
  const std::filesystem::path script = temp.Path() / "print.sh";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string word = platform::ShellWord(c.text);
    EXPECT_EQ(word, c.word);
    // A marker after the word: a word split in two or swallowed shows as other arguments.
    test_support::WriteBytes(script, "printf '[%s]' " + word + " end\n");
    for (const char* shell : {"sh", "bash"}) {
      SCOPED_TRACE(shell);
      EXPECT_EQ(RunShell(shell, script), "[" + c.text + "][end]");
    }
  }
}

}  // namespace
