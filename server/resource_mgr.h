#pragma once
// The resource manager: the one front through which every component reads and changes resources. It holds
// the resource providers (the built-in one over Resource.db, and the list of further ones that nothing
// fills in this program), checks changes, writes each batch through one provider in one transaction,
// tells the observers of each resource type and posts one message per changed resource.
//
// Any thread may call it. Its own state (providers, option lists, observers) is guarded; each batch of
// changes is written under a lock of its own, and the observers run after that lock is let go, on the
// caller's thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/lorq_resource.h"
#include "core/resource_delegate.h"
#include "core/result_pair.h"
#include "core/singleton.h"
#include "server/incompatible_apps.h"
#include "server/msg_poster.h"
#include "server/resource_change.h"
#include "resdb/resdb_provider.h"
#include "server/resource_opresult.h"

// Told of matrix scripts once they are stored, so that live device controllers of those models take them.
class IMatrixScriptListener {
 public:
  virtual ~IMatrixScriptListener() = default;
  virtual void UpdateScripts(const KEYED_TEXT_LIST& scripts) = 0;
};

// Result codes of the resource manager (module 0x10001).
namespace resmgr {
inline constexpr std::uint32_t kNoProvider = 0x1000;          // no provider serves the request
inline constexpr std::uint32_t kNothingToDo = 0x1012;         // no OID and no name; no type; nothing to store
inline constexpr std::uint32_t kNotFound = 0x2006;
inline constexpr std::uint32_t kTypeNotSupported = 0x2008;    // type 0, or a record that is not of its type's class
inline constexpr std::uint32_t kWrongGroupType = 0x2009;      // type differs from the parent group's member type
inline constexpr std::uint32_t kServerNotLocal = 0x2015;      // internal resource server on another host
inline constexpr std::uint32_t kIncompatibleApp = 0x2017;
inline constexpr std::uint32_t kCommandMissing = 0x2018;
inline constexpr std::uint32_t kNotWritten = kResultAllBits;  // the provider lacks the write entry
constexpr RESULT_PAIR Result(std::uint32_t code) { return {code, result_module::kServer}; }
}  // namespace resmgr

inline constexpr const char* kLocalAdminOid = "ZEMB_CLIENT.admin";
inline constexpr const char* kIncompatibleAppsOption = "IncompatibleApplications";
inline constexpr const char* kInternalServerMarker = "INTERLORQ.";

class CResourceReplay;

class CLORQResourceMgr : public CSingleton<CLORQResourceMgr> {
 public:
  using ProviderFactory = std::function<std::shared_ptr<CResDB>()>;
  using ObserverPtr = std::unique_ptr<IRESOURCEDELEGATE>;

  CLORQResourceMgr();  // the process uses Instance(): the built-in provider, posting to the broadcaster
  CLORQResourceMgr(ProviderFactory createMainProvider, IMsgPoster& poster);
  ~CLORQResourceMgr() override;

  // ---- providers ----
  // Once per manager: creates the main provider (empty when the store cannot be opened).
  void LoadProviders();
  // Closes and frees the further providers and lets go of the main provider.
  void UnloadProviders();
  bool HasMainProvider() const;
  // The main provider, for callers that reach a provider entry the manager does not front.
  std::shared_ptr<CResDB> MainProvider() const;

  // ---- incompatible applications ----
  // Reads the option "IncompatibleApplications" of the option file; a missing or unreadable option leaves
  // the list empty.
  void LoadIncompatibleApps();
  bool IsIncompatibleApp(std::string_view command) const;
  // This host's IPv4 addresses, then "127.0.0.1".
  static void GetLocalIpAddresses(std::vector<std::string>& out);

  // ---- lookups ----
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid, bool full = true, bool flag1 = false,
                                bool flag2 = true) const;
  LORQ_RESOURCE_PTR GetResourceFrom(const std::string& oid, std::int32_t type, bool full = true, bool flag1 = false,
                                    bool flag2 = true) const;
  // The full record with the reason when there is none: {0x2006} when the store does not hold it, {0x1000}
  // without a provider (before the start or after the shut-down), else the store's own failure.
  RESULT_PAIR LookUpResource(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& found) const;
  // The record's name as the screen shows it (ShownName), read no further than that where the provider can;
  // empty when the store holds no such record or cannot read it.
  std::string ShownResourceName(std::int32_t type, const std::string& oid) const;
  // Looks up each request by OID or else by name; one result item per request, in request order.
  RESULT_PAIR QueryResources(const LORQ_RESOURCE_LIST& requests, std::int32_t type, bool full,
                             LORQ_RESOURCE_LIST& out, RESOURCE_OPRESULT_LIST& results) const;
  // The first resource of the type whose extra values hold every text of context.
  LORQ_RESOURCE_PTR FindResource(std::int32_t type, const std::set<std::string>& context) const;
  RESULT_PAIR EnumAllResources(std::int32_t type, bool full, LORQ_RESOURCE_LIST& out) const;
  RESULT_PAIR EnumResourcesByGroup(const std::string& groupOid, std::int32_t& memberType,
                                   LORQ_RESOURCE_LIST& members, LORQ_RESOURCE_LIST& groups) const;
  // Model names that have XML user-interface texts of the type, appended, then the whole list sorted in
  // natural order.
  RESULT_PAIR EnumXmlUiModels(std::int32_t type, std::vector<std::string>& names) const;

  // ---- keyed texts ----
  RESULT_PAIR GetResData(const std::string& key, KEYED_TEXT_LIST& rows) const;
  RESULT_PAIR SetResData(const std::string& key, const KEYED_TEXT_LIST& rows);
  // keys is emptied in every case.
  RESULT_PAIR DeleteResData(const std::string& key, std::vector<std::string>& keys);
  // Null removes it.
  void SetMatrixScriptListener(IMatrixScriptListener* listener);

  // ---- changes ----
  // Posts the messages of the resources added; messages is empty afterwards.
  RESULT_PAIR AddResources(const std::string& userOid, const std::string& groupOid, const LORQ_RESOURCE_LIST& resources,
                           RESOURCE_OPRESULT_LIST& results, VMSG_LIST& messages);
  // Leaves the messages in the caller's list. The modify observers run when notify is set, and always for
  // matrices.
  RESULT_PAIR ModifyResources(RESOURCE_OPRESULT_LIST& results, std::int32_t type, const LORQ_RESOURCE_LIST& resources,
                              VMSG_LIST& messages, bool notify);
  // One resource, its messages posted.
  RESULT_PAIR ModifyResource(const LORQ_RESOURCE_PTR& resource, bool notify);
  // Posts the messages of the resources deleted; messages is empty afterwards.
  RESULT_PAIR DeleteResources(const std::string& userOid, const LORQ_RESOURCE_LIST& resources,
                              RESOURCE_OPRESULT_LIST& results, VMSG_LIST& messages);
  RESULT_PAIR ValidateResource(const LORQ_RESOURCE_PTR& resource) const;
  // The changes, in order, in one transaction through the main provider: every record is stored, or none
  // is. The first failure undoes the others: the record that failed keeps its answer, those written before
  // it get that answer too, and those after it were not written ({kResultAllBits}).
  // Only after the commit are the observers told and the messages posted, change by change, in one operator
  // action; the observers of modifications always run.
  RESULT_PAIR StoreChanges(const std::string& userOid, const RESOURCE_CHANGE_LIST& changes,
                           RESOURCE_OPRESULT_LIST& results);

  // ---- observers ----
  // The manager owns the delegate from now on; there is no removal.
  void AddAddObserver(std::int32_t type, ObserverPtr observer);
  void AddModifyObserver(std::int32_t type, ObserverPtr observer);
  void AddDeleteObserver(std::int32_t type, ObserverPtr observer);
  // Hands each type's resources, in ascending type order, to that type's observers in registration order, all
  // in one operator action (platform/device_action.h), or in the one under way on this thread.
  void NotifyObservers(const std::map<std::int32_t, LORQ_RESOURCE_LIST>& byType, ResourceChange change) const;
  void NotifyObservers(std::int32_t type, const LORQ_RESOURCE_LIST& resources, ResourceChange change) const;
  // Hands every stored resource of each type that has add observers to them, as additions; no messages.
  // Every type is listed before the first is handed out; while they are handed out, on this thread, a
  // look-up of a full record of a listed type takes the record listed (ReplayedResource), until a change
  // is stored. With the main provider alone, the records listed of the types KeepStartRecordsOf names are
  // kept afterwards for the window's first views (EnumResourcesByGroup, EnumAllResources), until
  // ForgetStartRecords or a change.
  void ReplayStoredResources();
  // The types whose records the window's first views list; none by default.
  void KeepStartRecordsOf(std::set<std::int32_t> types);
  // The window's views are up: the start's records are no longer kept for them.
  void ForgetStartRecords();
  // During that hand-out, on its thread: keeps work to run once every type has been handed out (before a
  // change stored meanwhile is handed on, if one is) and answers true; false, keeping nothing, otherwise.
  bool DeferUntilReplayed(std::function<void()> work);
  // Whether DeferUntilReplayed would keep work now.
  bool DefersUntilReplayed() const;
  // During that hand-out, on its thread: the full record of the type and OID that it listed, or null.
  LORQ_RESOURCE_PTR ReplayedResource(std::int32_t type, const std::string& oid) const;
  // Registers the manager's own observers of external resource servers.
  void RegisterServerObservers();
  void OnServersAdded(const LORQ_RESOURCE_LIST& servers);
  void OnServersModified(const LORQ_RESOURCE_LIST& servers);
  void OnServersDeleted(const LORQ_RESOURCE_LIST& servers);

 private:
  using ObserverList = std::vector<std::shared_ptr<IRESOURCEDELEGATE>>;
  using ObserverMap = std::map<std::int32_t, ObserverList>;
  struct ProviderSet {
    std::shared_ptr<CResDB> main;
    std::vector<std::shared_ptr<CResDB>> extra;
  };

  ProviderSet Providers() const;
  // The further provider whose name begins text (without case), else the main one.
  std::shared_ptr<CResDB> SelectProvider(const std::string& text) const;
  std::shared_ptr<CResDB> FindProviderByName(std::string_view name) const;
  std::shared_ptr<CResourceReplay> Replay() const;
  // The start's records by type, kept for the window's first views, while they are the store's and on the
  // start's thread; null otherwise.
  std::shared_ptr<const std::map<std::int32_t, LORQ_RESOURCE_LIST>> StartListing() const;
  // Makes the replay the one look-ups and deferrals find, while it lives.
  class ReplayPublished {
   public:
    ReplayPublished(CLORQResourceMgr& manager, std::shared_ptr<CResourceReplay> replay);
    ~ReplayPublished();
    ReplayPublished(const ReplayPublished&) = delete;
    ReplayPublished& operator=(const ReplayPublished&) = delete;

   private:
    CLORQResourceMgr& manager_;
  };
  // At the hand-out's end: keeps the replay's records of the types KeepStartRecordsOf names, while they are
  // the store's (not with further providers).
  void KeepStartRecords(const std::shared_ptr<CResourceReplay>& replay);
  // A change is about to be stored: the replay's records may no longer be the store's, and what observers
  // put off until the replay's end runs now, before the change is handed on.
  void LeaveReplayForChange();
  void AddObserver(ObserverMap& map, std::int32_t type, ObserverPtr observer);
  ObserverMap& MapOf(ResourceChange change);
  const ObserverMap& MapOf(ResourceChange change) const;

  ProviderFactory createMainProvider_;
  IMsgPoster& poster_;

  mutable std::shared_mutex stateLock_;  // guards everything below up to writeLock_
  bool providersLoaded_ = false;
  std::shared_ptr<CResDB> mainProvider;
  std::vector<std::shared_ptr<CResDB>> extraProviders;
  std::set<std::string> incompatibleApps;
  NoCaseTextSet incompatibleIndex;
  ObserverMap addObservers, modifyObservers, deleteObservers;
  IMatrixScriptListener* scriptListener_ = nullptr;
  std::shared_ptr<CResourceReplay> replay_;  // while the start hands out the stored resources
  // The start's records after the hand-out, which the window's first views take on the start's thread
  // instead of reading the store again, until the window is up or a change is stored.
  std::shared_ptr<CResourceReplay> startRecords_;
  std::set<std::int32_t> startRecordTypes_;

  // One batch of changes at a time in the store, so that two threads' batches do not fight over it.
  std::mutex writeLock_;
};
