#pragma once
// The library configuration file "LCDSDKConfig.xml" in the configuration folder: three property lists whose
// single settings (oid, value) are the library settings. The host reads it and changes setting values
// through the plug-in data key "misc".
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result_pair.h"
#include "unitlib/library_settings.h"

inline constexpr const char* kLcdSdkConfigFile = "LCDSDKConfig.xml";

// The file's root element printed raw into text; {0x1039, 0x30001} (text untouched) when the file is missing
// or not well-formed.
RESULT_PAIR GetLcdSdkConfig(const std::filesystem::path& folder, std::string& text);

// Applies an update text (a root of any name with "record" holding "item"s with "oid" and "value") to the
// single settings of the file and to settings together: the file is rewritten whole through a temporary
// file, and settings change only once the new file is in place. An oid repeated in the update takes its
// last value; oids that name no single setting are ignored. {0, 0x30001} also when the update names nothing.
// {0x1039, 0x30001}, and nothing changes, when the update is not well-formed XML, when the file cannot be
// read, or when the new file cannot be written. The rewrite keeps only the three lists and their known
// fields: anything else in the old file is dropped, and the root becomes "VResource".
RESULT_PAIR SetLcdSdkConfig(const std::filesystem::path& folder, std::string_view update, CLibrarySettings& settings);

// The settings of a configuration text: each single setting's oid and value, a later one winning; groups and
// radio groups add nothing.
LIBRARY_SETTINGS_MAP SettingsFromConfigText(std::string_view text);

// Reads the configuration file into settings, or the defaults when it cannot be read.
void LoadLibrarySettings(const std::filesystem::path& folder, CLibrarySettings& settings);
