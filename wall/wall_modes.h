#pragma once
// Applying scenes: a scene's windows are opened as new windows on its wall (and on its further walls) in
// the same operation that closes the windows its close rules select.
#include "core/result_pair.h"
#include "core/scene_records.h"
#include "core/window_results.h"

class CWall;
struct INNER_ONLINE_USER_RESOURCE;

// The scene's own part on the wall given, then each further part on its wall (an empty wall name: the wall
// given; an unknown wall is skipped). A scene over several walls tells the device controllers of the matrices of
// all of them before the first wall's first switch (IDeviceControllerMgr::Reach). Returns the outcome of the scene's
// own part. The caller holds the engine's lock shared.
RESULT_PAIR ApplyWallMode(CWall& wall, const INNER_ONLINE_USER_RESOURCE* user, const MODE_RESOURCE& scene,
                          WND_RESULT_LIST& results, WND_RESULT_LIST& discard);

// A window as a scene keeps it: its base fields, its routes reduced to their sources, z-order 0, and its
// loop and cube counts from the unit interfaces its routes pass.
MODE_WINDOW ModeWindowOf(const LORQ_BASE_WINDOW& window);
