// Operations on units by key: asking a unit for keys, applying options, and the settings tree built from an
// operation-tree file written by the tests; the unit exchanges are a scripted fake.
#include "unitlib/unit_key_operations.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/xml_archive.h"
#include "test_support.h"

namespace {

// The second number does not tell success from failure: the scripted {0x1012, 0x30001} shares it.
// The first number does, and in the totals expected below it is 0 when all went well, 1 when some
// failed, 2 when all failed and 3 when there was nothing to report.
constexpr RESULT_PAIR kKeyOk{0, 0x30001};

// Answers keys from a table: a key with an answer is answered under cell "0,0" (and names the keys answered
// with it), a key without one fails with its scripted result or {0x1012, 0x30001}.
class ScriptedKeyExchange final : public IUnitKeyExchange {
 public:
  // A scripted failure wins over an answer for the same key. On failure the request, items and
  // further are left untouched; on success the answer goes into the request and one item is added,
  // however many keys come along in further.
  RESULT_PAIR QueryUnitInfo(CUBE_WALL&, CUBE_INFO_REQUEST& request, const std::string& unit, RESULT_LIST& items,
                            std::vector<CUBE_INFO_REQUEST>& further) override {
    // Recorded before the outcome is looked up, so asked also holds the keys that failed.
    asked.push_back(request.key);
    if (const auto failure = failures.find(request.key); failure != failures.end()) return failure->second;
    const auto answer = answers.find(request.key);
    if (answer == answers.end()) return {0x1012, 0x30001};
    request.answers["0,0"] = answer->second;
    items.push_back({"QueryCubeInfo", "", kKeyOk, unit, 0x1007, {}});
    // Indexing with [] adds an empty group for a key that has none, so the loop then does nothing.
    // In the same way, a companion key missing from answers would gain an empty answer, so tests
    // should script both.
    for (const std::string& other : together[request.key]) {
      further.push_back({{{"0,0", answers[other]}}, other});
    }
    return kKeyOk;
  }
  // An empty unit name stands for the whole wall and reports whatever wallOutcomes holds, which
  // may be nothing even though the call returns success. A named unit reports only itself. A
  // scripted failure returns before results is filled.
  RESULT_PAIR SetUnitParam(CUBE_WALL&, const std::string& unit, const std::pair<std::string, std::string>& option,
                           std::map<std::string, RESULT_PAIR>& results) override {
    set.push_back(option);
    if (const auto failure = failures.find(option.first); failure != failures.end()) return failure->second;
    if (unit.empty()) {
      results = wallOutcomes;
    } else {
      results[unit] = kKeyOk;
    }
    return kKeyOk;
  }

  std::map<std::string, std::string> answers;
  std::map<std::string, std::vector<std::string>> together;
  std::map<std::string, RESULT_PAIR> failures;
  std::map<std::string, RESULT_PAIR> wallOutcomes;
  std::vector<std::string> asked;
  CUBE_TEXT_PAIR_LIST set;
};

// Sets up a wall "W" with three units whose models differ: "lcd" has a model entry of type LCD,
// while the models of "cube" and "old" have no entry. operations_ is declared after exchange_ and
// models_ because its constructor takes both.
class UnitKeyOperations : public ::testing::Test {
 protected:
  UnitKeyOperations() : operations_(exchange_, models_) {
    models_["QEB-55"] = {};
    models_["QEB-55"].type = "LCD";
    wall_->name = "W";
    wall_->entries = {
        {"lcd", 0, 0, "QEB-55", "", {}}, {"cube", 0, 1, "ZUK3-70", "", {}}, {"old", 1, 0, "T-702", "", {}}};
    walls_.Register(wall_);
    // Each unit is tied to its wall by the name "W", so the wall has to be registered under that
    // same name for a lookup from unit to wall to succeed.
    for (const CUBE_ENTRY& entry : wall_->entries) walls_.AddUnit(entry, -1, "W");
  }

  ScriptedKeyExchange exchange_;
  CUBE_MODEL_TABLE models_;
  CUnitKeyOperations operations_;
  CUBE_WALL_PTR wall_ = std::make_shared<CUBE_WALL>();
  CCubeWallTable walls_;
};

TEST_F(UnitKeyOperations, QueryAsksEachKeyOnceAndTalliesTheOutcomes) {
  exchange_.answers = {{"Brightness", "50"}, {"Contrast", "40"}, {"LCD_WHITEBALANCE", "1"}};
  exchange_.together["Brightness"] = {"Contrast"};
  // Contrast stands first in the list, yet Brightness has to be asked first for Contrast to come
  // along with it, so the keys are not taken in list order. The repeated Brightness checks that a
  // duplicate causes no second exchange.
  std::vector<CUBE_INFO_REQUEST> requests = {{{}, "Contrast"}, {{}, "Brightness"}, {{}, "Brightness"}};
  RESULT_LIST results;
  EXPECT_EQ(operations_.QueryUnitValues("cube", results, *wall_, requests), kKeyOk);
  EXPECT_EQ(exchange_.asked, (std::vector<std::string>{"Brightness"})) << "Contrast came with Brightness";
  // The caller's list keeps its order: entry 0 is still Contrast, filled from the answer that came
  // with Brightness. One exchange gives one result item, named after the key asked and not
  // "QueryCubeInfo" as the fake names it.
  EXPECT_EQ(requests[0].answers.at("0,0"), "40");
  EXPECT_EQ(requests[1].answers.at("0,0"), "50");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].name, "Brightness");

  // An empty request list gives 3 and adds nothing to the results, which still hold the one item
  // from before.
  std::vector<CUBE_INFO_REQUEST> none;
  EXPECT_EQ(operations_.QueryUnitValues("cube", results, *wall_, none), (RESULT_PAIR{3, 0x30001}));
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(UnitKeyOperations, AFailedKeyTakesItsGroupAlongAndASilentLcdUnitIsNotAskedFurther) {
  // The white-balance group answers together; its first key fails, so the others are not asked.
  std::vector<CUBE_INFO_REQUEST> requests = {{{}, "LCD_WHITEBALANCE"}, {{}, "LCD_WHITEBALANCE_GAIN_R"}};
  RESULT_LIST results;
  EXPECT_EQ(operations_.QueryUnitValues("cube", results, *wall_, requests), (RESULT_PAIR{2, 0x30001}));
  EXPECT_EQ(exchange_.asked, (std::vector<std::string>{"LCD_WHITEBALANCE"}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], (RESULT_ITEM{"LCD_WHITEBALANCE", "", {0x1012, 0x30001}, "cube", 0x1007, {}}));

  // A fails and B would be answered. "lcd" and "old" stop after A, so one key is asked and the
  // total is 2, as nothing succeeded. "cube" goes on to B, so two are asked and the total is 1.
  for (const char* unit : {"lcd", "old", "cube"}) {
    SCOPED_TRACE(unit);
    exchange_.asked.clear();
    exchange_.failures = {{"A", {3, 0x30004}}};
    exchange_.answers = {{"B", "1"}};
    std::vector<CUBE_INFO_REQUEST> two = {{{}, "A"}, {{}, "B"}};
    results.clear();
    const bool stops = std::string(unit) != "cube";
    EXPECT_EQ(operations_.QueryUnitValues(unit, results, *wall_, two), (RESULT_PAIR{stops ? 2u : 1u, 0x30001}));
    EXPECT_EQ(exchange_.asked.size(), stops ? 1u : 2u);
  }
}

TEST_F(UnitKeyOperations, OptionsReportEveryUnitOrTheFailure) {
  RESULT_LIST results;
  // An empty option list gives 3, the same total as an empty query.
  EXPECT_EQ(operations_.ApplyUnitOptions("cube", *wall_, {}, results), (RESULT_PAIR{3, 0x30001}));
  exchange_.failures = {{"Unknown", {0x1012, 0x30001}}};
  EXPECT_EQ(operations_.ApplyUnitOptions("cube", *wall_, {{"Unknown", "1"}}, results), (RESULT_PAIR{2, 0x30001}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], (RESULT_ITEM{"Unknown", "", {0x1012, 0x30001}, "cube", 0x1007, {}}));

  results.clear();
  // Unit b fails and a succeeds, so the total is 1. The outcomes sit in a map sorted by unit name,
  // which is why a comes first in the results although b is scripted first.
  exchange_.wallOutcomes = {{"b", {5, 0x30004}}, {"a", kKeyOk}};
  EXPECT_EQ(operations_.ApplyUnitOptions("", *wall_, {{"Power", "ON"}}, results), (RESULT_PAIR{1, 0x30001}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].target, "a");
  EXPECT_EQ(results[1].result, (RESULT_PAIR{5, 0x30004}));
  results.clear();
  // The exchange still returns success here, but no unit reports an outcome, and that counts as
  // nothing done (3) rather than as success.
  exchange_.wallOutcomes.clear();
  EXPECT_EQ(operations_.ApplyUnitOptions("", *wall_, {{"Power", "ON"}}, results), (RESULT_PAIR{3, 0x30001}));
}

PROPERTY_ITEM TreeItem(std::string oid, std::string ui, std::vector<PROPERTY_OPTION> options = {}) {
  PROPERTY_ITEM item;
  item.oid = std::move(oid);
  item.ui = std::move(ui);
  item.option = std::move(options);
  return item;
}

// Writes an operation-tree file and reads back the tree that GetCubeOperationTree builds from it
// for the unit "cube". Each item in the file covers one rule for keeping or dropping, so a test
// only has to script the unit's answers.
class OperationTree : public UnitKeyOperations {
 protected:
  OperationTree() {
    // "Unlisted", "Member" and "GroupMember" are left out on purpose: the first is a button
    // without a parameter name, and the other two can only be kept through the groups below.
    params_ = {{"Brightness", 1}, {"DeskTopType", 2}, {"OpticsModeSwitch", 3},
               {"PowerOn", 4},    {"Reset", 5},       {"ImageMode", 6}};
    LCD_SDK_CONFIG tree;
    PROPERTY_ITEM first = TreeItem("Brightness", "slider");
    first.name = "first";
    PROPERTY_ITEM second = TreeItem("Brightness", "spin");
    second.name = "second";
    // The two Brightness items differ in name and stand in the order second, first, so a test can
    // tell which one survives.
    tree.param = {
        second,
        first,
        TreeItem("PowerOn", "button"),
        TreeItem("Unlisted", "button"),
        TreeItem("Reset", "edit"),
        TreeItem("Member", "spin"),
        TreeItem("GroupMember", "spin"),
        TreeItem("DeskTopType", "combox",
                 {{"ZUK.Desktop.DRGB", ""}, {"ZUK.Desktop.ARGB", ""}, {"ZUK.Desktop.DRGB.back", ""}}),
        TreeItem("OpticsModeSwitch", "combox", {{"OpticsMode.Custom2", "two"}, {"OpticsMode.Standard", "s"}})};
    // This makes a chain: the radio group ImageMode lists Member, and the group Member lists
    // GroupMember. An answer for ImageMode alone therefore has to bring in both items.
    PROPERTY_GROUP group;
    group.oid = "Member";
    group.list = {{"GroupMember", false}};
    tree.group = {group};
    PROPERTY_RADIOGROUP radio;
    radio.oid = "ImageMode";
    radio.list = {"Member"};
    tree.radiogroup = {radio};
    XML_ARCHIVE file("VResource");
    WritePropertyLists(file, tree);
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(XmlSaveFile(file, folder_.Path() / kOperationTreeFile));
  }
  // The call hands back XML text, which is parsed into lists again for checking. Text without a
  // root node gives empty lists.
  LCD_SDK_CONFIG Tree(RESULT_PAIR expected = kKeyOk) {
    std::string text;
    EXPECT_EQ(operations_.GetCubeOperationTree(walls_, folder_.Path(), params_, "cube", text), expected);
    XML_ARCHIVE archive;
    XmlParseText(text, archive);
    LCD_SDK_CONFIG lists;
    if (archive.node) ReadPropertyLists(archive, lists);
    return lists;
  }
  static std::vector<std::string> Oids(const LCD_SDK_CONFIG& lists) {
    std::vector<std::string> oids;
    for (const PROPERTY_ITEM& item : lists.param) oids.push_back(item.oid);
    return oids;
  }

  CUBE_PARAM_TABLE params_;
  test_support::TempFolder folder_;
};

TEST_F(OperationTree, AUnitThatAnswersNothingKeepsOnlyTheButtonsOfParameterNames) {
  const LCD_SDK_CONFIG lists = Tree();
  // PowerOn stays as a button with a parameter name. Unlisted is a button without one, and Reset
  // has one but is an edit field, so both go.
  EXPECT_EQ(Oids(lists), (std::vector<std::string>{"PowerOn"}));
  EXPECT_TRUE(lists.group.empty());
  EXPECT_TRUE(lists.radiogroup.empty());
}

TEST_F(OperationTree, AnsweredKeysRadioGroupsAndTheirMembers) {
  exchange_.answers = {{"Brightness", "70"},
                       {"ImageMode", "Vivid"},
                       {"DeskTopType", "ZUK.Desktop.ARGB"},
                       {"BoardType_Main", "GH60WEF-T"},
                       {"OpticsModeSwitch", "OpticsMode.Custom2"},
                       {"OpticsModeNameGet_Custom2", "Night"}};
  const LCD_SDK_CONFIG lists = Tree();
  // The items come out sorted by oid, not in file order. Reset is missing because it is neither
  // answered nor a button.
  EXPECT_EQ(Oids(lists), (std::vector<std::string>{"Brightness", "DeskTopType", "GroupMember", "Member",
                                                   "OpticsModeSwitch", "PowerOn"}));
  EXPECT_EQ(lists.param[0].name, "second") << "the first of two items of one oid";
  EXPECT_EQ(lists.param[0].value, "70");
  ASSERT_EQ(lists.param[1].option.size(), 2u) << "one desktop option removed for this board";
  EXPECT_EQ(lists.param[1].option[1].oid, "ZUK.Desktop.DRGB.back");
  // The file names this option "two". The new name joins the 2 of Custom2 with the answer to
  // OpticsModeNameGet_Custom2, while the Standard option keeps its name from the file.
  EXPECT_EQ(lists.param[4].option[0].name, "2-Night");
  EXPECT_EQ(lists.param[4].option[1].name, "s");
  ASSERT_EQ(lists.radiogroup.size(), 1u);
  EXPECT_EQ(lists.radiogroup[0].value, "Vivid");
  ASSERT_EQ(lists.group.size(), 1u);
  EXPECT_EQ(lists.group[0].oid, "Member");
}

TEST_F(OperationTree, UnknownUnitMissingFileAndUnknownWall) {
  std::string text = "before";
  // The folder is missing here too, so this also checks that an unknown unit is reported ahead of
  // a missing file.
  EXPECT_EQ(operations_.GetCubeOperationTree(walls_, folder_.Path() / "none", params_, "nobody", text),
            (RESULT_PAIR{0x100c, 0x30001}));
  EXPECT_EQ(operations_.GetCubeOperationTree(walls_, folder_.Path() / "none", params_, "cube", text),
            (RESULT_PAIR{0x1002, 0x30001}));
  // A file that is cut off gives the same code as a missing one, and the caller's text stays as it
  // was.
  test_support::WriteBytes(folder_.Path() / kOperationTreeFile, "<VResource><param>");
  EXPECT_EQ(operations_.GetCubeOperationTree(walls_, folder_.Path(), params_, "cube", text),
            (RESULT_PAIR{0x1002, 0x30001}));
  EXPECT_EQ(text, "before");
  // The file is now well formed, so the next failure can only come from the wall: the unit is
  // known, but "Gone" was never registered in this table.
  test_support::WriteBytes(folder_.Path() / kOperationTreeFile, "<VResource/>");
  CCubeWallTable orphan;
  orphan.AddUnit(wall_->entries[1], -1, "Gone");
  EXPECT_EQ(operations_.GetCubeOperationTree(orphan, folder_.Path(), params_, "cube", text),
            (RESULT_PAIR{0x1009, 0x30001}));
  EXPECT_EQ(text, "before");
}

}  // namespace
