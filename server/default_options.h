#pragma once
// The default options that server initialisation creates: "KELTO", "HESTRA", the group "@Develop-Debug"
// with "@Develop-Offline-Debug", "@Develop-Test-Rtsp" and "3RD_SDK_PATH" as its members.
#include "core/result_pair.h"

// Creates and registers the default options; returns the result of the last group registration.
RESULT_PAIR SetDefaultOptions();
// Empties the option manager and releases "KELTO", "HESTRA" and "@Develop-Offline-Debug".
void ReleaseDefaultOptions();
// The cached flag of "@Develop-Offline-Debug"; false while that option does not exist.
bool IsOffLineDebugEnabled();
