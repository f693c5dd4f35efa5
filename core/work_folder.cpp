/*
 * Builds the text in a static initialiser, which runs once even when threads race.
 */
#include "core/work_folder.h"

#include "platform/paths.h"

const std::string& GetWorkFolder() {
  static const std::string folder = [] {
    std::string text = platform::WorkDir().string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
  }();
  return folder;
}
