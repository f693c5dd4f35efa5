#include <gtest/gtest.h>

#include <string>

#include "core/type_codes.h"
#include "core/vocabularies.h"

namespace {

struct VocabularyCase {
  const char* name;
  const ENUM_TEXT_MAP& (*map)();
  std::size_t rows;
  const char* defaultText;
  std::int32_t defaultCode;
  std::int32_t codeWithoutRow;
};

const VocabularyCase kVocabularies[] = {
    {"resource types", ResourceTypeNames, 28, "RT_NOTSUPPORTED", 0, 0x100D},
    {"root groups", RootGroupOids, 26, "RT_NOTSUPPORTED", 0, 0x100A},
    {"signal types", SignalTypeNames, 20, "UNKNOWN", 0, 0x17},
    {"window types", WindowTypeNames, 8, "WT_NONE", 0, 9},
    {"plan actions", PlanActionNames, 5, "None", 0, 5},
    {"weekdays", WeekdayNames, 7, "", 0, 7},
    {"commands", CommandIdNames, 125, "COMMAND_UNKNOWN", 0, 0x6426},
    {"messages", MessageIdNames, 34, "MESSAGE_NONE", 0, 0x10905 + 0x100},
    {"camera control", CameraControlNames, 18, "PTZ_NONE", 0, 18},
};

TEST(Vocabulary, EveryRowTranslatesBothWaysWithoutRegardToCase) {
  for (const auto& vocabulary : kVocabularies) {
    SCOPED_TRACE(vocabulary.name);
    const ENUM_TEXT_MAP& map = vocabulary.map();
    EXPECT_EQ(map.Size(), vocabulary.rows);
    EXPECT_EQ(map.DefaultText(), vocabulary.defaultText);
    EXPECT_EQ(map.DefaultCode(), vocabulary.defaultCode);
    for (const auto& [code, text] : map.Rows()) {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(map.Text(code), text);
      EXPECT_EQ(map.CodeOf(text), code) << text;
      EXPECT_EQ(map.CodeOf(platform::ToLowerAscii(text)), code) << text;
      EXPECT_EQ(map.CodeOf(platform::ToUpperAscii(text)), code) << text;
    }
    EXPECT_EQ(map.Text(vocabulary.codeWithoutRow), vocabulary.defaultText);
    EXPECT_EQ(map.CodeOf("no such text"), vocabulary.defaultCode);
    EXPECT_EQ(map.CodeOf(""), vocabulary.defaultCode);
  }
}

TEST(Vocabulary, UnknownAndNearMissTextsGiveTheDefault) {
  const struct {
    const char* text;
    std::int32_t code;
  } cases[] = {
      {"hdmi", sigtype::kHdmi},
      {"HdMi-4k", sigtype::kHdmi4k},
      {"ypbpr", sigtype::kYPbPr},
      {"HDMI ", sigtype::kUnknown},                    // no trimming
      {"\xEF\xBC\xA8\xEF\xBC\xA4\xEF\xBC\xAD\xEF\xBC\xA9", sigtype::kUnknown},  // full-width letters
      {"HDM", sigtype::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(SignalTypeFromText(c.text), c.code) << c.text;
}

TEST(Vocabulary, NamedEntryPointsFollowTheirTables) {
  EXPECT_EQ(SignalTypeToText(0x17), "UNKNOWN");
  EXPECT_EQ(SignalTypeToText(sigtype::kMix), "MIX");
  EXPECT_EQ(SignalTypeToText(sigtype::kDualLink), "Dual-Link");
  EXPECT_EQ(WindowTypeToText(9), "WT_NONE");
  EXPECT_EQ(WindowTypeFromText("wt_preview"), wndtype::kPreview);
  EXPECT_EQ(WindowTypeFromText("WT_BOGUS"), wndtype::kNone);
  EXPECT_EQ(PlanActionNames().Text(5), "None");
  EXPECT_EQ(PlanActionNames().CodeOf("applymode"), planaction::kApplyMode);
  EXPECT_EQ(WeekdayNames().Text(0), "Sun");
  EXPECT_EQ(WeekdayNames().Text(7), "");

  EXPECT_EQ(ResTypeFromName("zemb_signal"), restype::kSignal);
  EXPECT_EQ(ResTypeFromName("ZEMB_SIGNALS"), 0);
  EXPECT_EQ(ResTypeToName(restype::kDvr), "ZEMB_DVR");
  EXPECT_EQ(ResTypeToName(0x7777), "RT_NOTSUPPORTED");
  EXPECT_EQ(ResTypeToName(restype::kNotSupported), "RT_NOTSUPPORTED");

  EXPECT_EQ(CommandIdNames().Text(0x6426), "COMMAND_UNKNOWN");
  EXPECT_EQ(CommandIdNames().Text(0xA001), "COMMAD_GETRES_BYSPATH");
  EXPECT_EQ(CommandIdNames().CodeOf("COMMAND_LED_RECVCARD_PICUTRE_TEST_PROPERY_GET"), 0x6416);
  EXPECT_EQ(CommandIdNames().Text(0x3010), "COMMAND_REPLACED_WINDOW");
  EXPECT_EQ(MessageIdNames().Text(0), "MESSAGE_NONE");
  EXPECT_EQ(MessageIdNames().Text(0x10906), "MESSAGE_WARNCOUNT_OVERFLOW");
  EXPECT_EQ(MessageIdNames().CodeOf("led_msg_recvcard_optionvalue_change"), 0x20004);
  EXPECT_EQ(CameraControlNames().Text(17), "PTZ_FAN_PWRON");
}

TEST(Vocabulary, RootGroupOidsFollowTheTypeNames) {
  for (const auto& [code, oid] : RootGroupOids().Rows()) {
    EXPECT_EQ(oid, ResTypeToName(code) + ".ROOT.ID") << code;
    EXPECT_EQ(GetTypeRootIdName(code), oid);
  }
  // Types without a root group, and codes that are no type.
  EXPECT_EQ(ResTypeToName(restype::kDvr), "ZEMB_DVR");
  EXPECT_EQ(GetTypeRootIdName(restype::kDvr), "RT_NOTSUPPORTED");
  EXPECT_EQ(GetTypeRootIdName(restype::kBhProcNDecollator), "RT_NOTSUPPORTED");
  EXPECT_EQ(GetTypeRootIdName(0x5555), "RT_NOTSUPPORTED");
  EXPECT_EQ(GetTypeRootIdName(restype::kNotSupported), "RT_NOTSUPPORTED.ROOT.ID");
  EXPECT_EQ(RootGroupOids().CodeOf("zemb_client.root.id"), restype::kUser);
  // Every type except those two has a root group.
  for (const auto& [code, name] : ResourceTypeNames().Rows()) {
    if (code == restype::kDvr || code == restype::kBhProcNDecollator) continue;
    EXPECT_EQ(GetTypeRootIdName(code), name + ".ROOT.ID");
  }
}

TEST(Vocabulary, BooleansHaveTwoRowsAndAnEmptyDefault) {
  EXPECT_EQ(BoolNames().Size(), 2u);
  EXPECT_EQ(BoolToText(1), "true");
  EXPECT_EQ(BoolToText(0), "false");
  EXPECT_EQ(BoolToText(2), "");
  EXPECT_EQ(BoolToText(true), "true");
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"false", false},
               {"FALSE", false}, {"1", false}, {"yes", false}, {"", false}, {"true ", false}};
  for (const auto& c : cases) EXPECT_EQ(TextToBool(c.text), c.value) << c.text;
}

TEST(Vocabulary, SignalOutputConversionForTheApLine) {
  InitSignalTypeMap();
  const struct {
    std::int32_t in;
    std::int32_t out;
  } cases[] = {
      {0, 0}, {1, 1}, {5, 2}, {6, 2}, {17, 3}, {3, 7}, {7, 8}, {4, 9}, {16, 16},  // the nine pairs
      {2, 2}, {8, 8}, {0x80, 0x80}, {0xFF, 0xFF}, {-1, -1},                        // no pair: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(MapSignalTypeCode(c.in), c.out) << c.in;
}

TEST(Vocabulary, BuildKeepsTheFirstOfRepeatedRowsAndUsesTheTypeDefaults) {
  const ENUM_TEXT_ROW rows[] = {{1, "One"}, {1, "Uno"}, {2, "ONE"}, {3, "Three"}};
  ENUM_TEXT_MAP map = BuildEnumTextMap(rows);
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(map.Text(1), "One");
  EXPECT_EQ(map.Text(2), "ONE");
  EXPECT_EQ(map.CodeOf("one"), 1);
  EXPECT_EQ(map.CodeOf("uno"), 1);
  EXPECT_EQ(map.Text(4), "RT_NOTSUPPORTED");
  EXPECT_EQ(map.CodeOf("four"), 0);
}

}  // namespace
