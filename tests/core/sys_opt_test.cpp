/*
 * Checks the system options: the catalogue that creates them by key, their typed values and XML
 * descriptors, and the manager that answers queries about them. An option takes its stored value
 * from the option file when it is built, derives a flag, number or mode from it, and writes it
 * back when set, so a test writes the file before building the option it checks. The manager looks
 * among the registered options and falls back to the file. The file path, the debug sink and the
 * SP-As-EP flag are process-wide and outlive the objects that use them.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <sstream>

#include "core/builtin_options.h"
#include "core/group_option.h"
#include "core/int_option.h"
#include "core/option_file_fixture.h"
#include "core/sdk_path_option.h"
#include "core/sys_opt_catalog.h"
#include "core/sys_opt_mgr.h"
#include "platform/debug_output.h"

namespace {

std::string Descriptor(const ISysOpt& option) {
  std::ostringstream out;
  option.GetXmlUI(out);
  return out.str();
}

// Parses a descriptor; it must be one well-formed element.
pugi::xml_node ParseDescriptor(pugi::xml_document& doc, const std::string& text) {
  // The returned node is a handle into doc, so the caller must keep doc alive, and a second call
  // with the same doc makes earlier nodes unusable.
  pugi::xml_parse_result parsed = doc.load_string(text.c_str());
  EXPECT_TRUE(parsed) << text;
  EXPECT_EQ(std::distance(doc.children().begin(), doc.children().end()), 1) << text;
  return doc.document_element();
}

class SysOpt : public OptionFileFixture {
 protected:
  void WriteItems(const std::vector<std::pair<std::string, std::string>>& items) {
    // A failed ASSERT here ends only this helper, not the test that called it.
    for (const auto& [key, value] : items) ASSERT_TRUE(SetLocalOptionValue(key, value));
  }
};

TEST_F(SysOpt, EveryOptionOfTheTableComesWithKeyDefaultAndChoices) {
  using Choices = std::vector<std::string>;
  struct Expected {
    const char* key;
    const char* defaultValue;
    const char* type;  // nullptr for the group
    const char* ui;
    Choices choices;
  };
  const Choices boolChoices{"false", "true"};
  const Expected table[] = {
      {"KELTO", "Kelto://127.0.0.1:5962", "string", "edit", {}},
      {"HESTRA", "Hestra://127.0.0.1:5800/MsgPort=5801", "string", "edit", {}},
      {"@Develop-Debug", "", nullptr, nullptr, {}},
      {"@Develop-Offline-Debug", "false", "string", "combox", boolChoices},
      {"@Develop-Test-Rtsp", "rtsp://127.0.0.1:8554/lorq", "string", "edit", {}},
      {"3RD_SDK_PATH", "", "string", "edit", {}},
      {"DEBUG", "DEBUG_NONE", "string", "combox", {"DEBUG_NONE", "DEBUG_CONSOLE"}},
      {"Resource-Match-Mode", "begin-match", "string", "combox", {"begin-match", "within-match", "end-match"}},
      {"PREEMPTIVE", "false", "string", "combox", boolChoices},
      {"ShowAllWndWhenApplyMode", "true", "string", "combox", boolChoices},
      {"ShowAllWndWhenOpenMultiWnd", "true", "string", "combox", boolChoices},
      {"AllowQundaUseManyProc", "false", "string", "combox", boolChoices},
      {"PPARAM.MAX", "1", "int", "edit", {}},
      {"WEBCONFIG", "127.0.0.1:80", "string", "edit", {}},
      {"DVS_REPLACED", "true", "string", "combox", boolChoices},
      {"Open-Close-Dual-link", "false", "string", "combox", boolChoices},
      {"Proc-Open-Close", "false", "string", "combox", boolChoices},
      {"AllowOperSameLevelWnd", "true", "string", "combox", boolChoices},
      {"SP-As-EP", "false", "string", "combox", boolChoices},
      {"AP-Share-Protocol", "AP", "string", "combox", {"AP", "QAMO"}},
      {"CloseWndDelay", "100", "string", "edit", {}},
      {"WALLECHO", "127.0.0.1", "string", "edit", {}},
      {"WALLECHOCMDPORT", "8030", "string", "edit", {}},
      {"TRANSMIT", "127.0.0.1:8030", "string", "edit", {}},
      {"RASMO-ECHO-SVR", "127.0.0.1", "string", "edit", {}},
  };
  // Compared first, because the loop below visits just the rows of this table and would not notice
  // an extra option in the catalogue.
  ASSERT_EQ(SysOptDefinitions().size(), std::size(table));
  for (const Expected& e : table) {
    SCOPED_TRACE(e.key);
    // The default shows up as the value only while the option file has no entry for the key.
    std::shared_ptr<ISysOpt> option = MakeSysOpt(e.key);
    ASSERT_TRUE(option);
    EXPECT_EQ(option->GetOid(), e.key);
    pugi::xml_document doc;
    pugi::xml_node item = ParseDescriptor(doc, Descriptor(*option));
    EXPECT_STREQ(item.attribute("oid").value(), e.key);
    if (!e.type) {
      EXPECT_TRUE(std::dynamic_pointer_cast<ISysOptGroup>(option));
      EXPECT_TRUE(item.child("list"));
      continue;
    }
    auto value = std::dynamic_pointer_cast<ISysOptValue>(option);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetValue(), e.defaultValue);
    EXPECT_STREQ(item.attribute("type").value(), e.type);
    EXPECT_STREQ(item.attribute("value").value(), e.defaultValue);
    EXPECT_STREQ(item.attribute("ui").value(), e.ui);
    EXPECT_STREQ(item.child_value("default"), e.defaultValue);
    Choices choices;
    // A missing option element gives an empty node in pugixml, so the loop runs zero times and
    // free-text options end with no choices.
    for (pugi::xml_node choice : item.child("option").children("item")) {
      EXPECT_STREQ(choice.attribute("oid").value(), choice.text().get());
      choices.emplace_back(choice.text().get());
    }
    EXPECT_EQ(choices, e.choices);
  }
  EXPECT_FALSE(MakeSysOpt("NO-SUCH-OPTION"));
}

TEST_F(SysOpt, RegistersAsTheTableSays) {
  CSysOptMgr manager;
  // The group goes in first so that members registered later can join it, and the loop skips its
  // key so that no second object replaces the one held here.
  auto group = MakeSysOptAs<CGroupOption>("@Develop-Debug");
  ASSERT_TRUE(group);
  RegisterSysOpt(manager, group);
  std::vector<std::string> keys;
  for (const SysOptDefinition& d : SysOptDefinitions()) {
    keys.emplace_back(d.key);
    if (d.optionClass != SysOptClass::kGroup) RegisterSysOpt(manager, MakeSysOpt(d.key));
  }
  std::vector<std::pair<std::string, std::string>> values;
  RESULT_LIST items;
  EXPECT_EQ(manager.QueryValues(keys, values, items), kSysOptSomeNotAnswered);
  ASSERT_EQ(items.size(), keys.size());
  // The items come in the order of the keys, one for each, answered or not, which is why they can
  // be compared by index.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SysOptDefinition& d = SysOptDefinitions()[i];
    bool answered = d.registered && d.optionClass != SysOptClass::kGroup;  // groups hold no value
    EXPECT_EQ(items[i].name, keys[i]);
    EXPECT_EQ(items[i].result, answered ? kSysOptOk : kSysOptNotAnswered) << keys[i];
  }
  EXPECT_EQ(values.size(), keys.size() - 3);  // not "PREEMPTIVE", "PPARAM.MAX" or the group
  EXPECT_EQ(group->GetMembers(), (std::vector<std::string>{"KELTO", "HESTRA", "@Develop-Offline-Debug",
                                                           "@Develop-Test-Rtsp", "3RD_SDK_PATH"}));
}

TEST_F(SysOpt, LoadsStoredValuesIntoWhatTheOptionsDerive) {
  WriteItems({{"SP-As-EP", "TRUE"},
              {"Resource-Match-Mode", "END-MATCH"},
              {"AP-Share-Protocol", "qamo"},
              {"CloseWndDelay", " -25ms"},
              {"PPARAM.MAX", "0"},
              {"ShowAllWndWhenApplyMode", "no"}});
  EXPECT_TRUE(std::make_shared<CZavSPAsEp>()->GetBool());
  // Building the option sets a process-wide flag, which remains after the temporary option is
  // gone.
  EXPECT_TRUE(IsSPAsEPEnabled());
  auto mode = std::make_shared<CResMatchMode>();
  EXPECT_EQ(mode->GetMatchMode(), CResMatchMode::kEndMatch);
  // Matching ignores case, but GetValue keeps the stored spelling.
  EXPECT_EQ(mode->GetValue(), "END-MATCH");
  EXPECT_TRUE(std::make_shared<CAPShareProtocol>()->IsQamo());
  // The stored text " -25ms" is read as a leading integer: the blank is skipped and the letters
  // after the digits are ignored.
  EXPECT_EQ(MakeSysOptAs<CIntOption>("CloseWndDelay")->GetInt(), -25);
  // The stored 0 is raised to 1, the lowest count given out.
  EXPECT_EQ(std::make_shared<CProParamMaxRepeatCount>()->GetMaxRepeatCount(), 1);
  // The stored "no" is not "true", so it gives false even though the default of this option is
  // true.
  EXPECT_FALSE(MakeSysOptAs<CBoolOption>("ShowAllWndWhenApplyMode")->GetBool());
  EXPECT_TRUE(MakeSysOptAs<CBoolOption>("DVS_REPLACED")->GetBool());  // default "true"

  WriteItems({{"SP-As-EP", "false"}});
  EXPECT_FALSE(std::make_shared<CZavSPAsEp>()->GetBool());
  EXPECT_FALSE(IsSPAsEPEnabled());
}

TEST_F(SysOpt, SetValueChecksKeepsAndSaves) {
  auto mode = std::make_shared<CResMatchMode>();
  // The texts map to 2 for begin, 3 for within and 4 for end without regard to case; the other
  // texts, including the empty one, give 1.
  struct ModeCase {
    const char* text;
    int mode;
  } const modes[] = {{"within-match", 3}, {"End-Match", 4}, {"BEGIN-MATCH", 2}, {"exact", 1}, {"", 1}};
  for (const auto& c : modes) {
    EXPECT_EQ(mode->SetValue(c.text), kSysOptOk);
    EXPECT_EQ(mode->GetMatchMode(), c.mode) << c.text;
    EXPECT_EQ(mode->GetValue(), c.text);  // stored unchanged, even outside the choices
    std::string saved;
    // Reads the file directly, so this checks what was saved and not just what the object
    // remembers.
    EXPECT_TRUE(GetLocalOptionAttr(CResMatchMode::kKey, std::nullopt, saved));
    EXPECT_EQ(saved, c.text);
  }
  auto spAsEp = std::make_shared<CZavSPAsEp>();
  // The word true counts whatever its case, while "yes" and "1" are false.
  for (auto [text, flag] : {std::pair{"True", true}, {"yes", false}, {"TRUE", true}, {"1", false}}) {
    spAsEp->SetValue(text);
    EXPECT_EQ(spAsEp->GetBool(), flag) << text;
    EXPECT_EQ(IsSPAsEPEnabled(), flag) << text;
  }
  auto repeat = std::make_shared<CProParamMaxRepeatCount>();
  // Numbers below 1 and text without a number give a count of 1.
  for (auto [text, count] : {std::pair{"5", 5}, {"0", 1}, {"-3", 1}, {"abc", 1}, {"10001", 10001}}) {
    repeat->SetValue(text);
    EXPECT_EQ(repeat->GetMaxRepeatCount(), count) << text;
  }
  // a fresh object reads what was saved
  EXPECT_EQ(std::make_shared<CProParamMaxRepeatCount>()->GetValue(), "10001");

  // a value that cannot be saved is still taken, and the caller learns that it is not saved
  auto previous = platform::SetDebugSink([](std::string_view) {});
  // The folder "missing" is never created, so saving there fails.
  SetOptionFilePath(Folder() / "missing" / kServerConfigFileName);
  EXPECT_EQ(repeat->SetValue("7"), kSysOptNotSaved);
  EXPECT_EQ(repeat->GetMaxRepeatCount(), 7);
  // The sink is process-wide; without putting the former one back, later tests would lose their
  // debug output.
  platform::SetDebugSink(previous);
}

TEST_F(SysOpt, DescriptorsAreWellFormedWhateverTheTexts) {
  // Contains all five characters that XML reserves, so a text written without the needed escaping
  // would break the parse or come back changed.
  const std::string odd = "a<b & \"c\" 'd' >e";
  CComboxOption combo(odd, odd, {odd, "plain"});
  ASSERT_EQ(combo.SetValue(odd + "!"), kSysOptOk);
  CLocalSysOpt text("T", odd);
  CGroupOption group(odd);
  group.AddMember(odd);
  CProParamMaxRepeatCount repeat;
  repeat.SetValue(odd);

  pugi::xml_document doc;
  pugi::xml_node item = ParseDescriptor(doc, Descriptor(combo));
  EXPECT_EQ(item.attribute("oid").value(), odd);
  EXPECT_EQ(item.attribute("value").value(), odd + "!");
  EXPECT_EQ(item.child_value("default"), odd);
  EXPECT_EQ(item.child("option").first_child().attribute("oid").value(), odd);
  EXPECT_EQ(item.child("option").first_child().text().get(), odd);

  item = ParseDescriptor(doc, Descriptor(text));
  EXPECT_EQ(item.attribute("value").value(), odd);
  item = ParseDescriptor(doc, Descriptor(group));
  EXPECT_EQ(item.attribute("oid").value(), odd);
  EXPECT_EQ(item.child("list").first_child().attribute("oid").value(), odd);
  item = ParseDescriptor(doc, Descriptor(repeat));
  EXPECT_EQ(item.attribute("value").value(), odd);

  // the exact forms of the plain cases
  EXPECT_EQ(Descriptor(CLocalSysOpt("K", "d")),
            "<item oid=\"K\" type=\"string\" value=\"d\" ui=\"edit\"><default>d</default></item>");
  EXPECT_EQ(Descriptor(CLocalSysOpt("K", "")),
            "<item oid=\"K\" type=\"string\" value=\"\" ui=\"edit\"><default></default></item>");
  EXPECT_EQ(Descriptor(CComboxOption("C", "", {})),
            "<item oid=\"C\" type=\"string\" value=\"\" ui=\"combox\"><default></default><option></option></item>");
  EXPECT_EQ(Descriptor(CAPShareProtocol()),
            "<item oid=\"AP-Share-Protocol\" type=\"string\" value=\"AP\" ui=\"combox\"><default>AP</default>"
            "<option><item oid=\"AP\">AP</item><item oid=\"QAMO\">QAMO</item></option></item>");
  // In a value quoted with double quotes only <, & and the double quote are escaped; ' and > stay
  // as they are. The option still holds the odd text set above, while its default and limits are
  // fixed.
  EXPECT_EQ(Descriptor(repeat),
            "<item oid=\"PPARAM.MAX\" type=\"int\" value=\"a&lt;b &amp; &quot;c&quot; 'd' >e\" ui=\"edit\">"
            "<default>1</default><min>1</min><max>10000</max></item>");
}

TEST_F(SysOpt, DebugOptionHandsEveryValueToTheInstaller) {
  WriteItems({{"DEBUG", "DEBUG_CONSOLE"}});
  std::vector<std::string> installed;
  // The stored value is handed over during construction, so DEBUG_CONSOLE comes first in the list.
  // The lambda refers to installed, which must outlive the option.
  CDebugLogOpt debug([&](const std::string& value) { installed.push_back(value); });
  EXPECT_EQ(debug.GetValue(), "DEBUG_CONSOLE");
  debug.SetValue("DEBUG_NONE");
  debug.SetValue("anything");
  EXPECT_EQ(installed, (std::vector<std::string>{"DEBUG_CONSOLE", "DEBUG_NONE", "anything"}));
  CDebugLogOpt silent;  // without an installer a check does nothing else
  EXPECT_EQ(silent.SetValue("DEBUG_NONE"), kSysOptOk);
}

TEST_F(SysOpt, SdkPathListsExistingFoldersAndLeavesTheProcessPathAlone) {
  namespace fs = std::filesystem;
  const fs::path work = Folder() / "work";
  const fs::path one = Folder() / "one", two = Folder() / "two";
  // Folder b is made before a, yet a is expected first below: the result must not depend on the
  // order of creation.
  for (const fs::path& p : {work / "ext_sdk" / "b", work / "ext_sdk" / "a", one, two}) fs::create_directories(p);
  std::ofstream(work / "ext_sdk" / "file.so") << "x";  // files are not folders
  const char* pathBefore = std::getenv("PATH");
  // Copied at once, because the pointer from getenv may become invalid when the environment
  // changes.
  const std::string before = pathBefore ? pathBefore : "";

  C3RdSdkPath option(work);
  EXPECT_EQ(option.GetSearchFolders(),
            (std::vector<fs::path>{work / "ext_sdk", work / "ext_sdk" / "a", work / "ext_sdk" / "b"}));
  // The folders named in the value come first, in their given order, then ext_sdk with its
  // subfolders. The missing folder and the empty entry are dropped, and the second mention of two
  // counts as a repeat despite its trailing slash.
  option.SetValue((Folder() / "missing").string() + ";" + two.string() + ";;" + one.string() + ";" +
                  two.string() + "/");
  EXPECT_EQ(option.GetSearchFolders(), (std::vector<fs::path>{two, one, work / "ext_sdk", work / "ext_sdk" / "a",
                                                              work / "ext_sdk" / "b"}));
  const char* pathAfter = std::getenv("PATH");
  EXPECT_EQ(pathAfter ? pathAfter : "", before);

  C3RdSdkPath nothing(Folder() / "no-work");
  nothing.SetValue((Folder() / "missing").string());
  EXPECT_TRUE(nothing.GetSearchFolders().empty());
}

TEST_F(SysOpt, GroupMembersComeAndGo) {
  CGroupOption group;
  EXPECT_EQ(group.GetOid(), "@Develop-Debug");
  // KELTO is added twice and kelto once; removing Kelto ignores case and leaves none of them,
  // while HESTRA and X keep their order.
  for (const char* key : {"KELTO", "HESTRA", "kelto", "X", "KELTO"}) group.AddMember(key);
  group.RemoveMember("Kelto");
  EXPECT_EQ(group.GetMembers(), (std::vector<std::string>{"HESTRA", "X"}));
  EXPECT_EQ(Descriptor(group), "<item oid=\"@Develop-Debug\"><list><item oid=\"HESTRA\" /><item oid=\"X\" /></list></item>");
  EXPECT_EQ(Descriptor(CGroupOption()), "<item oid=\"@Develop-Debug\"><list></list></item>");
}

class SysOptMgr : public OptionFileFixture {};

TEST_F(SysOptMgr, AnswersFromOptionsThenFromTheFile) {
  ASSERT_TRUE(SetLocalOptionValue("FILE-ONLY", "from file"));
  ASSERT_TRUE(SetLocalOptionValue("SHADOWED", "file value"));
  ASSERT_TRUE(SetLocalOptionValue("EMPTY", ""));
  CSysOptMgr manager;
  auto shadowed = std::make_shared<CLocalSysOpt>("SHADOWED", "d");
  shadowed->SetValue("option value");
  manager.AddSysOpt(shadowed);
  // A group can be registered but has no value, so its key is reported as not answered.
  manager.AddSysOpt(std::make_shared<CGroupOption>());

  // An entry is present beforehand to show that QueryValues appends to the list.
  std::vector<std::pair<std::string, std::string>> values{{"kept", "pair"}};
  RESULT_LIST items;
  // One unanswered key is enough for the overall code kSysOptSomeNotAnswered, while each item
  // carries its own result. The lower-case "shadowed" matches neither an option nor a file entry.
  EXPECT_EQ(manager.QueryValues({"SHADOWED", "FILE-ONLY", "EMPTY", "MISSING", "@Develop-Debug", "shadowed"},
                                values, items),
            kSysOptSomeNotAnswered);
  EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>>{
                        {"kept", "pair"},
                        {"SHADOWED", "option value"},
                        {"FILE-ONLY", "from file"},
                        {"EMPTY", "<item oid=\"EMPTY\" value=\"\" />\n"}}));  // an empty value gives the item
  std::vector<RESULT_PAIR> results;
  for (const RESULT_ITEM& item : items) results.push_back(item.result);
  EXPECT_EQ(results, (std::vector<RESULT_PAIR>{kSysOptOk, kSysOptOk, kSysOptOk, kSysOptNotAnswered,
                                               kSysOptNotAnswered, kSysOptNotAnswered}));

  std::string value = "preset";
  EXPECT_EQ(manager.GetSysOptValue("FILE-ONLY", value), kSysOptOk);
  EXPECT_EQ(value, "from file");
  value = "preset";
  // The quotes must be read as part of the name; if they ended a quoted text in a lookup, the key
  // could match unrelated entries. Nothing is found, so value keeps its preset.
  EXPECT_EQ(manager.GetSysOptValue("x' or '1'='1", value), kSysOptSomeNotAnswered);
  EXPECT_EQ(value, "preset");
  values.clear();
  // With no keys nothing is left unanswered, so the result is kSysOptOk.
  EXPECT_EQ(manager.QueryValues({}, values, items), kSysOptOk);
}

TEST_F(SysOptMgr, RegistrationReplacesAndClearForgets) {
  CSysOptMgr manager;
  manager.AddSysOpt(std::make_shared<CLocalSysOpt>("K", "first"));
  // The same key again replaces the first option, so the query below gives "second".
  manager.AddSysOpt(std::make_shared<CLocalSysOpt>("K", "second"));
  manager.AddSysOpt(nullptr);
  class Radio : public ISysOptRadioGroup {
   public:
    const std::string& GetOid() const override { return key_; }
    void GetXmlUI(std::ostream&) const override {}

   private:
    std::string key_ = "R";
  };
  manager.AddSysOpt(std::make_shared<Radio>());
  std::string value;
  EXPECT_EQ(manager.GetSysOptValue("K", value), kSysOptOk);
  EXPECT_EQ(value, "second");
  EXPECT_EQ(manager.GetSysOptValue("R", value), kSysOptSomeNotAnswered);

  // a member of a group that is not registered is registered alone
  auto member = std::make_shared<CLocalSysOpt>("M", "m");
  // The group is registered only after this call, so the member is added a second time below and
  // must then be listed once.
  manager.AddSysOptToGroup("@Develop-Debug", member);
  auto group = std::make_shared<CGroupOption>();
  manager.AddSysOpt(group);
  manager.AddSysOptToGroup("@Develop-Debug", member);
  EXPECT_EQ(group->GetMembers(), std::vector<std::string>{"M"});
  EXPECT_EQ(manager.GetSysOptValue("M", value), kSysOptOk);

  manager.Clear();
  // K had only its default and was never saved, so once the option is gone the file has no answer
  // either.
  EXPECT_EQ(manager.GetSysOptValue("K", value), kSysOptSomeNotAnswered);
  EXPECT_EQ(&CSysOptMgr::Instance(), &CSysOptMgr::Instance());
}

}  // namespace
