#pragma once
// The wall manager: the process-wide owner of the wall engines, one per wall resource, created, rebuilt and
// dropped as the resource manager reports walls added, changed and deleted; and the questions that span
// every wall (which walls hold a device, whether another wall uses it, what model it has). Which walls hold
// a device is indexed by the device's name, so that those questions cost the same however many walls the
// store holds.
//
// The map of walls is published as an immutable snapshot: readers take a copy of the snapshot without a
// lock, and a change builds a new map under a lock of its own that is held for nothing else. So window
// operations, which ask these questions while they hold a window list's writer lock, never wait for the
// manager, and a change never holds the manager while it initialises, clears or drops an engine.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/singleton.h"
#include "server/incompatible_apps.h"
#include "wall/wall_device_index.h"
#include "wall/wall_layout.h"
#include "wall/wall_options.h"
#include "wall/wall_services.h"

class CWall;
class CMDeviceWall;
class CPreviewWall;
struct MODE_RESOURCE;
struct WALL_RESOURCE;
struct INNER_CREATE_WND_PARAM;
struct INNER_ONLINE_USER_RESOURCE;
struct WND_OPRESULT_WINDOW_STATUSTREE;

class CMultiWall : public CSingleton<CMultiWall> {
 public:
  // By OID in exact text order, in a sorted vector: each change copies the map whole, which costs a
  // fraction of a tree's node-by-node copy (at start-up every wall is one change).
  using WallMap = std::vector<std::pair<std::string, std::shared_ptr<CWall>>>;

  CMultiWall();  // the process uses Instance(), with the unbound services until SetServices
  explicit CMultiWall(const WallServices& services);
  ~CMultiWall() override;

  // The real device layer and route finder plug in here at start-up, before Init.
  void SetServices(const WallServices& services);
  const WallServices& Services() const { return services_; }
  const CWallOptions& Options() const { return options_; }

  // Opens the display-unit library (its failure is returned and nothing else is done), creates the
  // options, reads the walls that are never cleared as a whole and registers the resource observers.
  RESULT_PAIR Init();
  // Drops every wall and releases the library, the processor plug-ins and the shared option.
  RESULT_PAIR Uninit();

  std::shared_ptr<CWall> GetWall(const std::string& oid) const;
  // A walk keeps the snapshot in a variable of its own for as long as it walks.
  std::shared_ptr<const WallMap> Walls() const { return walls_.load(); }
  RESULT_PAIR ClearWalls();

  // The walls, in map order, that hold a device of that name.
  void CollectWallsByDevice(const std::string& device, std::vector<std::shared_ptr<CWall>>& out) const;
  // The model of the first wall device of that name, else of the stored resource; empty when none.
  std::string GetDeviceModel(std::int32_t type, const std::string& device) const;
  // The flag of the first wall that holds the processor (CWall::FindProcessorModelFlag); false when none.
  bool FindProcessorModelFlag(const std::string& device) const;
  // Whether no window of any wall but exceptWallOid has a route that starts at, ends at or passes the
  // device (windows without a size do not count). Reads each other wall's list under its read lock.
  bool IsDeviceFreeOfWalls(const std::string& device, const std::string& exceptWallOid) const;

  // The multi-device wall, which lives as long as the manager.
  CMDeviceWall& MDeviceWall() { return *mdeviceWall_; }
  // The preview wall, which lives as long as the manager; its module is loaded by its own step.
  CPreviewWall& PreviewWall() { return *previewWall_; }
  // Opens the multi-device windows of a wall's request on the multi-device wall (the caller holds the
  // finder's critical section); windows whose ids are replaceable there make way. The multi-device wall's
  // answer; {0, 0x10001} when there is nothing to do.
  RESULT_PAIR OpenMDeviceWnds(std::vector<INNER_CREATE_WND_PARAM>& requests, const INNER_ONLINE_USER_RESOURCE* user,
                              std::set<std::int32_t>& replaceable, std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results,
                              std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& discard);

  // Applies the scene to the wall it names, on behalf of the local operator; a wall this manager does not
  // hold refuses it with {0x2011, 0x10001}.
  RESULT_PAIR ApplySceneToWall(const MODE_RESOURCE& scene);
  // Every wall's windows as a scene: the first wall's in the scene's own part, each further wall's in a
  // part of its own.
  void CollectAllWallWindows(MODE_RESOURCE& scene) const;

  // Walls never cleared as a whole by closing (option "DisableClearCubeWall"), names without case.
  void ReadNoClearWalls();
  bool IsNoClearWall(const std::string& wallName) const;

  // Taken by every window operation before the window list's writer lock, so that two operations
  // never wait for each other's lists.
  std::recursive_mutex& WndOperationLock() { return wndOperationLock_; }

  // Resource observers.
  void OnWallsAdded(const LORQ_RESOURCE_LIST& resources);
  void OnWallsModified(const LORQ_RESOURCE_LIST& resources);
  void OnWallsDeleted(const LORQ_RESOURCE_LIST& resources);
  void OnDevicesDeleted(const LORQ_RESOURCE_LIST& resources);

 private:
  // Creates, publishes and initialises a new engine for the wall.
  // records, when given, serves the wall's units and processors.
  void AddWall(const std::shared_ptr<const WALL_RESOURCE>& wall, const RecordLookup* records = nullptr);
  // A wall whose record cannot make an engine: logged, and any engine of its OID cleared and dropped.
  bool RefuseWall(const WALL_RESOURCE& wall);
  // Replaces (engine given) or erases the entry of an OID; returns the engine that left the map, which the
  // caller lets go after the change lock. An erased wall leaves the device index.
  std::shared_ptr<CWall> Publish(const std::string& oid, std::shared_ptr<CWall> engine);
  // (Re)builds the engine from the record and indexes its devices, under the engine's writer lock, which the
  // caller holds.
  void InitEngine(CWall& engine, const std::shared_ptr<const WALL_RESOURCE>& wall, const RecordLookup* records);
  // Calls visit(engine) for the walls, in map order, whose layout holds the device, until it returns true.
  template <class Visit>
  bool AnyWallHolding(const std::string& device, Visit visit) const;

  WallServices services_;
  CWallOptions options_;
  std::mutex changeLock_;  // one change of the map at a time
  std::atomic<std::shared_ptr<const WallMap>> walls_;
  WallDeviceIndex deviceIndex_;
  mutable std::mutex noClearLock_;
  NoCaseTextSet noClearWalls_;
  std::recursive_mutex wndOperationLock_;
  std::once_flag observersRegistered_;
  std::unique_ptr<CMDeviceWall> mdeviceWall_;
  std::unique_ptr<CPreviewWall> previewWall_;
};
