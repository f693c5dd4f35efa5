/*
 * Exercises the library's "misc" plugin data, which is backed by a configuration file, and the
 * property-list reader and writer that turn XML into item records. The LcdSdkConfig tests put a
 * file in the work folder, restart the library so that it loads it, push updates through
 * SetPluginData, and then compare the settings snapshot with the bytes on disk. Settings and file
 * must change together or stay as they were. The PropertyTree tests need no started library: they
 * go from text through an archive to records, and back again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "library_fixture.h"
#include "unitlib/lcd_sdk_config.h"
#include "unitlib/property_tree.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;

// What SetPluginData returns when an update can't be carried out: no usable file was loaded, the
// update isn't well-formed, or the file can't be replaced.
constexpr RESULT_PAIR kConfigFailed{0x1039, 0x30001};

// A file as an installer might keep it: a comment, an element outside the lists, a group member that names a
// setting, and a setting without a "SendCmdDelay" sibling.
constexpr const char* kConfigFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Config version=\"3\" vendor=\"x\">\n"
    "  <!-- installer notes -->\n"
    "  <extra keep=\"no\"/>\n"
    "  <param>\n"
    "    <item index=\"1\" oid=\"DEFAULT_CHANNEL\" name=\"Channel\" type=\"string\" value=\"DEFAULT_CHANNEL_BLACK\" "
    "ui=\"combo\"><desc oid=\"d\" name=\"Default channel\"/><default>DEFAULT_CHANNEL_TESTPATTERN</default>"
    "<option><item oid=\"DEFAULT_CHANNEL_BLACK\" name=\"Black\"/></option></item>\n"
    "    <item oid=\"SysDelayAfterOpenWnd\" value=\"10\" ui=\"edit\"><min>0</min><max>50</max></item>\n"
    "  </param>\n"
    "  <group><item oid=\"G\" associate=\"true\"><list><item oid=\"SysDelayAfterOpenWnd\" autoset=\"true\"/></list>"
    "</item></group>\n"
    "  <radiogroup/>\n"
    "</Config>\n";

// The base fixture has already started the library on a fresh folder when a test body begins, so
// each test starts from the built-in defaults until WriteConfig is called.
class LcdSdkConfig : public LibraryTest {
 protected:
  fs::path File() const { return ConfigFolder() / kLcdSdkConfigFile; }
  // SetUp has started the library before this file exists, and settings are loaded at start, so
  // the text takes effect only through the stop and start that follow the write.
  void WriteConfig(const std::string& text) {
    MakeConfigFolder();
    WriteBytes(File(), text);
    funcs.CubeSdkUninit();
    Start();
  }
  // Items count only below a record element. The same item below another element is well-formed
  // but names nothing, so it changes nothing.
  static std::string Update(const std::string& items) { return "<u><record>" + items + "</record></u>"; }
  // Returned by value, so a snapshot taken before an update can still be compared with the
  // settings after it.
  LIBRARY_SETTINGS_MAP Settings() { return Library().Settings().Snapshot(); }
  // Counts whatever lies in the folder, so a temporary file left by a rewrite would raise the
  // result above 1.
  std::size_t FileCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(ConfigFolder()), fs::directory_iterator()));
  }
};

TEST_F(LcdSdkConfig, MissingFileGivesTheDefaults) {
  EXPECT_EQ(Settings(), (LIBRARY_SETTINGS_MAP{{"DEFAULT_CHANNEL", "DEFAULT_CHANNEL_TESTPATTERN"},
                                              {"SendCmdDelay", "1"},
                                              {"OpenCube_Interval", "0"},
                                              {"JointCompensation_Enable", "1"},
                                              {"SysDelayAfterOpenWnd", "10"}}));
  // SendCmdDelay has a value here, but only as a default. With no file behind it there is no item
  // to change, so the update is refused and the value stays 1.
  EXPECT_EQ(funcs.SetPluginData("misc", Update("<item oid=\"SendCmdDelay\" value=\"2\"/>")), kConfigFailed);
  EXPECT_EQ(funcs.SetPluginData("misc", "<u/>"), kConfigFailed) << "even an update that names nothing";
  EXPECT_EQ(Settings().at("SendCmdDelay"), "1");
  EXPECT_FALSE(fs::exists(File()));

  WriteConfig("<Config><param>");  // not well-formed: the defaults as well
  // Five is the size of the default table compared above, so the broken text contributed nothing,
  // not even a partly read list.
  EXPECT_EQ(Settings().size(), 5u);
}

TEST_F(LcdSdkConfig, SettingsComeFromTheFileAlone) {
  WriteConfig(kConfigFile);
  // SysDelayAfterOpenWnd is also listed as a member of group G, without a value. That mention must
  // not overwrite the 10 from the param list.
  EXPECT_EQ(Settings(), (LIBRARY_SETTINGS_MAP{{"DEFAULT_CHANNEL", "DEFAULT_CHANNEL_BLACK"},
                                              {"SysDelayAfterOpenWnd", "10"}}))
      << "no default is added for keys the file lacks";
  std::string text;
  ASSERT_EQ(funcs.GetPluginData("misc", text), kOk);
  // The host gets the loaded document with its own root and the extra element; only the comment
  // and the whitespace between elements are gone. Searching backwards from position 0 makes this a
  // prefix test.
  EXPECT_EQ(text.rfind("<Config version=\"3\" vendor=\"x\"><extra keep=\"no\"/><param>", 0), 0u) << text;
}

TEST_F(LcdSdkConfig, AnUpdateChangesTheFileAndTheSettingsTogether) {
  WriteConfig(kConfigFile);
  // One update mixes a repeated key, a group's oid and an unknown oid. Items without a matching
  // setting are skipped and don't fail the call.
  const std::string update = Update(
      "<item oid=\"DEFAULT_CHANNEL\" value=\"first\"/><item oid=\"G\" value=\"ignored\"/>"
      "<item oid=\"Unknown\" value=\"ignored\"/><item oid=\"DEFAULT_CHANNEL\" value=\"DEFAULT_CHANNEL_WHITE\"/>");
  ASSERT_EQ(funcs.SetPluginData("misc", update), kOk);
  EXPECT_EQ(Settings().at("DEFAULT_CHANNEL"), "DEFAULT_CHANNEL_WHITE") << "the later item wins";
  EXPECT_EQ(Settings().count("G"), 0u) << "a group is not a setting";
  EXPECT_EQ(Settings().count("Unknown"), 0u);

  // What the rewrite keeps: the three lists and their fields under a new root; what it drops: the old root's
  // name and attributes, the comment, the element outside the lists.
  const std::string file = ReadBytes(File());
  // Fields the source item lacked are written with their default values, such as
  // supportrelatedgroup="true" and delaytime 0, while an absent min or max gets no element.
  EXPECT_EQ(file.rfind("<?xml version=\"1.0\"?><VResource version=\"1\"><param><item index=\"1\" "
                       "oid=\"DEFAULT_CHANNEL\" name=\"Channel\" supportrelatedgroup=\"true\" type=\"string\" "
                       "value=\"DEFAULT_CHANNEL_WHITE\" ui=\"combo\"><desc oid=\"d\" name=\"Default channel\"/>"
                       "<showwarntips>false</showwarntips><delaytime>0</delaytime><relateditems/>"
                       "<relatedcommands/><default>DEFAULT_CHANNEL_TESTPATTERN</default><option>"
                       "<item oid=\"DEFAULT_CHANNEL_BLACK\" name=\"Black\"/></option></item>",
                       0),
            0u)
      << file;
  EXPECT_EQ(file.find("extra"), std::string::npos);
  EXPECT_EQ(file.find("installer"), std::string::npos);
  // These limits belong to the second param item, which the update didn't name, so unnamed items
  // must survive the rewrite too.
  EXPECT_NE(file.find("<min>0</min><max>50</max>"), std::string::npos);
  EXPECT_EQ(file.find('\n'), std::string::npos);
  EXPECT_EQ(FileCount(), 1u) << "no temporary file is left";

  // The next start reads the same settings back.
  funcs.CubeSdkUninit();
  Start();
  EXPECT_EQ(Settings().at("DEFAULT_CHANNEL"), "DEFAULT_CHANNEL_WHITE");
}

TEST_F(LcdSdkConfig, AMalformedUpdateChangesNothingAndIsReported) {
  WriteConfig(kConfigFile);
  const auto before = Settings();
  // The first text holds a complete item and is cut off only after it. Its failure shows that
  // nothing is applied until the whole update has parsed.
  for (const char* update : {"<u><record><item oid=\"DEFAULT_CHANNEL\" value=\"x\"/>", "", "not xml"}) {
    EXPECT_EQ(funcs.SetPluginData("misc", update), kConfigFailed) << update;
  }
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(ReadBytes(File()), kConfigFile);
  // Success here depends on a loaded file: the same empty update is refused when the file is
  // missing.
  for (const char* update : {"<u/>", "<u><record/></u>", "<u><other><item oid=\"DEFAULT_CHANNEL\" value=\"x\"/></other></u>"}) {
    EXPECT_EQ(funcs.SetPluginData("misc", update), kOk) << "an update that names nothing: " << update;
  }
  // Equal bytes prove that no rewrite took place, since a rewrite would have dropped the comment
  // and the line breaks.
  EXPECT_EQ(ReadBytes(File()), kConfigFile) << "and the file is not touched";
}

TEST_F(LcdSdkConfig, AFileThatCannotBeReplacedKeepsEverything) {
  WriteConfig(kConfigFile);
  // Only the file loses its write permission. POSIX lets a rename replace a read-only file in a
  // writable folder, so the expected failure depends on the file's own mode being respected.
  ASSERT_EQ(chmod(File().c_str(), 0444), 0);
  EXPECT_EQ(funcs.SetPluginData("misc", Update("<item oid=\"DEFAULT_CHANNEL\" value=\"x\"/>")), kConfigFailed);
  EXPECT_EQ(Settings().at("DEFAULT_CHANNEL"), "DEFAULT_CHANNEL_BLACK") << "settings follow only a written file";
  EXPECT_EQ(ReadBytes(File()), kConfigFile);
  EXPECT_EQ(FileCount(), 1u);
}

TEST(PropertyTree, ReadsAbsentFieldsAsTheRulesSay) {
  XML_ARCHIVE archive;
  XmlParseText(
      "<r><param><item oid=\"a\" supportrelatedgroup=\"\"><showwarntips>TRUE</showwarntips>"
      "<delaytime>x</delaytime><relateditems><item>r1</item><item>r2</item></relateditems></item><item/></param>"
      "<group><item oid=\"g\"><list><item oid=\"m\"/></list></item></group>"
      "<radiogroup><item oid=\"rg\" supportrelatedgroup=\"false\" value=\"v\"><list><item>x</item></list></item>"
      "</radiogroup></r>",
      archive);
  LCD_SDK_CONFIG lists;
  ReadPropertyLists(archive, lists);
  ASSERT_EQ(lists.param.size(), 2u);
  EXPECT_TRUE(lists.param[0].supportrelatedgroup) << "an empty attribute keeps true";
  EXPECT_TRUE(lists.param[0].showwarntips) << "any case of \"true\"";
  // The text "x" is no number and reads as 0 without spoiling the rest of the item.
  EXPECT_EQ(lists.param[0].delaytime, 0u);
  EXPECT_EQ(lists.param[0].relateditems, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_TRUE(lists.param[0].defaultValue.empty());
  // The reader's defaults for absent fields must therefore agree with the record's own initial
  // values.
  EXPECT_EQ(lists.param[1], PROPERTY_ITEM{}) << "an empty item reads as a new record";
  ASSERT_EQ(lists.group.size(), 1u);
  EXPECT_FALSE(lists.group[0].associate);
  ASSERT_EQ(lists.group[0].list.size(), 1u);
  EXPECT_FALSE(lists.group[0].list[0].autoset);
  ASSERT_EQ(lists.radiogroup.size(), 1u);
  EXPECT_FALSE(lists.radiogroup[0].supportrelatedgroup);
  // Members of a radio group are plain texts, whereas members of a group are records with an oid
  // and an autoset flag.
  EXPECT_EQ(lists.radiogroup[0].list, std::vector<std::string>{"x"});

  // Written and read again, every field survives (the second option list is not written).
  lists.param[0].option = {{"o1", "One"}, {"o2", "Two"}};
  lists.param[0].min = "1";
  lists.param[0].option2 = {{"not", "kept"}};
  // The first text had the root "r" and this one has "VResource"; the reader finds the lists under
  // either.
  XML_ARCHIVE written("VResource");
  WritePropertyLists(written, lists);
  XML_ARCHIVE reread;
  XmlParseText(XmlArchiveToText(written), reread);
  LCD_SDK_CONFIG back;
  ReadPropertyLists(reread, back);
  // The second option list was filled only to show that it gets lost, so it's cleared before the
  // comparison with what came back.
  lists.param[0].option2.clear();
  EXPECT_EQ(back, lists);
}

TEST(PropertyTree, BuildsTheXmlParamText) {
  PROPERTY_ITEM item;
  item.oid = "CubePower";
  item.ui = "button";
  std::string text;
  ASSERT_TRUE(BuildXmlParamText({item}, {}, {}, text));
  // Empty attributes and empty lists are still written, but an empty default, min or max is left
  // out. Unlike the stored file, this text has no XML declaration.
  EXPECT_EQ(text,
            "<XmlParam version=\"1\"><param><item index=\"\" oid=\"CubePower\" name=\"\" supportrelatedgroup=\"true\" "
            "type=\"\" value=\"\" ui=\"button\"><desc oid=\"\" name=\"\"/><showwarntips>false</showwarntips>"
            "<delaytime>0</delaytime><relateditems/><relatedcommands/><option/></item></param><group/>"
            "<radiogroup/></XmlParam>");
}

}  // namespace
