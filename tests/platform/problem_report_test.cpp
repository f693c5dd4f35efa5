// Problems on standard error in the language the program speaks there; the main window, which may speak the
// other, gets both, also of the problems told before it listened.
#include "platform/problem_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// What the calls write on standard error.
std::string StandardErrorOf(const std::function<void()>& calls) {
  test_support::TempFolder folder;
  const std::string file = (folder.Path() / "stderr").string();
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  FILE* sink = std::fopen(file.c_str(), "w");
  ::dup2(::fileno(sink), STDERR_FILENO);
  calls();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(sink);
  return test_support::ReadBytes(file);
}

TEST(ProblemReport, StandardErrorSpeaksTheProgramsLanguageTheWindowGetsBoth) {
  const platform::WORDS damaged{"the resource store /w/Resource.db is damaged", "资源库 /w/Resource.db 已损坏"};
  const platform::WORDS unread{"the option file /w/SERVERCONFIG.xml is not a regular file",
                               "选项文件 /w/SERVERCONFIG.xml 不是普通文件"};
  const struct {
    bool chinese;
    std::string told;
  } cases[] = {
      {true, "zemb: 资源库 /w/Resource.db 已损坏\nzemb: 选项文件 /w/SERVERCONFIG.xml 不是普通文件\n"},
      {false, "zemb: the resource store /w/Resource.db is damaged\n"
              "zemb: the option file /w/SERVERCONFIG.xml is not a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chinese ? "chinese" : "english");
    std::vector<platform::WORDS> heard;
    const std::string told = StandardErrorOf([&] {
      platform::SetProblemLanguage(c.chinese);
      platform::ReportProblem(damaged);  // before the window listens
      platform::SetProblemListener([&](const platform::WORDS& problem) { heard.push_back(problem); });
      heard.clear();  // what other tests of this process told before
      platform::ReportProblem(unread);
      platform::SetProblemListener([&](const platform::WORDS& problem) { heard.push_back(problem); });
      platform::SetProblemListener({});
    });
    platform::SetProblemLanguage(false);
    EXPECT_EQ(told, c.told);
    // The window that listens again is handed what was kept, in both languages, the last two ours.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], unread);
    EXPECT_EQ(std::vector<platform::WORDS>(heard.end() - 2, heard.end()), (std::vector<platform::WORDS>{damaged, unread}));
  }
}

}  // namespace
