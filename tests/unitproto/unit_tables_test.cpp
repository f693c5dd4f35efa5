// The vocabularies the display-unit lines share: lookups by name and by code, their fallbacks, and the LCD
// parameter groups.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "unitproto/channel_param_keys.h"
#include "unitproto/display_unit_tables.h"
#include "unitproto/lcd_param_groups.h"
#include "unitproto/unit_command_codes.h"

namespace {

// Names compare without regard to case, and an unknown or empty name gives no code. The optional
// is needed because 0 is a real code, that of ZUK.Desktop.DRGB. The other direction has no
// failure: the codes tried from 16 up to 0xFFFFFFFF all give the DRGB.back name, so code 16 turned
// into a name and back becomes 256.
TEST(UnitTables, DesktopsByNameAndByCode) {
  EXPECT_EQ(DesktopPatternNames().size(), 17u);
  struct NameCase {
    const char* name;
    std::optional<std::uint32_t> code;
  };
  for (const NameCase& c : {NameCase{"ZUK.Desktop.DRGB.back", 256}, NameCase{"zuk.desktop.drgb.BACK", 256},
                            NameCase{"ZUK.Desktop.YELLOW", 13}, NameCase{"ZUK.Desktop.DRGB", 0},
                            NameCase{"ZUK.Desktop.PURPLE", {}}, NameCase{"", {}}}) {
    EXPECT_EQ(DesktopCodeByName(c.name), c.code) << c.name;
  }
  struct CodeCase {
    std::uint32_t code;
    const char* name;
  };
  for (const CodeCase& c : {CodeCase{16, "ZUK.Desktop.DRGB.back"}, CodeCase{256, "ZUK.Desktop.DRGB.back"},
                            CodeCase{300, "ZUK.Desktop.DRGB.back"}, CodeCase{0xFFFFFFFF, "ZUK.Desktop.DRGB.back"},
                            CodeCase{15, "ZUK.Desktop.8CLASS-GRAYSCALE(CROSSWISE)"}, CodeCase{0, "ZUK.Desktop.DRGB"}}) {
    EXPECT_EQ(DesktopNameByCode(c.code), c.name) << c.code;
  }
}

// These codes are separate from the desktop codes: ZUK.Desktop.YELLOW is 5 here and 13 there, and
// ZUK.Desktop.DRGB has no LCD code. Unlike the desktop lookup, an unknown code gives nothing
// instead of a fallback name.
TEST(UnitTables, LcdPatternsAndColourTemperatures) {
  EXPECT_EQ(LcdPatternCodeByName("ZUK.Desktop.YELLOW"), 5);
  EXPECT_EQ(LcdPatternCodeByName("zuk.desktop.checker"), 9);
  EXPECT_EQ(LcdPatternCodeByName("ZUK.Desktop.DRGB"), std::nullopt);
  EXPECT_EQ(LcdPatternNameByCode(6), "ZUK.Desktop.CYAN");
  EXPECT_EQ(LcdPatternNameByCode(10), std::nullopt);

  // Both prefixes lead to the same code, so the code alone does not tell which name it came from;
  // the way back needs the variant. Unlike the pattern names, these words must match in case.
  EXPECT_EQ(ColorTempCodeByName("LCDSIGNAL_COLORTEMP_MODE_9300"), 2);
  EXPECT_EQ(ColorTempCodeByName("LCDPANEL_COLORTEMP_MODE_9300"), 2);
  EXPECT_EQ(ColorTempCodeByName("lcdsignal_colortemp_mode_9300"), std::nullopt);
  EXPECT_EQ(ColorTempNameByCode(3, COLOR_TEMP_VARIANT::kSignal), "LCDSIGNAL_COLORTEMP_MODE_CUSTOM");
  EXPECT_EQ(ColorTempNameByCode(0, COLOR_TEMP_VARIANT::kPanel), "LCDPANEL_COLORTEMP_MODE_6500");
  EXPECT_EQ(ColorTempNameByCode(4, COLOR_TEMP_VARIANT::kPanel), std::nullopt);
}

TEST(UnitTables, ModelNamesKeepTheirFullWidthPlus) {
  ASSERT_EQ(CubeModelNames().size(), 15u);
  std::set<std::string_view> wide;
  for (std::string_view model : CubeModelNames()) {
    // These three bytes are the UTF-8 form of U+FF0B, the full-width plus. An ASCII plus, as in
    // the last model name, does not match, so replacing one by the other would break lookups by
    // exact model name.
    if (model.find("\xEF\xBC\x8B") != std::string_view::npos) wide.insert(model);
  }
  // The escapes equal the bytes searched for above only if the compiler encodes ordinary string
  // literals as UTF-8.
  EXPECT_EQ(wide, (std::set<std::string_view>{"ZUK-R2\uFF0B(6600Q85)", "ZUK-R2\uFF0B(Q84)"}));
  EXPECT_EQ(CubeModelNames().front(), "ZUK-R2");
  EXPECT_EQ(CubeModelNames().back(), "ZUK_R2QZ+II(Q84)");
}

TEST(UnitTables, AntiAgingIntervalIsSharedByAllUnits) {
  EXPECT_EQ(LcdAntiAgingIntervalText(), "1");
  // Writing from a second thread shows that the text is neither per unit nor thread-local. The
  // join makes sure the write is over before the main thread reads.
  std::thread setter([] { SetLcdAntiAgingIntervalText("4"); });
  setter.join();
  EXPECT_EQ(LcdAntiAgingIntervalText(), "4");
  // The value outlives the test. Without this reset, a repeated run in the same process would find
  // "4" where the first check expects "1".
  SetLcdAntiAgingIntervalText("1");
}

// A lookup returns the whole group that contains the name, with the group's own name as its first
// entry; the sizes count that entry too. The full name has to match, in case as well: LCD_GAMMA is
// only the beginning of member names and finds nothing.
TEST(UnitTables, LcdParameterGroups) {
  ASSERT_EQ(LcdParamGroups().size(), 5u);
  struct Case {
    const char* name;
    const char* group;  // nullptr: none
    std::size_t size;
  };
  for (const Case& c : {Case{"LCD_GAMMA_POINT255_B", "LCD_GAMMA_SELECT", 30}, Case{"LCD_GAMMA_POINT127_G", "LCD_GAMMA_SELECT", 30},
                        Case{"LCDPANEL_COLORTEMP", "LCDPANEL_COLORTEMP", 8},
                        Case{"LCDSIGNAL_COLORTEMP_B", "LCDSIGNAL_COLORTEMP", 8},
                        Case{"LCD_BLACKSCREEN_OFFSET", "LCD_WHITEBALANCE", 13},
                        Case{"LCD_BLACKSCREEN_OFFSET_G", "LCD_WHITEBALANCE", 13},
                        Case{"LCD_ANTIAGING_INTERVAL", "LCD_ANTIAGING", 7}, Case{"lcd_whitebalance_gain_r", nullptr, 0},
                        Case{"LCD_GAMMA", nullptr, 0}, Case{"CubePower", nullptr, 0}}) {
    const auto group = FindLcdParamGroup(c.name);
    ASSERT_EQ(group.has_value(), c.group != nullptr) << c.name;
    // Cases without a group end here, since reading the empty optional below would be undefined.
    if (!group) continue;
    EXPECT_EQ(group->front(), c.group) << c.name;
    EXPECT_EQ(group->size(), c.size) << c.name;
  }
}

// A word has a code only within its vocabulary: ZUK3.COLORSPACE.RGB is 1 for HDMI but 0 for YCrCb.
// Passing the wrong vocabulary can therefore yield a valid-looking wrong code instead of nothing.
TEST(UnitTables, ChannelValueWordsAndTheirFallbacks) {
  ASSERT_EQ(ChannelParamKeys().size(), 56u);
  EXPECT_EQ(ChannelParamKeys()[41], channel_key::kZ3Mode3D);
  // The set drops duplicates, so a size of 56 proves that no key is listed twice.
  EXPECT_EQ(std::set<std::string_view>(ChannelParamKeys().begin(), ChannelParamKeys().end()).size(), 56u);
  EXPECT_EQ(ChannelControlKinds().size(), 14u);

  using V = CHANNEL_VOCABULARY;
  EXPECT_EQ(ChannelValueCode(V::kDecoloration, "Manual-2"), 0x81);
  EXPECT_EQ(ChannelValueCode(V::kGain, "ManualGain"), 1);
  EXPECT_EQ(ChannelValueCode(V::kHdmiColorSpace, "ZUK3.COLORSPACE.RGB"), 1);
  EXPECT_EQ(ChannelValueCode(V::kYcrcbColorSpace, "ZUK3.COLORSPACE.RGB"), 0);
  EXPECT_EQ(ChannelValueCode(V::kYcrcbColorSpace, "ZUK3.COLORSPACE.YCRCB"), std::nullopt);
  EXPECT_EQ(ChannelValueCode(V::kFormat, "SECAM-L"), std::nullopt);
  EXPECT_EQ(ChannelValueWord(V::kFormat, 2), "PAL");
  EXPECT_EQ(ChannelValueWord(V::kImageEnhance, 3), "Sharpen");
  EXPECT_EQ(ChannelValueWord(V::kFormat, 7), std::nullopt);
  EXPECT_EQ(UnknownTypeText(7), "UNKNOWN TYPE: 7");

  EXPECT_EQ(EncodeMode3D("3DMODE_TOPANDBOTTOM"), 4);
  EXPECT_EQ(EncodeMode3D("3DMODE_SIDEBYSIDEHALF"), 5);
  // The three encoders below never report an unknown word but fall back to a fixed code. The
  // lower-case word matches nothing and becomes 5, the same code as 3DMODE_SIDEBYSIDEHALF; the
  // odd/even switch falls back to 1 and the HDMI level to 0.
  EXPECT_EQ(EncodeMode3D("3dmode_2d"), 5);
  EXPECT_EQ(DecodeMode3D(1), "3DMODE_FRAMESEQUENTIAL");
  EXPECT_EQ(DecodeMode3D(9), "3DMODE_SIDEBYSIDEHALF");
  EXPECT_EQ(EncodeOddEvenSwitch("ZUK3.4K3D.Odd"), 0);
  EXPECT_EQ(EncodeOddEvenSwitch("anything"), 1);
  EXPECT_EQ(EncodeHdmiElecLevel("HDMI_ELECLLEVEL_OPEN"), 1);
  EXPECT_EQ(EncodeHdmiElecLevel("open"), 0);
}

// The key in the table begins with YSCTRL, and callers must spell it that way; the lookup compares
// whole names with case and has no fallback.
TEST(UnitTables, UnitCommandCodesByExactName) {
  EXPECT_EQ(FindUnitCommandCode("YSCTRL_AGINGMODEOFF"), 0x52);
  EXPECT_EQ(FindUnitCommandCode("SYSCTRL_AGINGMODEOFF"), std::nullopt);
  EXPECT_EQ(FindUnitCommandCode("virtualkey_exit"), std::nullopt);
  EXPECT_EQ(UnitCommandRows().size(), 102u);
}

}  // namespace
