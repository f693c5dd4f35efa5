#include "wall/multi_wall.h"

#include <algorithm>
#include <sstream>

#include "core/device_records.h"
#include "core/option_file.h"
#include "core/resource_delegate.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "core/window_results.h"
#include "core/wall_records.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"
#include "server/alarm_event_report.h"
#include "server/debug_log.h"
#include "server/redund_interface.h"
#include "server/resource_mgr.h"
#include "server/status_broadcaster.h"
#include "wall/cube_sdk_dll.h"
#include "wall/mdevice_wall.h"
#include "wall/preview_wall.h"
#include "wall/processor_mgr.h"
#include "wall/unbound_services.h"
#include "wall/wall.h"
#include "wall/wall_codes.h"
#include "wall/wall_records_read.h"
#include "wall/wnd_id_pool.h"

namespace {

constexpr const char* kNoClearWallsOption = "DisableClearCubeWall";

void LogLine(const std::string& text) {
  if (auto log = GetDebugLog()) {
    auto stream = std::make_unique<std::ostringstream>();
    *stream << text;
    log->LogWideStream(stream);
  }
}

// The first entry whose OID is not before oid.
CMultiWall::WallMap::const_iterator LowerBound(const CMultiWall::WallMap& walls, const std::string& oid) {
  return std::lower_bound(walls.begin(), walls.end(), oid,
                          [](const auto& entry, const std::string& key) { return entry.first < key; });
}

}  // namespace

CMultiWall::CMultiWall() : CMultiWall(UnboundWallServices()) {
  // The window lists offer themselves to the client-platform link (through the program's exports) until
  // the last engine is gone, so the link must outlive the process's wall manager.
  CRedundinterfaceAPI::Instance();
}

CMultiWall::CMultiWall(const WallServices& services)
    : services_(services), walls_(std::make_shared<const WallMap>()), mdeviceWall_(std::make_unique<CMDeviceWall>(*this)),
      previewWall_(std::make_unique<CPreviewWall>(*this)) {
  // Windows hold identifiers of the pools: the generator must outlive the walls.
  CWndIDGenerator::Instance();
}

CMultiWall::~CMultiWall() { ClearWalls(); }

void CMultiWall::SetServices(const WallServices& services) { services_ = services; }

RESULT_PAIR CMultiWall::Init() {
  const RESULT_PAIR opened = services_.cubeSdk->Open();
  if (opened.Failed()) return opened;
  options_.Create(*services_.options);
  ReadNoClearWalls();
  // The multi-device and preview walls register theirs in their own steps, before this one.
  std::call_once(observersRegistered_, [this] {
    CLORQResourceMgr& resources = *services_.resources;
    using Delegate = RESOURCEDELEGATE<CMultiWall>;
    resources.AddAddObserver(restype::kWall, std::make_unique<Delegate>(this, &CMultiWall::OnWallsAdded));
    resources.AddModifyObserver(restype::kWall, std::make_unique<Delegate>(this, &CMultiWall::OnWallsModified));
    resources.AddDeleteObserver(restype::kWall, std::make_unique<Delegate>(this, &CMultiWall::OnWallsDeleted));
    resources.AddDeleteObserver(restype::kProcessor, std::make_unique<Delegate>(this, &CMultiWall::OnDevicesDeleted));
    resources.AddDeleteObserver(restype::kUnit, std::make_unique<Delegate>(this, &CMultiWall::OnDevicesDeleted));
  });
  return wallcode::kOk;
}

RESULT_PAIR CMultiWall::Uninit() {
  CAlarmEventReport::Instance().Unload();
  ClearWalls();
  services_.processors->UnloadPlugins();
  services_.cubeSdk->Uninit();
  CStatusBroadcasterMgr::Instance();
  CSignalOnlineStatusBroadcaster::Instance().Clear();
  options_.ReleaseApShareProtocol();
  return wallcode::kOk;
}

std::shared_ptr<CWall> CMultiWall::GetWall(const std::string& oid) const {
  const auto walls = Walls();
  const auto found = LowerBound(*walls, oid);
  return found != walls->end() && found->first == oid ? found->second : nullptr;
}

RESULT_PAIR CMultiWall::ClearWalls() {
  std::shared_ptr<const WallMap> released;
  {
    std::lock_guard change(changeLock_);
    released = walls_.exchange(std::make_shared<const WallMap>());
    deviceIndex_.Clear();
  }
  // The engines go, outside the change lock, when their last holder lets go.
  released.reset();
  return wallcode::kOk;
}

std::shared_ptr<CWall> CMultiWall::Publish(const std::string& oid, std::shared_ptr<CWall> engine) {
  std::lock_guard change(changeLock_);
  const std::shared_ptr<const WallMap> now = walls_.load();
  auto walls = std::make_shared<WallMap>();
  walls->reserve(now->size() + 1);
  auto at = LowerBound(*now, oid);
  walls->insert(walls->end(), now->begin(), at);
  std::shared_ptr<CWall> left;
  if (at != now->end() && at->first == oid) left = (at++)->second;
  if (engine) walls->emplace_back(oid, std::move(engine));
  walls->insert(walls->end(), at, now->end());
  walls_.store(std::move(walls));
  if (!engine) deviceIndex_.RemoveWall(oid);
  return left;
}

void CMultiWall::InitEngine(CWall& engine, const std::shared_ptr<const WALL_RESOURCE>& wall,
                            const RecordLookup* records) {
  engine.InitLocked(wall, records);
  // An engine that a later change has taken out of the map keeps out of the index too.
  if (GetWall(wall->oid).get() == &engine) deviceIndex_.SetWallDevices(wall->oid, engine.Layout().get());
}

template <class Visit>
bool CMultiWall::AnyWallHolding(const std::string& device, Visit visit) const {
  const auto walls = Walls();
  // The index may name a wall an instant before its engine holds the device, or after: the engine decides.
  return deviceIndex_.AnyWallHolding(device, [&](const std::string& oid) {
    const auto found = LowerBound(*walls, oid);
    return found != walls->end() && found->first == oid && visit(found->second);
  });
}

bool CMultiWall::RefuseWall(const WALL_RESOURCE& wall) {
  const std::string problem = WallGeometryProblem(wall);
  if (problem.empty()) return false;
  LogLine("\nwall name=" + ShownName(wall.name) + " (" + ShownName(wall.oid) + ") refused: " + problem);
  // As for any other change of geometry, the wall is cleared on its devices and the view told first.
  if (const auto engine = GetWall(wall.oid)) {
    std::shared_lock engineLock(engine->Lock());
    WND_RESULT_LIST discarded;
    engine->ClearWall(discarded);
  }
  Publish(wall.oid, nullptr);
  return true;
}

void CMultiWall::AddWall(const std::shared_ptr<const WALL_RESOURCE>& wall, const RecordLookup* records) {
  auto engine = std::make_shared<CWall>(*this);
  // Nobody can reach the engine before it is initialised: it is published with its writer lock held.
  std::unique_lock initialising(engine->Lock());
  std::shared_ptr<CWall> replaced = Publish(wall->oid, engine);
  replaced.reset();
  InitEngine(*engine, wall, records);
}

void CMultiWall::OnWallsAdded(const LORQ_RESOURCE_LIST& resources) {
  // The units and processors of every wall that will be built are read together.
  std::vector<const WALL_RESOURCE*> built;
  for (const auto& resource : resources) {
    const auto wall = RecordCast<const WALL_RESOURCE>(resource);
    if (wall && WallGeometryProblem(*wall).empty()) built.push_back(wall.get());
  }
  const RecordLookup records = ReadWallRecordsAtOnce(built, *services_.resources);
  for (const auto& resource : resources) {
    const auto wall = RecordCast<const WALL_RESOURCE>(resource);
    if (!wall || RefuseWall(*wall)) continue;
    AddWall(wall, &records);
  }
}

void CMultiWall::OnWallsModified(const LORQ_RESOURCE_LIST& resources) {
  for (const auto& resource : resources) {
    const auto wall = RecordCast<const WALL_RESOURCE>(resource);
    if (!wall || RefuseWall(*wall)) continue;
    if (const auto engine = GetWall(wall->oid)) {
      std::unique_lock rebuilding(engine->Lock());
      InitEngine(*engine, wall, nullptr);
    } else {
      AddWall(wall);
    }
  }
}

void CMultiWall::OnWallsDeleted(const LORQ_RESOURCE_LIST& resources) {
  for (const auto& resource : resources) {
    if (resource) Publish(resource->oid, nullptr);
  }
}

void CMultiWall::OnDevicesDeleted(const LORQ_RESOURCE_LIST& resources) {
  const auto walls = Walls();
  // The walls close their windows one after another, each telling of its own matrices: the controllers hear of
  // every wall's first, so that matrices that take no connection hold the change once, not once a wall.
  if (walls->size() > 1) {
    DEVICE_SWITCH_MAP matrices;
    for (const auto& [oid, engine] : *walls) {
      std::shared_lock engineLock(engine->Lock());
      engine->CollectDeviceWndMatrices(resources, matrices);
    }
    if (!matrices.empty()) services_.controllers->Reach(matrices);
  }
  for (const auto& [oid, engine] : *walls) {
    std::shared_lock engineLock(engine->Lock());
    engine->CloseDeviceWnds(resources);
  }
}

void CMultiWall::CollectWallsByDevice(const std::string& device, std::vector<std::shared_ptr<CWall>>& out) const {
  AnyWallHolding(device, [&](const std::shared_ptr<CWall>& engine) {
    if (engine->GetDeviceResource(device)) out.push_back(engine);
    return false;
  });
}

std::string CMultiWall::GetDeviceModel(std::int32_t type, const std::string& device) const {
  std::string model;
  AnyWallHolding(device, [&](const std::shared_ptr<CWall>& engine) {
    const auto record = engine->GetDeviceResource(device);
    if (record) model = record->model;
    return record != nullptr;
  });
  if (model.empty()) {
    const auto stored = RecordCast<BASE_DEVICE_RESOURCE>(services_.resources->GetResource(type, device, true, false, true));
    if (stored) model = stored->model;
  }
  return model;
}

bool CMultiWall::FindProcessorModelFlag(const std::string& device) const {
  bool flag = false;
  AnyWallHolding(device, [&](const std::shared_ptr<CWall>& engine) { return engine->FindProcessorModelFlag(device, flag); });
  return flag;
}

bool CMultiWall::IsDeviceFreeOfWalls(const std::string& device, const std::string& exceptWallOid) const {
  const auto walls = Walls();
  for (const auto& [oid, engine] : *walls) {
    if (oid == exceptWallOid) continue;
    std::shared_lock list(engine->WndMgr());
    if (engine->WndMgr().FindSizedWndUsingDevice(device)) return false;
  }
  return true;
}

RESULT_PAIR CMultiWall::OpenMDeviceWnds(std::vector<INNER_CREATE_WND_PARAM>& requests,
                                        const INNER_ONLINE_USER_RESOURCE* user, std::set<std::int32_t>& replaceable,
                                        std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results,
                                        std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& discard) {
  if (requests.empty() && replaceable.empty()) return wallcode::kOk;
  return mdeviceWall_->OpenWnds(user, requests, replaceable, results, discard);
}

void CMultiWall::ReadNoClearWalls() {
  std::ostringstream optionXml;
  if (!GetLocalOptionXml(kNoClearWallsOption, optionXml)) return;
  XML_ARCHIVE archive;
  XmlParseText(optionXml.str(), archive);
  if (!archive.node) return;
  std::set<std::string> names;
  XmlReadStringList(archive, "wall", names);
  std::lock_guard guard(noClearLock_);
  noClearWalls_.insert(names.begin(), names.end());
}

bool CMultiWall::IsNoClearWall(const std::string& wallName) const {
  std::lock_guard guard(noClearLock_);
  return noClearWalls_.count(wallName) != 0;
}
