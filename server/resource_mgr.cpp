/*
 * Answers reads of resources from a main provider and a list of further ones. A look-up copies
 * provider pointers under a shared stateLock_ and calls the store after letting the lock go, so a
 * slow read does not hold up a load or an unload. A single OID goes to the provider whose name
 * begins it, while searches and listings ask the main provider first and the further ones after
 * it. During the start's hand-out, full records already listed stand in for a read of the store.
 * LoadProviders has to run first: before it there is no provider, and look-ups find nothing.
 */
#include "server/resource_mgr.h"

#include <sstream>

#include "core/option_file.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "server/local_addresses.h"
#include "server/provider_calls.h"
#include "server/resource_replay.h"

CLORQResourceMgr::CLORQResourceMgr() : CLORQResourceMgr([] { return CResDB::CreateBuiltIn(); }, BroadcasterPoster()) {}

// The factory is only kept here and runs in LoadProviders, so constructing a manager opens no
// store. The poster is held by reference and must outlive the manager.
CLORQResourceMgr::CLORQResourceMgr(ProviderFactory createMainProvider, IMsgPoster& poster)
    : createMainProvider_(std::move(createMainProvider)), poster_(poster) {}

CLORQResourceMgr::~CLORQResourceMgr() = default;

// ---- providers ----

void CLORQResourceMgr::LoadProviders() {
  std::unique_lock guard(stateLock_);
  if (providersLoaded_) return;
  // Set before the factory runs, so a store that could not be opened is not tried again. It also
  // stays set after UnloadProviders, so a later load does nothing. The factory runs under the
  // exclusive lock and must not call back into methods that take stateLock_.
  providersLoaded_ = true;
  mainProvider = createMainProvider_ ? createMainProvider_() : nullptr;
}

void CLORQResourceMgr::UnloadProviders() {
  // Declared outside the locked block: the pointers are taken out under the lock, but closing and
  // freeing happen after it, so look-ups do not wait for the shut-down.
  ProviderSet released;
  {
    std::unique_lock guard(stateLock_);
    released.main = std::move(mainProvider);
    released.extra.swap(extraProviders);
  }
  // A provider is freed (with its table and module) when the last call that copied it returns.
  for (const auto& provider : released.extra) provider::Close(*provider);
}

bool CLORQResourceMgr::HasMainProvider() const {
  std::shared_lock guard(stateLock_);
  return mainProvider != nullptr;
}

std::shared_ptr<CResDB> CLORQResourceMgr::MainProvider() const {
  std::shared_lock guard(stateLock_);
  return mainProvider;
}

CLORQResourceMgr::ProviderSet CLORQResourceMgr::Providers() const {
  // Both are copied under one lock, so they belong to the same moment, and the copies keep the
  // providers alive if UnloadProviders runs meanwhile.
  std::shared_lock guard(stateLock_);
  return {mainProvider, extraProviders};
}

std::shared_ptr<CResDB> CLORQResourceMgr::SelectProvider(const std::string& text) const {
  std::shared_lock guard(stateLock_);
  for (const auto& provider : extraProviders) {
    const std::string& name = provider->Name();
    // A provider named "AB" takes "ab.17" but not "a". An empty name would begin every text, so it
    // is skipped. The first match in list order wins, which matters when one name begins another.
    if (!name.empty() && text.size() >= name.size() && platform::EqualsNoCase(std::string_view(text).substr(0, name.size()), name)) {
      return provider;
    }
  }
  return mainProvider;
}

std::shared_ptr<CResDB> CLORQResourceMgr::FindProviderByName(std::string_view name) const {
  std::shared_lock guard(stateLock_);
  // Compares whole names, not beginnings, and does not fall back on the main provider: null means
  // no match.
  std::shared_ptr<CResDB> found;
  for (const auto& provider : extraProviders) {
    if (platform::EqualsNoCase(provider->Name(), name)) found = provider;  // the last one wins
  }
  return found;
}

// ---- incompatible applications ----

void CLORQResourceMgr::LoadIncompatibleApps() {
  std::ostringstream optionXml;
  std::set<std::string> names;
  // The option is read and parsed before the lock is taken, so look-ups do not wait for the file.
  // On failure names stays empty and replaces the earlier list.
  if (GetLocalOptionXml(kIncompatibleAppsOption, optionXml)) names = ReadIncompatibleAppNames(optionXml.str());
  std::unique_lock guard(stateLock_);
  incompatibleApps = std::move(names);
  // Built under the same lock as the list, because IsIncompatibleApp searches this index and not
  // the list.
  incompatibleIndex = NoCaseTextSet(incompatibleApps.begin(), incompatibleApps.end());
}

bool CLORQResourceMgr::IsIncompatibleApp(std::string_view command) const {
  std::shared_lock guard(stateLock_);
  return NamesIncompatibleApp(incompatibleIndex, command);
}

void CLORQResourceMgr::GetLocalIpAddresses(std::vector<std::string>& out) { AppendLocalIpAddresses(out); }

// ---- lookups ----

LORQ_RESOURCE_PTR CLORQResourceMgr::GetResource(std::int32_t type, const std::string& oid, bool full, bool flag1,
                                                bool flag2) const {
  return GetResourceFrom(oid, type, full, flag1, flag2);
}

LORQ_RESOURCE_PTR CLORQResourceMgr::GetResourceFrom(const std::string& oid, std::int32_t type, bool full, bool flag1,
                                                    bool flag2) const {
  const std::shared_ptr<CResDB> provider = SelectProvider(oid);
  if (!provider) return nullptr;
  // The hand-out's records are full ones, so a request for a brief record goes to the provider.
  if (full) {
    if (LORQ_RESOURCE_PTR listed = ReplayedResource(type, oid)) return listed;
  }
  return provider->GetResource(type, full, flag1, flag2, oid);
}

RESULT_PAIR CLORQResourceMgr::LookUpResource(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& found) const {
  found = nullptr;
  const std::shared_ptr<CResDB> provider = SelectProvider(oid);
  if (!provider) return resmgr::Result(resmgr::kNoProvider);
  if ((found = ReplayedResource(type, oid))) return resmgr::Result(0);
  const RESULT_PAIR result = provider->LookUp(type, true, false, true, oid, found);
  if (found) return resmgr::Result(0);
  // A store that reports success but gives no record is answered as kNotFound, so success here
  // means that found is set.
  return result.Failed() ? result : resmgr::Result(resmgr::kNotFound);
}

std::string CLORQResourceMgr::ShownResourceName(std::int32_t type, const std::string& oid) const {
  const std::shared_ptr<CResDB> provider = SelectProvider(oid);
  if (!provider) return {};
  bool found = false;
  std::string name;
  // Without a result from this call the name comes from the brief record below. A result that
  // failed or found nothing gives an empty name, with no second attempt.
  if (const auto result = provider::ReadShownName(*provider, type, oid, found, name)) {
    return result->Succeeded() && found ? name : std::string();
  }
  const LORQ_RESOURCE_PTR brief = provider->GetResource(type, false, false, true, oid);
  return brief ? ShownName(brief->name) : std::string();
}

RESULT_PAIR CLORQResourceMgr::QueryResources(const LORQ_RESOURCE_LIST& requests, std::int32_t type, bool full,
                                             LORQ_RESOURCE_LIST& out, RESOURCE_OPRESULT_LIST& results) const {
  if (requests.empty()) return resmgr::Result(0);
  // results may already hold items of earlier calls. With 3 in it, first is 3 and the summary
  // covers the items from index 3 on.
  const std::size_t first = results.size();
  const ProviderSet providers = Providers();
  std::map<std::shared_ptr<CResDB>, LORQ_RESOURCE_LIST> byOid;
  // The map is ordered by pointer, which differs from run to run; this list keeps the order in
  // which the providers were first needed.
  std::vector<std::shared_ptr<CResDB>> oidGroupOrder;
  LORQ_RESOURCE_LIST byName;
  for (const LORQ_RESOURCE_PTR& request : requests) {
    if (!request) continue;
    if (request->type == restype::kNotSupported) {
      results.push_back({resmgr::Result(0), request});
    } else if (!request->oid.empty()) {
      // Resource servers are looked up in the main provider whatever their OID begins with. A null
      // provider makes a group too, whose requests end as kNotFound.
      std::shared_ptr<CResDB> provider = type == restype::kResourceServer ? providers.main : SelectProvider(request->oid);
      auto [group, added] = byOid.try_emplace(provider);
      if (added) oidGroupOrder.push_back(provider);
      group->second.push_back(request);
    } else if (!request->name.empty()) {
      byName.push_back(request);
    } else {
      results.push_back({resmgr::Result(resmgr::kNothingToDo), request});
    }
  }

  // Whatever is still in the request list after the listing counts as not found, so the list
  // passed to the provider must be the one passed here.
  auto takeFound = [&](LORQ_RESOURCE_LIST& found, LORQ_RESOURCE_LIST& leftOver) {
    for (LORQ_RESOURCE_PTR& record : found) {
      out.push_back(record);
      results.push_back({resmgr::Result(0), record});
    }
    for (LORQ_RESOURCE_PTR& request : leftOver) results.push_back({resmgr::Result(resmgr::kNotFound), request});
  };

  if (!byName.empty()) {
    LORQ_RESOURCE_LIST found;
    if (providers.main) provider::ListByNames(*providers.main, type, full, byName, found);
    // The further providers are asked only while names are left over.
    for (const auto& extra : providers.extra) {
      if (byName.empty()) break;
      provider::ListByNames(*extra, type, full, byName, found);
    }
    takeFound(found, byName);
  }
  for (const auto& provider : oidGroupOrder) {
    LORQ_RESOURCE_LIST& group = byOid[provider];
    LORQ_RESOURCE_LIST found;
    if (provider) provider::ListByOids(*provider, type, full, group, found);
    takeFound(found, group);
  }
  return SummarizeResults(results, first);
}

LORQ_RESOURCE_PTR CLORQResourceMgr::FindResource(std::int32_t type, const std::set<std::string>& context) const {
  const ProviderSet providers = Providers();
  if (providers.main) {
    if (LORQ_RESOURCE_PTR found = providers.main->FindResource(context, type)) return found;
  }
  for (const auto& extra : providers.extra) {
    if (LORQ_RESOURCE_PTR found = extra->FindResource(context, type)) return found;
  }
  return nullptr;
}

std::shared_ptr<const CResourceReplay::ListedByType> CLORQResourceMgr::StartListing() const {
  std::shared_ptr<CResourceReplay> start;
  {
    std::shared_lock guard(stateLock_);
    start = startRecords_;
  }
  const CResourceReplay::ListedByType* listed = start ? start->UnchangedListing() : nullptr;
  // The pointer returned refers to the listing but shares ownership of the whole replay, so the
  // listing stays alive for the caller even if startRecords_ is reset meanwhile.
  return listed ? std::shared_ptr<const CResourceReplay::ListedByType>(std::move(start), listed) : nullptr;
}

RESULT_PAIR CLORQResourceMgr::EnumAllResources(std::int32_t type, bool full, LORQ_RESOURCE_LIST& out) const {
  const ProviderSet providers = Providers();
  // The main provider is required: without it the further ones are not asked either.
  if (!providers.main) return resmgr::Result(resmgr::kNoProvider);
  if (const auto listed = StartListing()) {
    provider::ListAllAmong(*providers.main, kLocalAdminOid, type, full, *listed, out);
  } else {
    provider::ListAll(*providers.main, kLocalAdminOid, type, full, out);
  }
  for (const auto& extra : providers.extra) provider::ListAll(*extra, kLocalAdminOid, type, full, out);
  return resmgr::Result(0);
}

RESULT_PAIR CLORQResourceMgr::EnumResourcesByGroup(const std::string& groupOid, std::int32_t& memberType,
                                                   LORQ_RESOURCE_LIST& members, LORQ_RESOURCE_LIST& groups) const {
  const ProviderSet providers = Providers();
  if (!providers.main) return resmgr::Result(resmgr::kNoProvider);
  if (const auto listed = StartListing()) {
    provider::ListByGroupAmong(*providers.main, kLocalAdminOid, groupOid, *listed, memberType, members, groups);
  } else {
    provider::ListByGroup(*providers.main, kLocalAdminOid, groupOid, false, memberType, members, groups);
  }
  for (const auto& extra : providers.extra) {
    std::int32_t extraType = 0;
    LORQ_RESOURCE_LIST extraMembers, extraGroups;
    provider::ListByGroup(*extra, kLocalAdminOid, groupOid, false, extraType, extraMembers, extraGroups);
    // A group has one member type. If it is still 0 after the main provider, the first further
    // provider with another value sets it, and lists of a different type are dropped: after 0 from
    // main, 3 and then 5 keep 3 and skip the second.
    if (memberType == 0) memberType = extraType;
    if (extraType != memberType) continue;
    members.insert(members.end(), extraMembers.begin(), extraMembers.end());
    groups.insert(groups.end(), extraGroups.begin(), extraGroups.end());
  }
  return resmgr::Result(0);
}
