/*
 * Words a script's fault as a line of debug output, which kScriptNotUsed and kScriptFailed get and
 * other faults do not, and then passes the fault on as a device notice whatever it is.
 */
#include "devctrl/matrix_script_notice.h"

#include "core/shown_name.h"
#include "platform/debug_output.h"

void TellMatrixScript(const std::string& model, platform::DeviceFault fault, const std::string& reason,
                      bool transient) {
  if (model.empty()) return;
  const std::string named = "The switch script of matrix model \"" + ShownName(model) + "\" ";
  const char* again = "; it is built again at a later switch";
  if (fault == platform::DeviceFault::kScriptNotUsed) {
    platform::DebugOutput(named + (transient ? "is not used for now (" + reason + ")" + again
                                             : "is not used (" + reason +
                                                   "); the matrix gets no commands until it is mended"));
  } else if (fault == platform::DeviceFault::kScriptFailed) {
    platform::DebugOutput(named + "failed (" + reason + "); the matrix got no commands" + (transient ? again : ""));
  }
  // kNone drops the reason first, so the notice of a working script has an empty detail even when
  // transient is set.
  std::string detail = fault == platform::DeviceFault::kNone ? std::string() : reason;
  if (transient && !detail.empty()) detail += " (tried again at a later switch)";
  platform::ReportDeviceNotice(platform::DeviceKind::kMatrixModel, model, "", fault, detail);
}
