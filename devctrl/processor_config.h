#pragma once
// The processor plug-in list, "processor.xml" in the work folder:
//   <anyroot version="..."><processorConfig><item>\plugins\a.so</item>...</processorConfig></anyroot>
// Only "item" children count. Each item is a path below the work folder, written with or without a leading
// separator, "\" or "/".
#include <filesystem>
#include <string>
#include <vector>

struct XML_ARCHIVE;

inline constexpr const char* kProcessorConfigFile = "processor.xml";

// The texts of the "item" children of the first child element named element, in document order; an item
// without text gives an empty text. Nothing when the element is missing.
void XmlReadNamedStringList(const XML_ARCHIVE& archive, const char* element, std::vector<std::string>& list);

// The plug-in file an item names: the item's text (backslashes read as "/", leading separators dropped)
// below the work folder. Empty when the text is empty or the path leads out of the folder, through ".." or a
// symbolic link.
std::filesystem::path ResolvePluginPath(const std::filesystem::path& workFolder, const std::string& item);

// The plug-in files listed in workFolder/processor.xml, in order. A missing, unreadable or malformed file
// gives none; an item that ResolvePluginPath refuses is left out and logged.
std::vector<std::filesystem::path> ReadProcessorConfig(const std::filesystem::path& workFolder);
