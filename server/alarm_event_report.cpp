/*
 * Sends one reported record through the module's callback, the store and the broadcaster, in that
 * order. Only the callback runs under moduleLock_, held shared, so reports can overlap while
 * Unload, which needs the lock alone, waits for running callbacks to return.
 */
#include "server/alarm_event_report.h"

#include <mutex>

CAlarmEventReport::CAlarmEventReport()
    : CAlarmEventReport(CWarnManager::Instance(), CEventManager::Instance(), BroadcasterPoster()) {}

CAlarmEventReport::CAlarmEventReport(CWarnManager& warnings, CEventManager& events, IMsgPoster& poster)
    : warnings_(warnings), events_(events), poster_(poster) {}

CAlarmEventReport::~CAlarmEventReport() { Unload(); }

void CAlarmEventReport::ReportWarn(void* context, const WARN_INFO* warning) {
  if (!warning) return;
  VMSG_PTR message = std::make_unique<MSG_WARN_INFO>(*warning);
  {
    std::shared_lock guard(moduleLock_);
    warnCallback(context, warning);
  }
  warnings_.InsertWarn(warning);
  poster_.PostMsg(message);
}

void CAlarmEventReport::ReportEvent(void* context, const EVENT_INFO* event) {
  if (!event) return;
  VMSG_PTR message = std::make_unique<MSG_EVENT_INFO>(*event);
  {
    std::shared_lock guard(moduleLock_);
    eventCallback(context, event);
  }
  events_.InsertEvent(event);
  poster_.PostMsg(message);
}

int CAlarmEventReport::Unload() {
  std::unique_lock guard(moduleLock_);
  if (!reportModule) return 0;
  const ModuleEntry exit = exitEntry;
  warnCallback = NoWarnCallback;
  eventCallback = NoEventCallback;
  // The exit entry and the callback pointers lead into the library, so the entry runs and the
  // pointers go before reportModule is released.
  if (exit) exit();
  initEntry = nullptr;
  exitEntry = nullptr;
  reportModule.reset();
  return 0;
}
