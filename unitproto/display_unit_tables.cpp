/*
 * Translates pattern, colour mode and board names to codes or models through constant tables. In
 * the pattern and mode tables the position of a name is its code, so their order is data and not
 * layout. Searches are linear, and the name views handed out point into static storage. The only
 * state that changes is the anti-aging interval text, which its getter and setter reach under one
 * mutex.
 */
#include "unitproto/display_unit_tables.h"

#include <mutex>

#include "platform/text.h"

namespace {

// Codes count from 0, so BLACK is 6. The last entry is the exception with a code of its own, so a
// new pattern belongs just before it; anywhere earlier would shift existing codes.
constexpr std::string_view kDesktopPatterns[] = {
    "ZUK.Desktop.DRGB",
    "ZUK.Desktop.ARGB",
    "ZUK.Desktop.CIRCLE",
    "ZUK.Desktop.CHECKER",
    "ZUK.Desktop.256GRAYSCALE",
    "ZUK.Desktop.BARS",
    "ZUK.Desktop.BLACK",
    "ZUK.Desktop.WHITE",
    "ZUK.Desktop.RED",
    "ZUK.Desktop.GREEN",
    "ZUK.Desktop.BLUE",
    "ZUK.Desktop.CYAN",
    "ZUK.Desktop.MAGENTA",
    "ZUK.Desktop.YELLOW",
    "ZUK.Desktop.8CLASS-GRAYSCALE(VERTICAL)",
    "ZUK.Desktop.8CLASS-GRAYSCALE(CROSSWISE)",
    "ZUK.Desktop.DRGB.back",
};
// 16 with the present 17 entries; it follows the table's size, so the back pattern must remain
// last.
constexpr std::size_t kDesktopBackPosition = std::size(kDesktopPatterns) - 1;

// Yellow comes before cyan here, unlike the desktop table.
constexpr std::string_view kLcdPatterns[] = {
    "ZUK.Desktop.BLACK", "ZUK.Desktop.WHITE",  "ZUK.Desktop.RED",     "ZUK.Desktop.GREEN", "ZUK.Desktop.BLUE",
    "ZUK.Desktop.YELLOW", "ZUK.Desktop.CYAN", "ZUK.Desktop.MAGENTA", "ZUK.Desktop.BARS",  "ZUK.Desktop.CHECKER",
};

// Must match kSignalModes in length and order, because ColorTempCodeByName walks both with one
// index.
constexpr std::string_view kPanelModes[] = {"LCDPANEL_COLORTEMP_MODE_6500", "LCDPANEL_COLORTEMP_MODE_7200",
                                            "LCDPANEL_COLORTEMP_MODE_9300", "LCDPANEL_COLORTEMP_MODE_CUSTOM"};
constexpr std::string_view kSignalModes[] = {"LCDSIGNAL_COLORTEMP_MODE_6500", "LCDSIGNAL_COLORTEMP_MODE_7200",
                                             "LCDSIGNAL_COLORTEMP_MODE_9300", "LCDSIGNAL_COLORTEMP_MODE_CUSTOM"};

// Two models carry a full-width plus sign (U+FF0B).
constexpr std::string_view kModelR2 = "ZUK-R2";
constexpr std::string_view kModelR2Plus = "ZUK-R2+";
constexpr std::string_view kModelMqz = "ZUK-MQZ";
constexpr std::string_view kModelM2qz = "ZUK-M2QZ";
constexpr std::string_view kModelR2qzPlus = "ZUK-R2QZ+";
// Spelled with an underscore after ZUK, as is its Q84 form; the other ZUK names use a hyphen. The
// text is handed out as it stands.
constexpr std::string_view kModelR2qzPlusII = "ZUK_R2QZ+II";
constexpr std::string_view kModelM2qz6600 = "ZUK-M2QZ(6600Q85)";
constexpr std::string_view kModelR2qzPlus6600 = "ZUK-R2QZ+(6600Q85)";
constexpr std::string_view kModelR2WidePlus6600 = "ZUK-R2\uFF0B(6600Q85)";
constexpr std::string_view kModelJb8907 = "T-JB8907";
constexpr std::string_view kModelJb8902 = "T-JB8902";
constexpr std::string_view kModelJb8905 = "T-JB8905(ZUK2)";
constexpr std::string_view kModelR2WidePlusQ84 = "ZUK-R2\uFF0B(Q84)";
constexpr std::string_view kModelM2qzQ84 = "ZUK-M2QZ(Q84)";
constexpr std::string_view kModelR2qzPlusIIQ84 = "ZUK_R2QZ+II(Q84)";

// Lists each model once: 15 names for 16 board codes, because two boards share T-JB8905(ZUK2).
constexpr std::string_view kCubeModels[] = {
    kModelR2,           kModelR2Plus,         kModelMqz,    kModelM2qz,    kModelR2qzPlus,
    kModelR2qzPlusII,   kModelM2qz6600,       kModelR2qzPlus6600, kModelR2WidePlus6600, kModelJb8907,
    kModelJb8902,       kModelJb8905,         kModelR2WidePlusQ84, kModelM2qzQ84, kModelR2qzPlusIIQ84,
};

struct BOARD_MODEL_ROW {
  std::string_view boardCode;
  std::string_view model;
};
// Board codes map one way only. Using the constants above keeps the model spelling identical to
// the list of models.
constexpr BOARD_MODEL_ROW kBoardModels[] = {
    {"K946TMM", kModelR2Plus},
    {"K946TMMQR", kModelR2WidePlus6600},
    {"TOLM-86RA", kModelMqz},
    {"DAW668", kModelR2},
    {"GH40TOLM", kModelM2qz},
    {"GH40TOLMQR", kModelM2qz6600},
    {"GH40TOLMS60", kModelR2qzPlus},
    {"GH40TOLMS60QR", kModelR2qzPlus6600},
    {"GH4080NW", kModelR2qzPlusII},
    {"GH4060MB", kModelJb8907},
    {"GH4060MB10", kModelJb8902},
    {"GH4060MB01", kModelJb8905},
    {"GH4060MB11", kModelJb8905},
    {"GH4022NW", kModelR2WidePlusQ84},
    {"GH4242NW", kModelM2qzQ84},
    {"GH4042NW", kModelR2qzPlusIIQ84},
};

// Taking the array by reference lets N be deduced, so the loop bound follows the table. The first
// match wins.
template <std::size_t N>
std::optional<std::size_t> FindNoCase(const std::string_view (&table)[N], std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (platform::EqualsNoCase(table[i], name)) return i;
  }
  return std::nullopt;
}

// A function-local static is constructed on first use, and thread-safely, so callers in other
// static initialisers find it ready.
std::mutex& IntervalLock() {
  static std::mutex lock;
  return lock;
}
// Hands out a reference to the shared text, so the caller must hold IntervalLock for as long as it
// uses it. The text is "1" until it is first set.
std::string& IntervalText() {
  static std::string text = "1";
  return text;
}

}  // namespace

std::span<const std::string_view> DesktopPatternNames() { return kDesktopPatterns; }

std::optional<std::uint32_t> DesktopCodeByName(std::string_view name) {
  const auto position = FindNoCase(kDesktopPatterns, name);
  if (!position) return std::nullopt;
  // The position is the code except for the last entry: "zuk.desktop.black" gives 6, while the
  // back pattern gives kDesktopBackCode instead of 16.
  return *position == kDesktopBackPosition ? kDesktopBackCode : static_cast<std::uint32_t>(*position);
}

std::string_view DesktopNameByCode(std::uint32_t code) {
  // There is no answer for an unknown code: 6 gives BLACK, and 16 or anything above gives the back
  // pattern.
  return kDesktopPatterns[code < kDesktopBackPosition ? code : kDesktopBackPosition];
}

std::span<const std::string_view> LcdPatternNames() { return kLcdPatterns; }

// These codes are not those of the desktop table: YELLOW is 5 here but 13 there.
std::optional<std::uint8_t> LcdPatternCodeByName(std::string_view name) {
  const auto position = FindNoCase(kLcdPatterns, name);
  if (!position) return std::nullopt;
  return static_cast<std::uint8_t>(*position);
}

std::optional<std::string_view> LcdPatternNameByCode(std::uint8_t code) {
  // The ten patterns accept codes 0 to 9; the check must precede the indexing.
  if (code >= std::size(kLcdPatterns)) return std::nullopt;
  return kLcdPatterns[code];
}

std::span<const std::string_view> ColorTempModeNames(COLOR_TEMP_VARIANT variant) {
  if (variant == COLOR_TEMP_VARIANT::kPanel) return kPanelModes;
  // Every variant other than kPanel gets the signal names.
  return kSignalModes;
}

std::optional<std::uint8_t> ColorTempCodeByName(std::string_view name) {
  for (std::size_t code = 0; code < std::size(kPanelModes); ++code) {
    // Case matters here, unlike in the pattern lookups. Either spelling gives the same code: the
    // panel and the signal name ending in 9300 both give 2.
    if (kPanelModes[code] == name || kSignalModes[code] == name) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

std::optional<std::string_view> ColorTempNameByCode(std::uint8_t code, COLOR_TEMP_VARIANT variant) {
  const auto names = ColorTempModeNames(variant);
  if (code >= names.size()) return std::nullopt;
  return names[code];
}

std::span<const std::string_view> CubeModelNames() { return kCubeModels; }

std::string_view CubeModelForBoardCode(std::string_view boardCode) {
  for (const BOARD_MODEL_ROW& row : kBoardModels) {
    // The whole code must match. A prefix test would confuse GH4060MB with GH4060MB10, which is a
    // different model.
    if (row.boardCode == boardCode) return row.model;
  }
  // An empty view means that the board code is not in the table.
  return {};
}

std::string LcdAntiAgingIntervalText() {
  std::lock_guard lock(IntervalLock());
  // The returned copy is made before the guard is released, so a concurrent setter cannot change
  // it halfway.
  return IntervalText();
}

void SetLcdAntiAgingIntervalText(std::string text) {
  std::lock_guard lock(IntervalLock());
  // The caller's text was already taken by value, so only a move happens under the lock.
  IntervalText() = std::move(text);
}
