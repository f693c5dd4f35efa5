#pragma once
// The display-unit library's pauses between unit commands. Apart from the installation, whose engine headers
// and the library's cannot meet in one file.
#include <chrono>
#include <functional>

// With a hook, every pause of the library calls it instead of waiting; without one the library waits again.
void MainRoadSetUnitPauseHook(std::function<void(std::chrono::milliseconds)> hook);
