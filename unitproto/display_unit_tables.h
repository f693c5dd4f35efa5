#pragma once
// Vocabularies that the display-unit lines share: the desktops and test patterns of the third-generation and
// LCD units, the colour-temperature modes of the LCD units, the cube models of the second-generation units
// by board code, and the anti-aging interval last sent to an LCD unit. Where a position is a code on the wire
// the lookups give that code. Text tables are constant and may be read from any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The 17 desktops of the third-generation unit; the position is the desktop code, except the last, 256.
std::span<const std::string_view> DesktopPatternNames();
inline constexpr std::uint32_t kDesktopBackCode = 256;
// Code of a desktop name compared without regard to case; nullopt for a name outside the table.
std::optional<std::uint32_t> DesktopCodeByName(std::string_view name);
// The name of a reported code: 256 and every code above 15 give the last entry.
std::string_view DesktopNameByCode(std::uint32_t code);

// The 10 test patterns of the LCD unit; the position is the pattern code.
std::span<const std::string_view> LcdPatternNames();
std::optional<std::uint8_t> LcdPatternCodeByName(std::string_view name);  // without regard to case
std::optional<std::string_view> LcdPatternNameByCode(std::uint8_t code);   // none from 10 up

// Colour-temperature modes (code 0..3) of an LCD unit's panel and of its signal.
enum class COLOR_TEMP_VARIANT : std::uint8_t { kPanel, kSignal };
std::span<const std::string_view> ColorTempModeNames(COLOR_TEMP_VARIANT variant);
// Exact comparison; each code is tried with its panel name, then its signal name.
std::optional<std::uint8_t> ColorTempCodeByName(std::string_view name);
std::optional<std::string_view> ColorTempNameByCode(std::uint8_t code, COLOR_TEMP_VARIANT variant);  // none from 4

// The 15 cube models of the second-generation units, in their defined order.
std::span<const std::string_view> CubeModelNames();
// The model of a board code (exact, whole text); empty for a code outside the table.
std::string_view CubeModelForBoardCode(std::string_view boardCode);

// The anti-aging interval last sent to any LCD unit, "1" until the first; shared by all LCD units.
std::string LcdAntiAgingIntervalText();
void SetLcdAntiAgingIntervalText(std::string text);
