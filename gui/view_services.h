#pragma once
// What the views need of the subsystems below them, as small interfaces: the wall engines, the resource
// manager, the display-unit library, message boxes and the signal the operator has selected. The
// application plugs in adapters to the real subsystems; tests plug in fakes.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cube_records.h"
#include "core/lorq_resource.h"
#include "core/result_item.h"
#include "core/shown_name.h"
#include "core/window_results.h"
#include "server/resource_opresult.h"

struct WALL_RESOURCE;
class QDialog;
class QWidget;
class CResourceImageList;

using WND_ID_LIST = std::set<std::int32_t>;

// The wall engines, looked up by the wall's OID. Every window operation runs on the engine of that OID
// while the adapter holds the engine's read lock, and returns false, having done nothing, when no engine
// has that OID.
class IWallService {
 public:
  virtual ~IWallService() = default;
  // The engine's own wall record; null when no engine has that OID.
  virtual std::shared_ptr<const WALL_RESOURCE> GetWallRecord(const std::string& wallOid) = 0;
  // On behalf of the local administrator.
  virtual bool OpenWnds(const std::string& wallOid, std::vector<INNER_CREATE_WND_PARAM>& requests,
                        WND_RESULT_LIST& results) = 0;
  virtual bool OpenWndsFromParams(const std::string& wallOid, std::vector<REPLACE_WND_PARAM>& requests,
                                  WND_RESULT_LIST& results) = 0;
  virtual bool MoveWnds(const std::string& wallOid, std::vector<WND_MOVE_TARGET>& targets,
                        WND_RESULT_LIST& results) = 0;
  // Closes the windows of these ids. The engine reads a close without ids as "clear the whole wall", so a
  // set without ids closes nothing and never reaches the engine: clearing is ClearWnds alone.
  bool CloseWnds(const std::string& wallOid, const WND_ID_LIST& ids, WND_RESULT_LIST& results) {
    return !ids.empty() && CloseWndsById(wallOid, ids, results);
  }
  // Clears the whole wall, windows the view does not show included.
  virtual bool ClearWnds(const std::string& wallOid, WND_RESULT_LIST& results) = 0;

 protected:
  // ids is never empty.
  virtual bool CloseWndsById(const std::string& wallOid, const WND_ID_LIST& ids, WND_RESULT_LIST& results) = 0;
};

// The answer of a look-up of a record the store does not hold.
inline constexpr RESULT_PAIR kLookUpNotStored{0x2006, result_module::kServer};

// The resource manager, on behalf of the local administrator.
class IResourceService {
 public:
  virtual ~IResourceService() = default;
  // A fresh copy of the stored record with its details; null when not stored.
  virtual LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) = 0;
  // The same with the reason when there is none: kLookUpNotStored when the store does not hold it, else the
  // failure that kept the store from answering.
  virtual RESULT_PAIR LookUpResource(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& found) {
    found = GetResource(type, oid);
    return found ? RESULT_PAIR{0, result_module::kServer} : kLookUpNotStored;
  }
  // The stored record's name as the screen shows it (ShownName); empty when not stored. Reads no more of
  // the name than is shown where the store can.
  virtual std::string ShownResourceName(std::int32_t type, const std::string& oid) {
    const LORQ_RESOURCE_PTR record = GetResource(type, oid);
    return record ? ShownName(record->name) : std::string();
  }
  // Every stored record of the type.
  virtual LORQ_RESOURCE_LIST EnumAllResources(std::int32_t type) = 0;
  // The first record of EnumAllResources with its details; null when none is stored.
  virtual LORQ_RESOURCE_PTR FirstResource(std::int32_t type) {
    const LORQ_RESOURCE_LIST all = EnumAllResources(type);
    return all.empty() ? nullptr : all.front();
  }
  // The OID of that first record, for a caller that holds the record already; empty when none is stored.
  virtual std::string FirstResourceOid(std::int32_t type) {
    const LORQ_RESOURCE_PTR first = FirstResource(type);
    return first ? first->oid : std::string();
  }
  // The group's records of its member type in members, its sub-groups (and any resource servers filed in
  // it) in groups.
  virtual RESULT_PAIR EnumResourcesByGroup(const std::string& groupOid, LORQ_RESOURCE_LIST& members,
                                           LORQ_RESOURCE_LIST& groups) = 0;
  // Stores the records in the group in one request; one result per record, in order. The views learn of
  // every change from the resource messages that follow.
  virtual RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records,
                                   RESOURCE_OPRESULT_LIST& results) = 0;
  virtual RESULT_PAIR ModifyResource(const LORQ_RESOURCE_PTR& record) = 0;
  virtual RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& records, RESOURCE_OPRESULT_LIST& results) = 0;
};

// The display-unit library's set-unit-options entry and the offline-debugging option that silences it.
class IUnitLibrary {
 public:
  virtual ~IUnitLibrary() = default;
  // wall: the wall's OID; unit: a unit's OID, empty for every unit of the wall. Returns when every
  // addressed unit was served.
  virtual RESULT_PAIR SetUnitOptions(const std::string& wall, const std::string& unit,
                                     const CUBE_TEXT_PAIR_LIST& options, RESULT_LIST& results) = 0;
  // "@Develop-Offline-Debug": while on, nothing is sent to the units.
  virtual bool IsOfflineDebug() = 0;
};

// Message boxes (caption "ZEMB", OK only; questions OK and Cancel) owned by a window, and the debugger
// output.
class INotifier {
 public:
  virtual ~INotifier() = default;
  virtual void ShowMessage(QWidget* owner, const std::string& text) = 0;
  // A question with OK and Cancel; true for OK.
  virtual bool Confirm(QWidget* owner, const std::string& text) = 0;
  virtual void DebugOutput(const std::string& text) = 0;
};

// The modal resource picker: resources of one type, filtered by signal kinds (none: all of them). Empty
// when cancelled or when nothing was chosen.
class IResourcePicker {
 public:
  virtual ~IResourcePicker() = default;
  virtual LORQ_RESOURCE_LIST PickResources(QWidget* owner, std::int32_t type, const std::set<std::int32_t>& kinds,
                                           bool multiple) = 0;
};

// The beep of a refused entry.
class IBeeper {
 public:
  virtual ~IBeeper() = default;
  virtual void Beep() = 0;
};

// The signal the operator has chosen in the signal list; null when none.
class ISelectedSignalSource {
 public:
  virtual ~ISelectedSignalSource() = default;
  virtual LORQ_RESOURCE_PTR SelectedSignal() = 0;
};

// Pauses of the main thread between unit commands.
class ISleeper {
 public:
  virtual ~ISleeper() = default;
  virtual void SleepMs(std::uint32_t milliseconds) = 0;
};

// What the wall view and its children use; every pointer is set and outlives the views.
struct VIEW_SERVICES {
  IWallService* walls = nullptr;
  IResourceService* resources = nullptr;
  IUnitLibrary* units = nullptr;
  INotifier* notifier = nullptr;
  const CResourceImageList* images = nullptr;  // the shared 16 x 16 resource images
  std::string language = "chs";                // the interface language
  // Runs a dialog modally and returns its result; exec() when unset. Tests drive the dialog instead.
  std::function<int(QDialog&)> runDialog;
};

// The dialog run as the services say.
int RunModalDialog(const VIEW_SERVICES& services, QDialog& dialog);
