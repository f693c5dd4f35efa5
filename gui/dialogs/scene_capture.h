#pragma once
// Taking the windows open on a wall into a scene, and the texts the scene dialog shows for them.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene_records.h"

// "单元窗口"/"Cube Window" ... "qunda", "未知窗口"/"Unknown Window" for kinds without a text of their own.
const char* SceneWindowTypeText(std::int32_t windowType, std::string_view language);

inline constexpr std::uint32_t kNoCaptureLimit = std::numeric_limits<std::uint32_t>::max();

// Whether the live window goes into the scene. Application and qunda windows go only when they were not
// started with a command, show a source, and lie within the limits (the wall's size for a new scene);
// every other window always goes.
bool SceneCaptureTakes(const LORQ_WINDOW& window, std::uint32_t widthLimit, std::uint32_t heightLimit);

// Replaces the scene's windows with those of the live windows that SceneCaptureTakes, each with the
// window fields of the live one and the routes a scene keeps of its routes.
void CaptureSceneWindows(MODE_RESOURCE& scene, const std::vector<LORQ_WINDOW>& live, std::uint32_t widthLimit,
                         std::uint32_t heightLimit);

// What a scene window's row shows: its source's name, or a blank when unknown, then " [paramfile]" when
// it has one; and its rectangle as "left,top,width,height".
std::string SceneWindowSourceText(const MODE_WINDOW& window, const std::string& sourceName);
std::string SceneWindowRectText(const WND_RECT& rect);

// The window-type codes a saved scene closes: every kind a scene can hold, added to those it had.
void AddSceneClosedTypes(MODE_RESOURCE& scene);
