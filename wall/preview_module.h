#pragma once
// The preview module: a shared object outside this system, loaded from the work folder, that starts and
// stops the preview streams of preview windows. It is reached through five C entry points found by name;
// the program hands it references to its own objects (the window's roads and its locator text).
#include <cstdint>
#include <string>

#include "core/window_records.h"
#include "platform/dynamic_library.h"

// The module's file in the work folder.
inline constexpr const char* kPreviewModuleFile = "libOstrawel.so";

extern "C" {
// 0: the module is usable; any other value makes the program unload it.
using PreviewInitFunc = int (*)(int reserved);
using PreviewUninitFunc = void (*)();
// Starts the stream of a window's roads and writes its locator; the result pair's value (code in the low
// 32 bits, module in the high 32 bits), code 0 when started.
using PreviewStartFunc = std::uint64_t (*)(const SPATH_ROAD_LIST* roads, std::string* locator);
using PreviewStopFunc = void (*)(const std::string* locator);
using PreviewEchoFunc = void (*)();
}

struct PREVIEW_MODULE_FUNCS {
  PreviewInitFunc DllInitOstrawel = nullptr;
  PreviewUninitFunc DllUnInitOstrawel = nullptr;
  PreviewStartFunc DllStartPreview = nullptr;
  PreviewStopFunc DllStopPreview = nullptr;
  PreviewEchoFunc DllStartEcho = nullptr;  // kept, never called
  platform::DynamicLibrary library;
};
