/*
 * Reads the plug-in list from the work folder and turns its items into paths that stay below that
 * folder. ReadProcessorConfig loads the file, XmlReadNamedStringList takes out the texts and
 * ResolvePluginPath accepts or refuses each one. A refused item does not stop the rest.
 */
#include "devctrl/processor_config.h"

#include <algorithm>

#include "core/xml_archive.h"
#include "platform/debug_output.h"

namespace {

// Compares whole path elements, so "/work2/a.so" is not inside "/work", as a text prefix test
// would claim. The folder itself does not count as inside.
bool StaysInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
  const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderEnd == folder.end() && pathAt != path.end();
}

// The folder's canonical form without the empty last element that a trailing "/" leaves.
std::filesystem::path CanonicalFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
  if (error) canonical = folder.lexically_normal();
  if (!canonical.has_filename()) canonical = canonical.parent_path();
  return canonical;
}

}  // namespace

void XmlReadNamedStringList(const XML_ARCHIVE& archive, const char* element, std::vector<std::string>& list) {
  // A missing element gives a null node, which has no children, so the loop adds nothing. Texts
  // are appended to what list already holds.
  const pugi::xml_node holder = archive.node.child(element);
  for (const pugi::xml_node item : holder.children("item")) list.emplace_back(item.text().get());
}

std::filesystem::path ResolvePluginPath(const std::filesystem::path& workFolder, const std::string& item) {
  std::string relative = item;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // A leading "/" would make the item absolute, and joining would then discard the folder. An item
  // of separators alone becomes empty.
  relative.erase(0, relative.find_first_not_of('/'));
  if (relative.empty()) return {};
  // With links in the work folder's own path resolved first, the check of the resolved file
  // compares like with like.
  const std::filesystem::path folder = CanonicalFolder(workFolder);
  // The lexical check refuses "..", the canonical one a symbolic link that leads elsewhere.
  const std::filesystem::path joined = (folder / relative).lexically_normal();
  if (!StaysInside(folder, joined)) return {};
  std::error_code error;
  // Accepts a file that does not exist, so a missing plug-in passes here and shows up only when it
  // is loaded.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(joined, error);
  if (error || !StaysInside(folder, resolved)) return {};
  return joined;
}

std::vector<std::filesystem::path> ReadProcessorConfig(const std::filesystem::path& workFolder) {
  std::vector<std::filesystem::path> paths;
  XML_ARCHIVE archive;
  if (!LoadXmlFileWithVersion(workFolder / kProcessorConfigFile, archive)) return paths;
  std::vector<std::string> items;
  XmlReadNamedStringList(archive, "processorConfig", items);
  for (const std::string& item : items) {
    std::filesystem::path path = ResolvePluginPath(workFolder, item);
    if (path.empty()) {
      platform::DebugOutput("processor.xml: the plug-in \"" + item + "\" is not a file inside the work folder; ignored");
      continue;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}
