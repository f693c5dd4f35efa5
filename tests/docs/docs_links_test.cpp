// README.md and the pages under docs/ as a reader of a fresh clone follows them: every relative link points
// at a file of the repository (and at one of its headings where it names one), every page of docs/ is
// linked from the README, which stays within 250 lines, and every path of the repository they quote is there:
// a script or program named in the text, and any path in `code` whose first folder is one of the repository's.
// A path into a build tree names no file of the repository: a test program's or a benchmark's
// (build/tests/<folder>/test_<folder>, build/bench/bench_<name>) stands for its sources, which must be there;
// other built files are not checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(ZEMB_SOURCE_DIR).lexically_normal();

std::vector<std::string> LinesOf(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// README.md and every Markdown page under docs/, in a fixed order.
std::vector<fs::path> Pages() {
  std::vector<fs::path> pages = {kRoot / "README.md"};
  if (fs::is_directory(kRoot / "docs")) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / "docs")) {
      if (entry.is_regular_file() && entry.path().extension() == ".md") pages.push_back(entry.path());
    }
  }
  std::sort(pages.begin() + 1, pages.end());
  return pages;
}

struct PAGE_LINE {
  std::string where;  // "docs/x.md:12"
  fs::path page;
  std::string text;
  bool code = false;  // in a code block: fenced, or indented by four spaces or more
};

std::vector<PAGE_LINE> LinesOfPages() {
  std::vector<PAGE_LINE> all;
  for (const fs::path& page : Pages()) {
    bool fenced = false;
    int number = 0;
    for (const std::string& text : LinesOf(page)) {
      ++number;
      const bool fence = text.rfind("```", 0) == 0;
      if (fence) fenced = !fenced;
      all.push_back({page.lexically_relative(kRoot).string() + ":" + std::to_string(number), page, text,
                     fence || fenced || text.rfind("    ", 0) == 0});
    }
  }
  return all;
}

// The text between backquotes, and the line with those spans taken out.
std::vector<std::string> CodeSpans(const std::string& line, std::string* rest = nullptr) {
  std::vector<std::string> spans;
  std::string outside;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = line.find('`', at);
    const std::size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    if (close == std::string::npos) {
      outside += line.substr(at);
      break;
    }
    outside += line.substr(at, open - at);
    spans.push_back(line.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  if (rest) *rest = outside;
  return spans;
}

// The anchor GitHub gives a heading: lower case, punctuation dropped, spaces as hyphens.
std::string Anchor(const std::string& heading) {
  std::string anchor;
  for (const unsigned char c : heading) {
    if (c >= 0x80 || c == '-' || c == '_') {
      anchor += static_cast<char>(c);
    } else if (std::isalnum(c)) {
      anchor += static_cast<char>(std::tolower(c));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

std::set<std::string> AnchorsOf(const fs::path& page) {
  std::set<std::string> anchors;
  bool fenced = false;
  for (const std::string& line : LinesOf(page)) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    const std::size_t hashes = line.find_first_not_of('#');
    if (fenced || hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
    anchors.insert(Anchor(line.substr(hashes + 1)));
  }
  return anchors;
}

// Where a path in the repository's tree is, or why it is not a file of the repository ("" when it is).
std::string Fault(const fs::path& target) {
  const fs::path relative = target.lexically_normal().lexically_relative(kRoot);
  if (relative.empty() || *relative.begin() == "..") return "it leads out of the repository";
  if (relative.begin()->string().rfind("build", 0) == 0) return "it points into a build tree";
  if (!fs::exists(target)) return "there is no such file";
  return "";
}

// The targets of the Markdown links [text](target) on a line outside code.
std::vector<std::string> LinkTargets(const std::string& line) {
  std::string prose;
  CodeSpans(line, &prose);
  std::vector<std::string> targets;
  for (std::size_t at = prose.find("]("); at != std::string::npos; at = prose.find("](", at + 2)) {
    const std::size_t end = prose.find(')', at + 2);
    if (end != std::string::npos) targets.push_back(prose.substr(at + 2, end - at - 2));
  }
  return targets;
}

bool External(const std::string& target) {
  return target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
}

TEST(DocsLinks, EveryRelativeLinkPointsAtAFileOfTheRepository) {
  int checked = 0;
  for (const PAGE_LINE& line : LinesOfPages()) {
    if (line.code) continue;
    for (const std::string& link : LinkTargets(line.text)) {
      if (External(link)) continue;
      ++checked;
      const std::size_t hash = link.find('#');
      const std::string file = link.substr(0, hash);
      const fs::path target = file.empty() ? line.page : line.page.parent_path() / file;
      const std::string fault = Fault(target);
      EXPECT_EQ(fault, "") << line.where << ": the link " << link;
      if (!fault.empty() || hash == std::string::npos) continue;
      const std::string anchor = link.substr(hash + 1);
      EXPECT_TRUE(target.extension() == ".md" && AnchorsOf(target).count(anchor))
          << line.where << ": the link " << link << " names no heading of " << file;
    }
  }
  EXPECT_GT(checked, 0) << "no link found: the README links its pages under docs/";
}

TEST(DocsLinks, EveryPageOfDocsIsLinkedFromTheReadme) {
  std::set<fs::path> linked;
  for (const std::string& line : LinesOf(kRoot / "README.md")) {
    for (const std::string& link : LinkTargets(line)) {
      if (!External(link)) linked.insert((kRoot / link.substr(0, link.find('#'))).lexically_normal());
    }
  }
  for (const fs::path& page : Pages()) {
    if (page.filename() != "README.md") {
      EXPECT_TRUE(linked.count(page.lexically_normal())) << page.lexically_relative(kRoot) << " is not linked";
    }
  }
}

// The README is read first on a fresh clone: what it does not say in a page's length belongs in docs/.
TEST(DocsLinks, TheReadmeIsAPageLong) {
  EXPECT_LE(LinesOf(kRoot / "README.md").size(), 250u) << "move details into docs/ by subject";
}

// A path the text quotes, when it names something of the repository: "" when it is there, else why not.
// Placeholders (<tree>), patterns (*), variables ($HOME), options and absolute paths are no such path.
std::string QuotedPathFault(std::string path) {
  while (!path.empty() && std::string(".,;:)").find(path.back()) != std::string::npos) path.pop_back();
  if (path.find('/') == std::string::npos || path.find_first_of("<>*?$[]{}|\"'=") != std::string::npos ||
      path.front() == '/' || path.front() == '-' || path.front() == '~') {
    return "";
  }
  const fs::path relative = fs::path(path).lexically_normal();
  std::vector<std::string> parts(relative.begin(), relative.end());
  if (parts[0].rfind("build", 0) == 0) {
    // A built program stands for its sources.
    if (parts.size() == 3 && parts[1] == "bench" && parts[2].rfind("bench_", 0) == 0) {
      const fs::path source = kRoot / "bench" / (parts[2].substr(6) + ".cpp");
      return fs::exists(source) ? "" : "the benchmark's source " + source.lexically_relative(kRoot).string() + " is not there";
    }
    if (parts.size() == 4 && parts[1] == "tests" && parts[3] == "test_" + parts[2]) {
      const fs::path folder = kRoot / "tests" / parts[2] / "CMakeLists.txt";
      return fs::exists(folder) ? "" : "the test folder tests/" + parts[2] + " is not there";
    }
    return "";
  }
  if (parts[0] == "." || parts[0] == ".." || !fs::exists(kRoot / parts[0])) return "";  // not the repository's
  return fs::exists(kRoot / relative) ? "" : "there is no such file";
}

// Words of a text that name a script: they end in .sh or .py, or are .ci/run.
std::vector<std::string> ScriptsNamed(const std::string& text) {
  std::vector<std::string> scripts;
  std::string word;
  auto take = [&] {
    while (!word.empty() && word.back() == '.') word.pop_back();  // a sentence's full stop
    const bool script = word.size() > 3 && (word.ends_with(".sh") || word.ends_with(".py") || word == ".ci/run");
    if (script) scripts.push_back(word);
    word.clear();
  };
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/') {
      word += c;
    } else {
      take();
    }
  }
  take();
  return scripts;
}

TEST(DocsLinks, EveryPathOfTheRepositoryThatTheyQuoteIsThere) {
  int checked = 0;
  for (const PAGE_LINE& line : LinesOfPages()) {
    std::vector<std::string> quoted = ScriptsNamed(line.text);
    if (!line.code) {
      for (const std::string& span : CodeSpans(line.text)) {
        std::istringstream words(span);
        for (std::string word; words >> word;) quoted.push_back(word);
      }
    }
    for (const std::string& path : std::set<std::string>(quoted.begin(), quoted.end())) {
      ++checked;
      EXPECT_EQ(QuotedPathFault(path), "") << line.where << ": " << path;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
