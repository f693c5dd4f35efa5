/*
 * Checks the tables that map parameter, command and model names to their codes and rows, and the
 * projector host that searches the model table. Builders fill the tables, and the tests compare
 * sample rows, row counts and whole tables. Names match by exact spelling and case, so even an odd
 * spelling is part of the interface and can't be tidied without breaking lookups.
 */
#include <gtest/gtest.h>

#include <optional>

#include "unitlib/batch_kinds.h"
#include "unitlib/library_projector_host.h"
#include "unitlib/name_tables.h"

namespace {

TEST(NameTables, LooksNamesUpExactly) {
  CUBE_PARAM_TABLE params;
  CUBE_COMMAND_TABLE commands;
  CUBE_MODEL_TABLE models;
  BuildParamTable(params);
  BuildCommandTable(commands);
  BuildModelTable(models);

  // An empty code means the name must be absent. The optional keeps that apart from code 0, which
  // CubePower really has.
  struct ParamCase {
    const char* name;
    std::optional<std::int32_t> code;
  };
  for (const ParamCase& c : {ParamCase{"CubePower", 0},  // code 0 is a real parameter
                             ParamCase{"OSDMENU", 17}, ParamCase{"SubtitlePostion", 1052},
                             ParamCase{"AbnormaljointVSizeL8", 1037}, ParamCase{"SubtitlePosition", {}},
                             ParamCase{"cubepower", {}}}) {
    const auto found = params.find(c.name);
    EXPECT_EQ(found != params.end() ? std::optional(found->second) : std::nullopt, c.code) << c.name;
  }
  // The samples above can't notice an added or lost row; the count does.
  EXPECT_EQ(params.size(), 27u);

  struct CommandCase {
    const char* name;
    std::optional<std::uint16_t> code;
  };
  // The key is spelled without its leading S, and the spelling with it must not be found.
  for (const CommandCase& c : {CommandCase{"YSCTRL_AGINGMODEOFF", 0x52}, CommandCase{"SYSCTRL_AGINGMODEOFF", {}},
                               CommandCase{"SYSCTRL_AGINGMODEON", 0x152}, CommandCase{"VIDEOCTRL_CONTRAST_ADD", 0x121},
                               CommandCase{"VIDEOCTRL_CONTRAST_SUB", 0x21}, CommandCase{"SYSSETTING_FANTURNOFF", 0x246},
                               CommandCase{"VIRTUALKEY_EXIT", 0x7F1}, CommandCase{"SPECIALJOINT_SWITCHOFF", 0xF3},
                               CommandCase{"RGBCTRL_CLRAUTOADJ", 0x13D}, CommandCase{"SYSSETTING_SYSCLOCKOFF", 0xFE}}) {
    const auto found = commands.find(c.name);
    EXPECT_EQ(found != commands.end() ? std::optional(found->second) : std::nullopt, c.code) << c.name;
  }
  EXPECT_EQ(commands.size(), 102u);
  // Each "_ADD" command is its "_SUB" twin with argument 1.
  for (const auto& [name, code] : commands) {
    if (!name.ends_with("_ADD")) continue;
    const auto twin = commands.find(name.substr(0, name.size() - 4) + "_SUB");
    ASSERT_NE(twin, commands.end()) << name;
    // The argument sits in the high byte: VIDEOCTRL_CONTRAST_SUB is 0x21, so its twin is 0x21 +
    // 0x100 = 0x121.
    EXPECT_EQ(code, twin->second + 0x100) << name;
  }

  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models.at("T-707").type, "LCD");
  EXPECT_EQ(models.at("T-702").model, "T-702");
  EXPECT_EQ(models.count("t-707"), 0u);
}

TEST(NameTables, RebuildingGivesTheSameRows) {
  CUBE_PARAM_TABLE params;
  BuildParamTable(params);
  // A builder that only inserted missing keys would leave this 99 in place, and the comparison
  // with a fresh table would fail.
  params["CubePower"] = 99;
  BuildParamTable(params);
  CUBE_PARAM_TABLE fresh;
  BuildParamTable(fresh);
  EXPECT_EQ(params, fresh) << "rows are assigned, not appended";
}

TEST(NameTables, BatchKindsNameTheirResultItems) {
  EXPECT_EQ(BatchKindName(0), "SwitchInner");
  EXPECT_EQ(BatchKindName(static_cast<std::int32_t>(CUBE_BATCH_KIND::kWinImageStop)), "WinImageStop");
  EXPECT_EQ(BatchKindName(8), "QuarySignalState");
  // Kinds run from 0 to 8; a number on either side gives an empty name instead of an error.
  EXPECT_EQ(BatchKindName(9), "");
  EXPECT_EQ(BatchKindName(-1), "");
}

}  // namespace

namespace {

TEST(LibraryProjectorHost, LooksModelsUpForTheProtocolObjects) {
  CUBE_MODEL_TABLE models;
  BuildModelTable(models);
  // Taken from the built table, so the later check holds whatever code the built-in row carries.
  const std::int32_t builtIn = models.at(kModelT707).protocolValue;
  auto row = [](const char* type, std::int32_t value) {
    CUBE_MODEL_INFO info;
    info.type = type;
    info.protocolValue = value;
    return info;
  };
  // Two rows share code 0x21 and the larger name goes in first, so the expected QEB-46 can't come
  // from insertion order.
  models["QEB-55"] = row("LCD", 0x21);
  models["QEB-46"] = row("LCD", 0x21);
  models["XUB-1"] = row("XUB", 0x22);
  CLibrarySettings settings;
  const CLibraryProjectorHost host(settings, models, nullptr, [] { return std::filesystem::path("/config"); });
  // The smallest name of the LCD rows with the code; a row of another type is not an LCD model.
  EXPECT_EQ(host.FindLcdModelByCode(0x21), "QEB-46");
  EXPECT_EQ(host.FindLcdModelByCode(0x22), std::nullopt);
  EXPECT_EQ(host.FindModelProtocolValue("XUB-1"), 0x22);
  EXPECT_EQ(host.FindModelProtocolValue(kModelT707), builtIn);
  EXPECT_EQ(host.FindModelProtocolValue("qeb-55"), std::nullopt);
  EXPECT_NE(host.QebChannelWriters(), nullptr);
  // The folder is whatever the callback handed to the constructor returns.
  EXPECT_EQ(host.ChannelTemplateFolder(), std::filesystem::path("/config"));
}

}  // namespace
