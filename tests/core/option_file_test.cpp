/*
 * Checks reading and writing of single options in an XML file, found through the global path that
 * the fixture redirects. Tests put raw bytes on disk, call the Get or Set functions, and compare
 * the returned text, the bytes left behind and the problems reported. Reads use a parsed copy kept
 * between calls, so several tests depend on what makes that copy stale. The last tests look at the
 * default path and at threads that read and write at once.
 */
#include "core/option_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/option_file_fixture.h"
#include "core/work_folder.h"
#include "platform/debug_output.h"

namespace {

using OptionFile = OptionFileFixture;

// Holds one item per special case: a timeout that is no number, an item with only a nested item
// and no value, a key used twice, and a key with an apostrophe. Tests look items up by these keys,
// so a change here reaches several of them.
const char* const kSample =
    "<?xml version=\"1.0\"?>\n"
    "<!-- installer settings -->\n"
    "<serverconfig>\n"
    "  <config>\n"
    "    <item oid=\"APP_DEF_TIMEOUT\" value=\"abc\"/>\n"
    "    <item oid=\"RULE\" value=\"r1\" EnableIpVideoMatrix=\"true\"/>\n"
    "    <item oid=\"IPVIDEO_BOX\"><item oid=\"box1\" value=\"10.0.0.1\"/></item>\n"
    "    <item oid=\"DUP\" value=\"first\"/>\n"
    "    <item oid=\"DUP\" value=\"second\"/>\n"
    "    <item oid=\"it's\" value=\"apostrophe\"/>\n"
    "    <item oid=\"SECRET\" value=\"hidden\"/>\n"
    "  </config>\n"
    "</serverconfig>\n";

TEST_F(OptionFile, WritesTheLayoutIntoANewFile) {
  // No file exists yet, so this call has to create the declaration, the root and the config
  // element as well as the item.
  ASSERT_TRUE(SetLocalOptionValue("DEBUG", "DEBUG_NONE"));
  EXPECT_EQ(ReadFile(),
            "<?xml version=\"1.0\"?>\n"
            "<serverconfig>\n"
            "   <config>\n"
            "      <item oid=\"DEBUG\" value=\"DEBUG_NONE\" />\n"
            "   </config>\n"
            "</serverconfig>\n");
  std::string value;
  EXPECT_TRUE(GetLocalOptionAttr("DEBUG", std::nullopt, value));
  EXPECT_EQ(value, "DEBUG_NONE");
  // no temporary file is left behind
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);
}

TEST_F(OptionFile, ReadsValuesAttributesAndItems) {
  WriteFile(kSample);
  struct Case {
    const char* key;
    std::optional<std::string_view> attribute;
    bool found;
    const char* text;
  } const cases[] = {
      {"RULE", std::nullopt, true, "r1"},
      {"RULE", "EnableIpVideoMatrix", true, "true"},
      {"RULE", "missing", false, "preset"},
      {"IPVIDEO_BOX", std::nullopt, false, "preset"},  // item without a value attribute
      {"DUP", std::nullopt, true, "first"},           // the first item wins
      {"it's", std::nullopt, true, "apostrophe"},
      {"NOPE", std::nullopt, false, "preset"},
      {"", std::nullopt, false, "preset"},
      // keys and attribute names are data, never part of the expression
      {"x' or '1'='1", std::nullopt, false, "preset"},
      {"x\" or @oid=\"SECRET", std::nullopt, false, "preset"},
      {"SECRET", "value' or '1'='1", false, "preset"},
      {"]/../item[@oid='SECRET'", std::nullopt, false, "preset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A failed lookup must leave the output argument alone, which the "preset" text shows. Callers
    // can therefore load their default first and ignore the result.
    std::string text = "preset";
    EXPECT_EQ(GetLocalOptionAttr(c.key, c.attribute, text), c.found);
    EXPECT_EQ(text, c.text);
  }
  // The length 8 counts the six letters, the zero byte and the x. A lookup that stopped at the
  // zero byte would find the SECRET item and return true.
  std::string text = "preset";
  EXPECT_FALSE(GetLocalOptionAttr(std::string_view("SECRET\0x", 8), std::nullopt, text));

  // The default of 3000 applies when there is no value to read. Here the value "abc" exists but
  // has no digits, so the result is 0; the next two calls get their defaults because the item or
  // its value attribute is absent.
  EXPECT_EQ(GetLocalOptionInt("APP_DEF_TIMEOUT", 3000), 0);  // not a number
  EXPECT_EQ(GetLocalOptionInt("QUNDA_DEF_TIMEOUT", 3000), 3000);
  EXPECT_EQ(GetLocalOptionInt("IPVIDEO_BOX", 5), 5);

  std::ostringstream xml;
  EXPECT_TRUE(GetLocalOptionXml("IPVIDEO_BOX", xml));
  // Printed items are indented with tabs, unlike the saved file, which uses three spaces a level.
  EXPECT_EQ(xml.str(), "<item oid=\"IPVIDEO_BOX\">\n\t<item oid=\"box1\" value=\"10.0.0.1\" />\n</item>\n");
  std::ostringstream none;
  EXPECT_FALSE(GetLocalOptionXml("NOPE", none));
  EXPECT_FALSE(GetLocalOptionXml("x' or '1'='1", none));
  EXPECT_EQ(none.str(), "");
}

TEST_F(OptionFile, ReadersKeepDefaultsWithoutAReadableFile) {
  for (const char* content : {"", "not xml at all", "<serverconfig><config>"}) {
    // The empty string writes nothing, so the first round runs with no file at all; the other two
    // rounds cover text that is not XML and XML that breaks off.
    if (*content) WriteFile(content);
    std::string text = "preset";
    EXPECT_FALSE(GetLocalOptionAttr("DEBUG", std::nullopt, text));
    EXPECT_EQ(text, "preset");
    EXPECT_EQ(GetLocalOptionInt("APP_DEF_TIMEOUT", 3000), 3000);
    std::ostringstream xml;
    EXPECT_FALSE(GetLocalOptionXml("DEBUG", xml));
  }
}

TEST_F(OptionFile, ChangesOnlyTheItemAndKeepsEverythingElse) {
  WriteFile(kSample);
  // The new value holds all five characters that XML escapes, so the read further down also proves
  // that escaping and unescaping match. Of the two DUP items only the first may change.
  ASSERT_TRUE(SetLocalOptionValue("DUP", "changed <&\"'>"));
  ASSERT_TRUE(SetLocalOptionValue("IPVIDEO_BOX", "v"));  // value added to the existing item
  ASSERT_TRUE(SetLocalOptionValue("NEW", "n"));
  std::string content = ReadFile();
  EXPECT_TRUE(content.starts_with("<?xml version=\"1.0\"?>\n<!-- installer settings -->\n")) << content;
  EXPECT_NE(content.find("<item oid=\"DUP\" value=\"second\" />"), std::string::npos);
  EXPECT_NE(content.find("EnableIpVideoMatrix=\"true\""), std::string::npos);
  EXPECT_NE(content.find("<item oid=\"box1\" value=\"10.0.0.1\" />"), std::string::npos);
  // The inner find gives the first match and the outer one searches on from the next character.
  // Finding nothing there means that the value went into the existing item and no second one was
  // added.
  EXPECT_EQ(content.find("oid=\"IPVIDEO_BOX\"", content.find("oid=\"IPVIDEO_BOX\"") + 1), std::string::npos);

  struct Case {
    const char* key;
    const char* value;
  } const cases[] = {{"DUP", "changed <&\"'>"}, {"IPVIDEO_BOX", "v"}, {"NEW", "n"}, {"RULE", "r1"}};
  for (const auto& c : cases) {
    std::string text;
    EXPECT_TRUE(GetLocalOptionAttr(c.key, std::nullopt, text));
    EXPECT_EQ(text, c.value) << c.key;
  }
}

TEST_F(OptionFile, ReadsUtf16AndWritesUtf8WithATruthfulDeclaration) {
  // These two bytes are the byte order mark of little-endian UTF-16, so the loop below appends the
  // low byte of each unit first: U+4E2D becomes 2D 4E. Read back as UTF-8 the same character is E4
  // B8 AD.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><serverconfig><config>"
                               u"<item oid=\"NAME\" value=\"\u4E2D\"/></config></serverconfig>")) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>((c >> 8) & 0xFF);
  }
  WriteFile(utf16);
  std::string text;
  EXPECT_TRUE(GetLocalOptionAttr("NAME", std::nullopt, text));
  EXPECT_EQ(text, "\xE4\xB8\xAD");

  ASSERT_TRUE(SetLocalOptionValue("OTHER", "1"));
  std::string content = ReadFile();
  // The file is saved as UTF-8, so the old encoding="UTF-16" must be gone from the declaration;
  // left in place it would contradict the bytes.
  EXPECT_TRUE(content.starts_with("<?xml version=\"1.0\"?>\n<serverconfig>")) << content;
  EXPECT_NE(content.find("value=\"\xE4\xB8\xAD\""), std::string::npos);
  EXPECT_TRUE(GetLocalOptionAttr("NAME", std::nullopt, text));
  EXPECT_EQ(text, "\xE4\xB8\xAD");
}

TEST_F(OptionFile, SetsAsideAFileThatDoesNotParse) {
  test_support::ProblemCapture problems;
  struct Case {
    const char* content;
    // The suffixes depend on the order of the rows. The first file takes ".unreadable", and since
    // that name is then in use the second one gets ".unreadable.1".
    const char* keptAs;
  } const cases[] = {
      {"<serverconfig><config><item oid=\"A\" value=\"1\"/>", ".unreadable"},
      {"<other/>", ".unreadable.1"},  // parses, but is no option file: appending would make two roots
  };
  for (const auto& c : cases) {
    WriteFile(c.content);
    ASSERT_TRUE(SetLocalOptionValue("DEBUG", "DEBUG_NONE"));
    std::filesystem::path aside = File();
    aside += c.keptAs;
    EXPECT_EQ(ReadFile(aside), c.content);
    std::string text;
    EXPECT_TRUE(GetLocalOptionAttr("DEBUG", std::nullopt, text));
    EXPECT_EQ(text, "DEBUG_NONE");
  }
  // The user hears of each file set aside, where it went and why.
  const auto reported = problems.Problems();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find(File().string() + " does not parse"), std::string::npos) << reported[0];
  EXPECT_NE(reported[0].find("kept as " + File().string() + ".unreadable"), std::string::npos) << reported[0];
  EXPECT_NE(reported[1].find("is no option file"), std::string::npos) << reported[1];

  // an empty file holds nothing to keep
  WriteFile("");
  ASSERT_TRUE(SetLocalOptionValue("DEBUG", "x"));
  // Two names are taken by now, so a third file set aside would have appeared under this one.
  EXPECT_FALSE(std::filesystem::exists(File().string() + ".unreadable.2"));
}

TEST_F(OptionFile, ReadsAParsedCopyUntilTheFileChangesOnDisk) {
  namespace fs = std::filesystem;
  // Returns "unset" when the lookup fails, because the text is then left as it was.
  auto value = [] {
    std::string text = "unset";
    GetLocalOptionAttr("K", std::nullopt, text);
    return text;
  };
  WriteFile("<serverconfig><config><item oid=\"K\" value=\"aaa\"/></config></serverconfig>");
  EXPECT_EQ(value(), "aaa");
  // Later steps set this time again to control what the cache can see. They differ by a single
  // nanosecond, so the test needs a file system that stores times that finely.
  const auto written = fs::last_write_time(File());

  // Rewritten in place by someone else with the same size and time: nothing on disk tells, so the parsed
  // copy stays (which shows that reads do not parse the file again).
  WriteFile("<serverconfig><config><item oid=\"K\" value=\"bbb\"/></config></serverconfig>");
  fs::last_write_time(File(), written);
  EXPECT_EQ(value(), "aaa");
  // One nanosecond later is a change.
  fs::last_write_time(File(), written + std::chrono::nanoseconds(1));
  EXPECT_EQ(value(), "bbb");

  // Another file of the same size and time moved into place is a change too.
  const fs::path other = Folder() / "other.xml";
  std::ofstream(other, std::ios::binary) << "<serverconfig><config><item oid=\"K\" value=\"ccc\"/></config></serverconfig>";
  // Gives the new file the time and the length of the current one, so after the rename only the
  // identity of the file on disk differs.
  fs::last_write_time(other, written + std::chrono::nanoseconds(1));
  fs::rename(other, File());
  EXPECT_EQ(value(), "ccc");
  // So is a size of its own, and the file going away.
  WriteFile("<serverconfig><config><item oid=\"K\" value=\"dddd\"/></config></serverconfig>");
  // The time stays as it was and the value grows from three to four characters, which leaves the
  // size as the one sign of a change.
  fs::last_write_time(File(), written + std::chrono::nanoseconds(1));
  EXPECT_EQ(value(), "dddd");
  fs::remove(File());
  EXPECT_EQ(value(), "unset");
  // Our own writes are seen at once.
  ASSERT_TRUE(SetLocalOptionValue("K", "eee"));
  EXPECT_EQ(value(), "eee");
}

TEST_F(OptionFile, RefusesAFileTooLargeOrTooDeepAndNeverReplacesIt) {
  std::string deep;
  // Each round wraps the text in one more element, giving ten levels above the limit even before
  // the three outer elements are counted.
  for (unsigned i = 0; i < kMaxOptionFileDepth + 10; ++i) deep = "<a>" + deep + "</a>";
  std::string tooDeep = "<serverconfig><config><item oid=\"K\" value=\"v\">" + deep + "</item></config></serverconfig>";
  // The padding alone is as long as the limit, so the markup around it takes the file over. Both
  // files hold a valid K item, so a false result comes from the limit and not from a missing key.
  std::string tooLarge = "<serverconfig><config><item oid=\"K\" value=\"v\"/></config><!--" +
                         std::string(kMaxOptionFileBytes, ' ') + "--></serverconfig>";
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  } const cases[] = {{"deep", tooDeep, "nested deeper than"}, {"large", tooLarge, "larger than"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ProblemCapture problems;
    WriteFile(c.content);
    std::string text = "default";
    EXPECT_FALSE(GetLocalOptionAttr("K", std::nullopt, text));
    EXPECT_FALSE(GetLocalOptionAttr("K", std::nullopt, text));
    EXPECT_EQ(text, "default");
    EXPECT_EQ(GetLocalOptionInt("K", 7), 7);
    EXPECT_FALSE(SetLocalOptionValue("K", "new"));
    EXPECT_EQ(ReadFile(), c.content);
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".unreadable"));
    const auto reported = problems.Problems();
    // Three reads were made above, two of the text and one of the number, yet they share a single
    // report because the file did not change between them. The refused write adds its own.
    ASSERT_EQ(reported.size(), 2u) << "one report for the reads of one file, one for the refused write";
    for (const auto& problem : reported) {
      EXPECT_NE(problem.find(File().string()), std::string::npos) << problem;
      EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
  }
}

TEST_F(OptionFile, ReportsAnUnparsableFileOncePerChange) {
  test_support::ProblemCapture problems;
  WriteFile("<serverconfig><config>");
  std::string text;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(GetLocalOptionAttr("K", std::nullopt, text));
  EXPECT_EQ(problems.Problems().size(), 1u);
  // The text is five characters longer than before, so the change shows in the file size even if
  // both writes fall on the same time stamp.
  WriteFile("<serverconfig><config><item");
  EXPECT_FALSE(GetLocalOptionAttr("K", std::nullopt, text));
  ASSERT_EQ(problems.Problems().size(), 2u);
  EXPECT_NE(problems.Problems()[1].find("does not parse"), std::string::npos);
  EXPECT_NE(problems.Problems()[1].find("keeps its default"), std::string::npos);
}

TEST_F(OptionFile, LeavesAFileItMayNotWrite) {
  // The sink is global and is put back on the last line. Keep to EXPECT in between: a failing
  // ASSERT would return early and leave later tests without debug output.
  auto previous = platform::SetDebugSink([](std::string_view) {});
  WriteFile("not xml");
  std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
  EXPECT_FALSE(SetLocalOptionValue("DEBUG", "x"));
  EXPECT_EQ(ReadFile(), "not xml");
  // Content that does not parse is normally moved aside before a write. Here the file must stay
  // under its own name with its old text.
  EXPECT_FALSE(std::filesystem::exists(File().string() + ".unreadable"));

  SetOptionFilePath(Folder() / "missing-folder" / kServerConfigFileName);
  EXPECT_FALSE(SetLocalOptionValue("DEBUG", "x"));
  SetOptionFilePath(Folder());  // a folder, not a file
  EXPECT_FALSE(SetLocalOptionValue("DEBUG", "x"));
  EXPECT_TRUE(std::filesystem::is_directory(Folder()));
  EXPECT_FALSE(SetLocalOptionValue("", "x"));
  platform::SetDebugSink(previous);
}

TEST_F(OptionFile, WritesThroughALinkAndKeepsPermissions) {
  namespace fs = std::filesystem;
  const fs::path real = Folder() / "real.xml";
  std::ofstream(real) << "<serverconfig/>";
  // A new file usually gets other permissions than these, so a write that replaced the target
  // without copying its mode would show up below. Replacing the link itself would fail the
  // is_symlink check.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, File());
  ASSERT_TRUE(SetLocalOptionValue("K", "v"));
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_NE(ReadFile(real).find("<item oid=\"K\" value=\"v\" />"), std::string::npos);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A plain TEST, since the fixture would put its own path in place of the default. It relies on the
// fixture restoring the path after each of its tests.
TEST(OptionFileDefault, LivesInTheWorkFolder) {
  EXPECT_TRUE(GetWorkFolder().ends_with('/'));
  EXPECT_EQ(GetOptionFilePath(), std::filesystem::path(GetWorkFolder()) / "SERVERCONFIG.xml");
}

TEST_F(OptionFile, ConcurrentReadersAndWritersSeeWholeFiles) {
  // Written before any thread starts and not touched again, so a reader that misses it must have
  // met a partial or absent file.
  ASSERT_TRUE(SetLocalOptionValue("STEADY", "yes"));
  constexpr int kWriters = 4, kWrites = 25;
  std::atomic<int> writersDone{0};
  std::atomic<int> badReads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // The number w is captured by copy because the loop variable changes while the thread runs.
    // The counter is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([w, &writersDone] {
      for (int i = 0; i < kWrites; ++i) SetLocalOptionValue("W" + std::to_string(w) + "_" + std::to_string(i), "v");
      ++writersDone;
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      // Readers run until all four writers have finished, so the reads overlap with the writes.
      while (writersDone < kWriters) {
        std::string text;
        if (!GetLocalOptionAttr("STEADY", std::nullopt, text) || text != "yes") ++badReads;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(badReads, 0);
  // Each writer used keys of its own, 4 times 25 in all. A write based on an outdated copy of the
  // file would drop another thread's item, and its key would be missing here.
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kWrites; ++i) {
      std::string text;
      EXPECT_TRUE(GetLocalOptionAttr("W" + std::to_string(w) + "_" + std::to_string(i), std::nullopt, text));
    }
  }
}

}  // namespace
