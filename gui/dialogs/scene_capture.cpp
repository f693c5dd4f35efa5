/*
 * Filters the live windows of a wall, copies those that pass into a scene and formats them for the
 * dialog's list. CaptureSceneWindows asks SceneCaptureTakes about each window and then reduces its
 * routes to what a scene keeps. The functions hold no state; the result lands in the scene passed
 * in.
 */
#include "gui/dialogs/scene_capture.h"

#include "core/scene_roads.h"
#include "core/type_codes.h"
#include "gui/ui_text.h"

const char* SceneWindowTypeText(std::int32_t windowType, std::string_view language) {
  switch (windowType) {
    case wndtype::kLsp:
      return PickUiText({"单元窗口", "Cube Window"}, language);
    case wndtype::kDsp:
      return PickUiText({"处理器信号窗口", "Processor Window"}, language);
    case wndtype::kDnp:
      return PickUiText({"网络窗口", "Network Window"}, language);
    case wndtype::kDap:
      return PickUiText({"应用窗口", "App"}, language);
    case wndtype::kMDevice:
      return PickUiText({"多功能窗口", "Multifunction Device"}, language);
    case wndtype::kDvp:
      return "qunda";
    default:
      return PickUiText({"未知窗口", "Unknown Window"}, language);
  }
}

bool SceneCaptureTakes(const LORQ_WINDOW& window, std::uint32_t widthLimit, std::uint32_t heightLimit) {
  if (window.type != wndtype::kDap && window.type != wndtype::kDvp) return true;
  if (!window.proctext.empty() || window.spathroad.empty() || window.spathroad.front().src.oid.empty()) return false;
  const WND_RECT& r = window.wndrect;
  // Must come before the casts to unsigned below, which would turn a left of -1 into 4294967295.
  if (r.left < 0 || r.top < 0) return false;
  // In 64 bits, so that a large width cannot wrap round into the limit.
  const auto right = std::uint64_t{static_cast<std::uint32_t>(r.left)} + static_cast<std::uint32_t>(r.width);
  const auto bottom = std::uint64_t{static_cast<std::uint32_t>(r.top)} + static_cast<std::uint32_t>(r.height);
  // A window may touch the limit: left 1820 and width 100 end at 1920 and pass a limit of 1920,
  // while left 1821 does not.
  return right <= widthLimit && bottom <= heightLimit;
}

void CaptureSceneWindows(MODE_RESOURCE& scene, const std::vector<LORQ_WINDOW>& live, std::uint32_t widthLimit,
                         std::uint32_t heightLimit) {
  // The old windows go even when no live window passes the filter, so the scene can end up empty.
  scene.window.clear();
  for (const LORQ_WINDOW& window : live) {
    if (!SceneCaptureTakes(window, widthLimit, heightLimit)) continue;
    MODE_WINDOW& kept = scene.window.emplace_back();
    // Assigns only the base part shared by live and scene windows; the members MODE_WINDOW adds
    // are left to the next call, which fills the routes and loop from the live window's.
    static_cast<LORQ_BASE_WINDOW&>(kept) = static_cast<const LORQ_BASE_WINDOW&>(window);
    SummariseSceneRoads(kept.cube, window.spathroad, window.type, kept.spathroad, kept.loop);
  }
}

std::string SceneWindowSourceText(const MODE_WINDOW& window, const std::string& sourceName) {
  std::string text = sourceName.empty() ? " " : sourceName;
  if (!window.paramfile.empty()) text += " [" + window.paramfile + "]";
  return text;
}

std::string SceneWindowRectText(const WND_RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.width) + "," +
         std::to_string(rect.height);
}

void AddSceneClosedTypes(MODE_RESOURCE& scene) {
  // Relies on the type codes running without gaps of meaning from kLsp to kDvp; a new window type
  // outside that range would not be included.
  for (std::int32_t type = wndtype::kLsp; type <= wndtype::kDvp; ++type) scene.closedwndtype.insert(type);
}
