#pragma once
// Faults of the devices the program drives, for the operator: a matrix link that cannot connect or whose
// write fails, a display unit's serial line that is missing, cannot be opened or hung up, a scene whose
// windows could not all be opened, and a matrix model whose switch script cannot be used or failed; the moment each works again, and the moment the program stops driving a
// device that still had a fault. The device layers report what they see on their own threads; only changes
// are passed on (a device that keeps failing the same way is told once), and the current faults are kept, so
// that a listener installed later (the main window) hears of those reported before it existed. So is the line of
// a matrix that works again after commands meant for it were lost, which says what to do: it stays until the
// matrix's next fault, or until it is no longer driven there.
#include <functional>
#include <string>
#include <string_view>

#include "platform/words.h"

namespace platform {

enum class DeviceKind { kWall, kMatrix, kScene, kMatrixModel };

enum class DeviceFault {
  kNone,            // the device works (again): bytes passed on its link in full; a port that opens or a
                    // connection that is made says nothing of the device, so neither is told
  kNoLongerDriven,  // the program stopped driving the device through the port (removed, changed, shut down):
                    // whether it works is not known, and its fault is withdrawn
  kPortMissing,     // the serial device does not exist
  kCannotOpen,      // the serial device exists but cannot be opened
  kHungUp,          // the line failed while in use: the port was closed
  kCannotConnect,   // the network peer takes no connection
  kWriteFailed,     // a write to the network peer failed
  kNotApplied,      // a scene was not applied in full: some of its windows did not open
  kScriptNotUsed,   // a matrix model's switch script did not build: its matrices get no commands
  kScriptFailed,    // a matrix model's switch script failed at a switch or release
};

struct DEVICE_NOTICE {
  DeviceKind kind = DeviceKind::kMatrix;
  std::string oid;   // the wall's, the matrix's or the scene's; the model's name for a matrix model
  std::string port;  // "COM3", "TCP://10.0.0.5:4001"; empty for a scene
  DeviceFault fault = DeviceFault::kNone;
  std::string detail;  // the system's reason, when there is one
  // kNone of a matrix: commands meant for it were not sent while it failed, so windows opened meanwhile may
  // still show their old input.
  bool missedCommands = false;
  std::string detailZh;  // the detail in Chinese; empty when it reads alike in both (a path, a script's words)

  friend bool operator==(const DEVICE_NOTICE&, const DEVICE_NOTICE&) = default;
};

// Hands the notice to the listener when it changes what is known of the device (kind, OID and port): a new
// or different fault, kNone or kNoLongerDriven for a device that had one, or kNoLongerDriven for a matrix whose
// line says it works again.
void ReportDeviceNotice(const DEVICE_NOTICE& notice);
// The same, with the texts viewed where the caller holds them: a notice that changes nothing copies none of
// them (a matrix model's name may hold megabytes, and a script that builds tells that it works each time).
void ReportDeviceNotice(DeviceKind kind, std::string_view oid, std::string_view port, DeviceFault fault,
                        std::string_view detail, bool missedCommands = false, std::string_view detailZh = {});

using DeviceNoticeListener = std::function<void(const DEVICE_NOTICE&)>;
// Installs the listener (an empty one removes it) and hands it at once every current fault; later changes
// reach it on the reporting thread. The listener must not report notices itself.
void SetDeviceNoticeListener(DeviceNoticeListener listener);

// The system's words for an errno value.
std::string ErrorText(int error);

// What a fault is called on a device's line, and what the window and the device layers make of it: one table.
struct DEVICE_FAULT_WORDS {
  WORDS words;             // "串口不存在" / "the serial port does not exist"; empty for kNone and kNoLongerDriven
  bool linkDown = false;   // a fault of the device's own link, the likeliest cause of the other lines
  bool namesLoss = false;  // it is the reason of the commands it cost, with its detail: "no connection (...)"
};
const DEVICE_FAULT_WORDS& FaultWords(DeviceFault fault);
// The fault, with its detail, as the reason of the commands it cost ("no connection (Connection refused)"); the
// detail alone for a fault whose detail already says why (a failed write).
WORDS LossReason(DeviceFault fault, const WORDS& detail);

// The fault of a serial device whose open failed with errno error: one that does not exist (or a number
// that names none) is missing, any other reason makes it one that cannot be opened.
DeviceFault SerialOpenFault(int error);

}  // namespace platform
