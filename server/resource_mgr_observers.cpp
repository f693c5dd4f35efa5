// Observer registrations, notification, the replay of stored resources at start, and the manager's own
// observers of external resource servers.
#include "core/device_records.h"
#include "core/type_codes.h"
#include "platform/device_action.h"
#include "server/provider_calls.h"
#include "server/resource_mgr.h"
#include "server/resource_replay.h"

namespace {
// Every stored resource of a type, signals of every output kind included: observers build their whole
// state from the replay.
constexpr int kReplayOutputFlags = 0;
}  // namespace

CLORQResourceMgr::ObserverMap& CLORQResourceMgr::MapOf(ResourceChange change) {
  switch (change) {
    case ResourceChange::kAdd:
      return addObservers;
    case ResourceChange::kModify:
      return modifyObservers;
    case ResourceChange::kDelete:
      break;
  }
  return deleteObservers;
}

const CLORQResourceMgr::ObserverMap& CLORQResourceMgr::MapOf(ResourceChange change) const {
  return const_cast<CLORQResourceMgr*>(this)->MapOf(change);
}

void CLORQResourceMgr::AddObserver(ObserverMap& map, std::int32_t type, ObserverPtr observer) {
  if (!observer) return;
  std::unique_lock guard(stateLock_);
  map[type].push_back(std::move(observer));
}

void CLORQResourceMgr::AddAddObserver(std::int32_t type, ObserverPtr observer) {
  AddObserver(addObservers, type, std::move(observer));
}
void CLORQResourceMgr::AddModifyObserver(std::int32_t type, ObserverPtr observer) {
  AddObserver(modifyObservers, type, std::move(observer));
}
void CLORQResourceMgr::AddDeleteObserver(std::int32_t type, ObserverPtr observer) {
  AddObserver(deleteObservers, type, std::move(observer));
}

void CLORQResourceMgr::NotifyObservers(const std::map<std::int32_t, LORQ_RESOURCE_LIST>& byType,
                                       ResourceChange change) const {
  // A change is one operator action whatever the types of its resources: the windows its observers close (a
  // wall's geometry changed or refused, its units and processors deleted) share one bounded wait for their
  // devices, so that a matrix that went away is waited for once.
  const platform::DeviceAction action;
  for (const auto& [type, resources] : byType) NotifyObservers(type, resources, change);
}

void CLORQResourceMgr::NotifyObservers(std::int32_t type, const LORQ_RESOURCE_LIST& resources,
                                       ResourceChange change) const {
  ObserverList observers;
  {
    std::shared_lock guard(stateLock_);
    const ObserverMap& map = MapOf(change);
    const auto found = map.find(type);
    if (found != map.end()) observers = found->second;
  }
  // Within the action of the change under way on this thread, or one of its own.
  const platform::DeviceAction action;
  // Observers run without the manager's lock: they take their own locks and may call back.
  for (const auto& observer : observers) observer->Invoke(resources);
}

void CLORQResourceMgr::ReplayStoredResources() {
  const ProviderSet providers = Providers();
  if (!providers.main) return;
  std::vector<std::int32_t> types;
  {
    std::shared_lock guard(stateLock_);
    for (const auto& [type, observers] : addObservers) types.push_back(type);
  }
  // Every type is listed before the first is handed out, each stored row once: the observers of one type
  // find the records of another (a wall engine its units) among those listed instead of reading them again.
  // Each listing runs on the provider's own connection for this thread, which stays open with its
  // statements compiled, and holds no transaction once the listing returns, so that what the observers
  // write does not wait for it.
  CResourceReplay::ListedByType stored;
  provider::ListStoredResources(*providers.main, nullptr, types, kReplayOutputFlags, stored);
  for (const auto& provider : providers.extra) {
    provider::ListStoredResources(*provider, nullptr, types, kReplayOutputFlags, stored);
  }
  const auto replay = std::make_shared<CResourceReplay>(std::move(stored));
  // Look-ups go to the provider an OID selects: with further providers the records are not all the main one's.
  if (!providers.extra.empty()) replay->StopLookUps();
  const ReplayPublished published(*this, replay);
  for (std::int32_t type : types) NotifyObservers(type, replay->Listed(type), ResourceChange::kAdd);
  replay->RunDeferred();
  // Kept while the replay is still published: a change stored from now on either stops its look-ups or
  // finds the records kept (LeaveReplayForChange).
  KeepStartRecords(replay);
}

void CLORQResourceMgr::KeepStartRecords(const std::shared_ptr<CResourceReplay>& replay) {
  std::set<std::int32_t> kept;
  {
    std::shared_lock guard(stateLock_);
    kept = startRecordTypes_;
  }
  // With further providers the replay's look-ups were stopped from the start.
  if (kept.empty() || !replay->UnchangedListing()) return;
  // Only the types the window's first views list are kept: the others' records fall free once the hand-out
  // ends, as they did before the views took any.
  replay->KeepOnly(kept);
  std::unique_lock guard(stateLock_);
  startRecords_ = replay;
}

void CLORQResourceMgr::KeepStartRecordsOf(std::set<std::int32_t> types) {
  std::unique_lock guard(stateLock_);
  startRecordTypes_ = std::move(types);
}

void CLORQResourceMgr::ForgetStartRecords() {
  std::shared_ptr<CResourceReplay> forgotten;
  std::unique_lock guard(stateLock_);
  forgotten = std::move(startRecords_);
}

CLORQResourceMgr::ReplayPublished::ReplayPublished(CLORQResourceMgr& manager,
                                                   std::shared_ptr<CResourceReplay> replay)
    : manager_(manager) {
  std::unique_lock guard(manager_.stateLock_);
  manager_.replay_ = std::move(replay);
}

CLORQResourceMgr::ReplayPublished::~ReplayPublished() {
  std::unique_lock guard(manager_.stateLock_);
  manager_.replay_.reset();
}

bool CLORQResourceMgr::DeferUntilReplayed(std::function<void()> work) {
  const std::shared_ptr<CResourceReplay> replay = Replay();
  return replay && replay->Defer(std::move(work));
}

bool CLORQResourceMgr::DefersUntilReplayed() const {
  const std::shared_ptr<CResourceReplay> replay = Replay();
  return replay && replay->Defers();
}

LORQ_RESOURCE_PTR CLORQResourceMgr::ReplayedResource(std::int32_t type, const std::string& oid) const {
  const std::shared_ptr<CResourceReplay> replay = Replay();
  return replay ? replay->Find(type, oid) : nullptr;
}

std::shared_ptr<CResourceReplay> CLORQResourceMgr::Replay() const {
  std::shared_lock guard(stateLock_);
  return replay_;
}

void CLORQResourceMgr::LeaveReplayForChange() {
  const std::shared_ptr<CResourceReplay> replay = Replay();
  if (replay) replay->StopLookUps();
  // After the replay's look-ups stop: records kept before it ended go now.
  ForgetStartRecords();
  if (replay && replay->OnReplayThread()) replay->RunDeferred();
}

void CLORQResourceMgr::RegisterServerObservers() {
  using Delegate = RESOURCEDELEGATE<CLORQResourceMgr>;
  AddAddObserver(restype::kResourceServer, std::make_unique<Delegate>(this, &CLORQResourceMgr::OnServersAdded));
  AddModifyObserver(restype::kResourceServer, std::make_unique<Delegate>(this, &CLORQResourceMgr::OnServersModified));
  AddDeleteObserver(restype::kResourceServer, std::make_unique<Delegate>(this, &CLORQResourceMgr::OnServersDeleted));
}

void CLORQResourceMgr::OnServersAdded(const LORQ_RESOURCE_LIST& servers) {
  for (const LORQ_RESOURCE_PTR& record : servers) {
    const auto server = RecordCast<Z3RD_RESOURCE_SERVER>(record);
    if (!server) continue;
    if (const auto provider = FindProviderByName(server->model)) provider::ServerAdded(*provider, record);
  }
}

void CLORQResourceMgr::OnServersModified(const LORQ_RESOURCE_LIST& servers) {
  for (const LORQ_RESOURCE_PTR& record : servers) {
    const auto server = RecordCast<Z3RD_RESOURCE_SERVER>(record);
    if (!server) continue;
    if (const auto provider = FindProviderByName(server->model)) provider::ServerChanged(*provider, record);
  }
}

void CLORQResourceMgr::OnServersDeleted(const LORQ_RESOURCE_LIST& servers) {
  for (const LORQ_RESOURCE_PTR& record : servers) {
    if (!record) continue;
    const std::size_t point = record->oid.find('.');
    if (point == std::string::npos) continue;
    if (const auto provider = FindProviderByName(std::string_view(record->oid).substr(point + 1))) {
      provider::ServerDeleted(*provider, record);
    }
  }
}
