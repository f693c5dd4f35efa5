#pragma once
// What the operator is told of a matrix model's switch script: a line in the debug output when it is not
// used or failed, and the model's notice on the status line and standard error (platform/device_notice.h)
// until its script works again.
#include <string>

#include "platform/device_notice.h"

// fault is kScriptNotUsed, kScriptFailed or kNone (it works); reason says why, in a few words; transient: a
// failure the script did not cause, tried again at a later switch. A script of no named model (an empty one)
// is not told of.
void TellMatrixScript(const std::string& model, platform::DeviceFault fault, const std::string& reason,
                      bool transient = false);
