#pragma once
// The options that start-up and server initialisation create: "DEBUG", "3RD_SDK_PATH", "KELTO", "HESTRA",
// and the group "@Develop-Debug" with "@Develop-Offline-Debug", "@Develop-Test-Rtsp" and "3RD_SDK_PATH".
#include <filesystem>

#include "core/result_pair.h"

// Creates "3RD_SDK_PATH" on the work folder and keeps it for SetDefaultOptions.
void KeepSdkPathOption(const std::filesystem::path& workFolder);
// Creates the option "DEBUG" and registers it; its value installs the process's debug log.
void RegisterDebugLogOption();
// Creates and registers the default options; returns the result of the last group registration.
RESULT_PAIR SetDefaultOptions();
// Empties the option manager and releases "KELTO", "HESTRA" and "@Develop-Offline-Debug".
void ReleaseDefaultOptions();
// The flag of "@Develop-Offline-Debug"; false while that option does not exist. Any thread.
bool IsOffLineDebugEnabled();
