#include "devctrl/matrix_script_notice.h"

#include "core/shown_name.h"
#include "platform/debug_output.h"

void TellMatrixScript(const std::string& model, platform::DeviceFault fault, const std::string& reason) {
  if (model.empty()) return;
  const std::string named = "The switch script of matrix model \"" + ShownName(model) + "\" ";
  if (fault == platform::DeviceFault::kScriptNotUsed) {
    platform::DebugOutput(named + "is not used (" + reason + "); the matrix gets no commands until it is mended");
  } else if (fault == platform::DeviceFault::kScriptFailed) {
    platform::DebugOutput(named + "failed (" + reason + "); the matrix got no commands");
  }
  platform::ReportDeviceNotice({platform::DeviceKind::kMatrixModel, model, "", fault,
                                fault == platform::DeviceFault::kNone ? std::string() : reason});
}
