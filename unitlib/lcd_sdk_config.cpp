/*
 * Reads the library configuration file, applies updates to it and turns its text into settings. An
 * update is parsed before the file is opened, its values are laid over the items read from the
 * file, and the new file is saved before the settings in memory change. That order keeps file and
 * memory in step when a step fails. Loading runs from the file to raw text and from there to a
 * settings map.
 */
#include "unitlib/lcd_sdk_config.h"

#include <map>
#include <utility>
#include <vector>

#include "core/list_xml.h"
#include "core/xml_archive.h"
#include "platform/debug_output.h"
#include "unitproto/cube_results.h"
#include "unitlib/property_tree.h"

namespace {

// Parses text from outside; false (archive without a node) when it is not well-formed.
bool ParseWholeText(std::string_view text, XML_ARCHIVE& archive) {
  // The length is passed along because a string_view need not end in a zero byte.
  if (!archive.document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto)) {
    return false;
  }
  archive.node = archive.document->document_element();
  return static_cast<bool>(archive.node);
}

}  // namespace

RESULT_PAIR GetLcdSdkConfig(const std::filesystem::path& folder, std::string& text) {
  XML_ARCHIVE file;
  if (!XmlLoadFile(folder / kLcdSdkConfigFile, file) || !file.node) return CubeResult(cube_code::kConfigFileFailed);
  XmlArchiveToText(file, text);
  return kCubeOk;
}

RESULT_PAIR SetLcdSdkConfig(const std::filesystem::path& folder, std::string_view update, CLibrarySettings& settings) {
  XML_ARCHIVE request;
  if (!ParseWholeText(update, request)) {
    platform::DebugOutput("library settings not changed: the update is not well-formed XML\n");
    return CubeResult(cube_code::kConfigFileFailed);
  }
  std::vector<OID_VALUE> pairs;
  XmlReadOidValueList(request, MakeXmlField("record", pairs));

  const std::filesystem::path path = folder / kLcdSdkConfigFile;
  XML_ARCHIVE file;
  if (!XmlLoadFile(path, file) || !file.node) return CubeResult(cube_code::kConfigFileFailed);

  std::map<std::string, std::string> values;
  // Assigning by key lets the later pair win: "1" and then "3" for one oid leaves "3".
  for (auto& [oid, value] : pairs) values[oid] = value;
  // An update without pairs ends here with the file untouched. One whose oids are all unknown goes
  // on and still rewrites the file.
  if (values.empty()) return kCubeOk;

  LCD_SDK_CONFIG config;
  ReadPropertyLists(file, config);
  LIBRARY_SETTINGS_MAP changed;
  for (PROPERTY_ITEM& item : config.param) {
    const auto found = values.find(item.oid);
    if (found == values.end()) continue;
    item.value = found->second;
    // Only oids found in the file are collected, so an unknown one does not reach the settings in
    // memory either.
    changed[item.oid] = found->second;
  }

  XML_ARCHIVE rewritten("VResource");
  WritePropertyLists(rewritten, config);
  if (!XmlSaveFile(rewritten, path)) {
    platform::DebugOutput("library settings not changed: " + path.string() + " cannot be written\n");
    return CubeResult(cube_code::kConfigFileFailed);
  }
  settings.Merge(changed);
  return kCubeOk;
}

LIBRARY_SETTINGS_MAP SettingsFromConfigText(std::string_view text) {
  XML_ARCHIVE archive;
  XmlParseText(text, archive);
  LCD_SDK_CONFIG config;
  if (archive.node) ReadPropertyLists(archive, config);
  // A text that gives no node leaves this map empty; the defaults are not put in here.
  LIBRARY_SETTINGS_MAP settings;
  for (const PROPERTY_ITEM& item : config.param) settings[item.oid] = item.value;
  return settings;
}

void LoadLibrarySettings(const std::filesystem::path& folder, CLibrarySettings& settings) {
  std::string text;
  if (GetLcdSdkConfig(folder, text).Failed()) {
    settings.Replace(DefaultLibrarySettings());
    return;
  }
  // Replace drops the earlier settings. A readable file without single settings therefore leaves
  // none, since the defaults stand in only for a failed read.
  settings.Replace(SettingsFromConfigText(text));
}
