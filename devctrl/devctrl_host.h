#pragma once
// What the built-in device controller uses of the host program: its debug log, the offline-debug switch,
// the keyed-text store that holds the matrix scripts and the latch of its end; and the matrix models'
// scripts, which the controllers of one model share. One set per process, filled by the plug-in's init entry from the host's
// exports; tests set their own.
#include <functional>
#include <memory>
#include <string>

#include "core/result_pair.h"
#include "platform/device_action.h"

class CDebugLog;
class CMatrixModelScripts;
namespace platform {
class StopLatch;
}

// The host's keyed-text lookup (GetDataFromResDB): code 0 when found, text set.
using FETCH_DATA_FN = std::function<RESULT_PAIR(const std::string& key, const std::string& name, std::string& text)>;

struct DEVCTRL_HOST {
  std::shared_ptr<CDebugLog> log;  // a log that discards everything when the host offers none
  std::function<bool()> isOffline;  // the option "@Develop-Offline-Debug"; absent means off
  FETCH_DATA_FN fetchData;          // absent means no script can be fetched
  std::shared_ptr<CMatrixModelScripts> scripts;  // made when absent, its scripts ending at stop
  // Set when the program is to end: the pauses between a matrix's commands end at it. The program's
  // (platform::ProgramStop) when absent.
  std::shared_ptr<const platform::StopLatch> stop;
};

// The present set; never null, log, scripts and stop never null.
std::shared_ptr<const DEVCTRL_HOST> DevCtrlHost();
void SetDevCtrlHost(DEVCTRL_HOST host);
// Replaces only the keyed-text lookup (the controller manager finds the host's GetDataFromResDB).
void SetDevCtrlDataFetch(FETCH_DATA_FN fetch);
bool DevCtrlIsOffline();
// The operator action under way on this thread, joined; outside any, one of this layer's own that ends at the
// host's stop. A scope: hold it in a local for as long as the devices are driven.
platform::DeviceAction DevCtrlAction();
