#pragma once
// Turns each device warning or event that a processor plug-in reports into a call of the alarm-report
// module's callback, a row in the warning or event store, and a message to the broadcaster.
#include <memory>
#include <shared_mutex>

#include "core/singleton.h"
#include "platform/dynamic_library.h"
#include "server/alarm_records.h"
#include "server/event_manager.h"
#include "server/msg_poster.h"
#include "server/warn_manager.h"

class CAlarmEventReport : public CSingleton<CAlarmEventReport> {
 public:
  using WarnCallback = int (*)(void* context, const WARN_INFO* warning);
  using EventCallback = int (*)(void* context, const EVENT_INFO* event);
  using ModuleEntry = int (*)();

  CAlarmEventReport();  // the process uses Instance(): the process's stores and broadcaster
  CAlarmEventReport(CWarnManager& warnings, CEventManager& events, IMsgPoster& poster);
  ~CAlarmEventReport() override;

  // context is passed to the callback unchanged. A null record does nothing. The message is posted
  // whether or not the row could be stored.
  void ReportWarn(void* context, const WARN_INFO* warning);
  void ReportEvent(void* context, const EVENT_INFO* event);

  // Lets go of the alarm-report module when one is held (calling its exit entry) and puts the no-op
  // callbacks back. Returns 0.
  int Unload();

 private:
  static int NoWarnCallback(void*, const WARN_INFO*) { return 0; }
  static int NoEventCallback(void*, const EVENT_INFO*) { return 0; }

  CWarnManager& warnings_;
  CEventManager& events_;
  IMsgPoster& poster_;
  // Held shared while a callback runs, so that the module cannot go away under it.
  std::shared_mutex moduleLock_;
  std::unique_ptr<platform::DynamicLibrary> reportModule;  // null: no module (nothing loads one)
  ModuleEntry initEntry = nullptr;
  ModuleEntry exitEntry = nullptr;
  WarnCallback warnCallback = NoWarnCallback;
  EventCallback eventCallback = NoEventCallback;
};
