// Additions, changes and deletions of resources: checks, the batch write, observers and messages.
#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>

#include "core/device_records.h"
#include "core/group_record.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "platform/device_action.h"
#include "platform/text.h"
#include "resdb/sqlite_savepoint.h"
#include "server/provider_calls.h"
#include "server/resource_mgr.h"

namespace {

// Key in a signal's extra values; ValidateResource refuses signals of two output kinds when its
// text is missing or empty.
constexpr const char* kCommandExtraKey = "command";
// Key in an internal server's extra values; its text has to equal one of this host's addresses.
constexpr const char* kHostIpExtraKey = "HostIp";

using TypeMap = std::map<std::int32_t, LORQ_RESOURCE_LIST>;

bool IsInternalServer(const LORQ_RESOURCE_PTR& resource) {
  // The marker may stand anywhere in the OID and in either case, so "x.interlorq.7" counts. A null
  // resource is not internal.
  return resource && platform::FindNoCase(resource->oid, kInternalServerMarker) != std::string::npos;
}

// A group that arrives as a plain record travels on as a group record with the member type of the store.
LORQ_RESOURCE_PTR AsGroupRecord(const LORQ_RESOURCE& record, std::int32_t leaf) {
  // A new record is made and the caller's stays untouched. Only the OID and the name are carried
  // over; the member type has to come from the caller.
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = record.oid;
  group->name = record.name;
  group->type = restype::kGroup;
  group->leaf = leaf;
  return group;
}

bool IsPlainGroup(const LORQ_RESOURCE_PTR& resource) {
  // True when the type says group but the object is not of the group class, so it has no member
  // type of its own.
  return resource && resource->type == restype::kGroup && !RecordCast<GROUP_RESOURCE>(resource);
}

// One resource of a batch on its way through the write.
struct BatchEntry {
  // What the caller gets back. Its resource may be replaced by a group record, which observers and
  // messages then see instead of the one passed in.
  RESOURCE_OPRESULT item;
  std::string group;     // the group the store reports for it
  bool written = false;  // handed to the provider's write
};

// A failed commit took every write of the batch with it.
void MarkUncommitted(std::vector<BatchEntry>& entries, RESULT_PAIR commit) {
  for (BatchEntry& entry : entries) {
    // Entries that failed earlier keep their own reason. Internal servers were not handed to the
    // store, so their success stands even when the commit fails.
    if (entry.written && entry.item.result.Succeeded()) entry.item.result = commit;
  }
}

// Writes one batch through the provider on one connection, under the write lock: an entry per resource
// ({-1, 0x10001} until write decides), then one commit for all when the connection is given back; a
// failed commit fails every written entry.
// Returns whether the batch was committed.
bool WriteBatch(std::mutex& writeLock, const std::shared_ptr<CResDB>& provider, const LORQ_RESOURCE_LIST& resources,
                std::vector<BatchEntry>& entries, const std::function<void(BatchEntry&, provider::Connection)>& write) {
  // Held from opening the connection to the commit and released on return, so the callers notify
  // observers without it.
  std::lock_guard guard(writeLock);
  provider::Connection connection = provider ? provider::OpenConnection(*provider) : nullptr;
  for (const LORQ_RESOURCE_PTR& resource : resources) {
    // The reference holds until the next emplace_back, which may move the entries, so write must
    // not keep it.
    BatchEntry& entry = entries.emplace_back(BatchEntry{{resmgr::Result(resmgr::kNotWritten), resource}});
    if (!provider) {
      entry.item.result = resmgr::Result(resmgr::kNoProvider);
    } else if (!resource) {
      entry.item.result = resmgr::Result(resmgr::kNothingToDo);
    } else {
      // Called only with a provider and a resource present, which is why the callers' lambdas
      // dereference both without a test.
      write(entry, connection);
    }
  }
  const RESULT_PAIR commit = provider ? provider::CloseConnection(*provider, connection) : RESULT_PAIR{};
  if (commit.Failed()) MarkUncommitted(entries, commit);
  return commit.Succeeded();
}

// On change and deletion a plain group record reports the member type stored for its own OID.
void ReportPlainGroupAsGroup(BatchEntry& entry, const CResDB& provider, provider::Connection connection) {
  const LORQ_RESOURCE_PTR& resource = entry.item.resource;
  if (IsPlainGroup(resource)) {
    // Read on the batch's connection, so groups changed earlier in the batch are seen as they now
    // stand. A deletion has to do this before the record goes. The reference above names the field
    // replaced here, so a caller that still needs the old record copies the pointer first.
    entry.item.resource = AsGroupRecord(*resource, provider::GetGroupLeaf(provider, connection, resource->oid));
  }
}

void AppendResults(const std::vector<BatchEntry>& entries, RESOURCE_OPRESULT_LIST& results) {
  // Failed entries are passed on too, in the order of the batch.
  for (const BatchEntry& entry : entries) results.push_back(entry.item);
}

VMSG_PTR ResourceMessage(std::int32_t code, const LORQ_RESOURCE_PTR& resource, const std::string& group,
                         const std::string& user) {
  // A deletion travels as its own message class, the other changes as the base class.
  std::unique_ptr<MSG_RESOURCE> message =
      code == msgcode::MESSAGE_DELETE_RESOURCE ? std::make_unique<MSG_RESOURCE_DELETE>() : std::make_unique<MSG_RESOURCE>();
  message->code = code;
  message->resource = resource;
  message->group = group;
  message->user = user;
  return message;
}

// The write of one record of each kind on the batch's connection.
void WriteAddition(const CLORQResourceMgr& manager, const CResDB& provider, provider::Connection connection,
                   const std::string& userOid, const std::string& groupOid, std::optional<std::int32_t>& leaf,
                   BatchEntry& entry) {
  // Groups and servers may join a group of any member type; other records must match it, so a
  // signal sent to a group of matrices gets kWrongGroupType. The pointer is copied because the
  // entry's own may be replaced below.
  const LORQ_RESOURCE_PTR resource = entry.item.resource;
  RESULT_PAIR& result = entry.item.result;
  // Read at the first record and reused for the rest. The optional tells "not read yet" from a
  // member type of 0.
  if (!leaf) leaf = provider::GetGroupLeaf(provider, connection, groupOid);
  auto writeIt = [&] {
    // Set before the call, so that a failed commit also reaches this entry. The record written is
    // the entry's, which may be the group record made below.
    entry.written = true;
    provider::AddRes(provider, connection, userOid, groupOid, entry.item.resource, result);
  };
  auto validateAndWrite = [&] {
    result = manager.ValidateResource(resource);
    // An internal server that passes the check keeps its success without being stored.
    if (result.Succeeded() && !IsInternalServer(resource)) writeIt();
  };
  if (resource->type == restype::kNotSupported) {
    result = resmgr::Result(resmgr::kTypeNotSupported);
  } else if (resource->type == restype::kGroup || resource->type == restype::kResourceServer) {
    const bool typedRecord = RecordCast<GROUP_RESOURCE>(resource) || RecordCast<Z3RD_RESOURCE_SERVER>(resource);
    if (typedRecord) {
      validateAndWrite();
    } else if (resource->type == restype::kResourceServer) {
      // A server record without the server's fields would be stored as something it is not.
      result = resmgr::Result(resmgr::kTypeNotSupported);
    } else {
      // A new plain group takes the member type of the parent group, unlike on change and
      // deletion, where the type stored for its own OID counts.
      entry.item.resource = AsGroupRecord(*resource, *leaf);
      writeIt();
    }
  } else if (resource->type == *leaf) {
    validateAndWrite();
  } else {
    result = resmgr::Result(resmgr::kWrongGroupType);
  }
}

void WriteModification(const CLORQResourceMgr& manager, const CResDB& provider, provider::Connection connection,
                       BatchEntry& entry) {
  const LORQ_RESOURCE_PTR resource = entry.item.resource;  // the caller's record is what the store gets
  // Only the entry's record is replaced, for observers and messages.
  ReportPlainGroupAsGroup(entry, provider, connection);
  entry.item.result = manager.ValidateResource(resource);
  // Internal server records live only in memory: checked and announced, never stored.
  if (entry.item.result.Succeeded() && !IsInternalServer(resource)) {
    entry.written = true;
    // The store's answer overwrites the successful check, and entry.group receives the group that
    // the message will name.
    provider::ModRes(provider, connection, resource, entry.item.result, entry.group);
  }
}

void WriteDeletion(const CResDB& provider, provider::Connection connection, const std::string& userOid,
                   BatchEntry& entry, LORQ_RESOURCE_LIST& removedWith) {
  const LORQ_RESOURCE_PTR resource = entry.item.resource;
  ReportPlainGroupAsGroup(entry, provider, connection);
  if (IsInternalServer(resource)) {
    // There is nothing to delete in the store, but success lets the deletion reach the observers.
    entry.item.result = resmgr::Result(0);
  } else {
    entry.written = true;
    // removedWith gathers across the batch the resources that the store removes along with the
    // requested ones.
    provider::DelRes(provider, connection, userOid, resource, entry.item.result, entry.group, removedWith);
  }
}

// What the observers and the messages hear of the records of a batch that were stored.
void CollectAdditions(const std::vector<BatchEntry>& entries, const std::string& groupOid, const std::string& userOid,
                      TypeMap& added, VMSG_LIST& messages) {
  for (const BatchEntry& entry : entries) {
    if (entry.item.result.Failed()) continue;
    // Sorted by the type of the entry's record, which is what NotifyObservers takes. Internal
    // servers reach the observers but get no message.
    added[entry.item.resource->type].push_back(entry.item.resource);
    if (!IsInternalServer(entry.item.resource)) {
      // The group is the caller's, since an addition leaves entry.group empty.
      messages.push_back(ResourceMessage(msgcode::MESSAGE_ADD_RESOURCE, entry.item.resource, groupOid, userOid));
    }
  }
}

void CollectModifications(const std::vector<BatchEntry>& entries, TypeMap& modified, VMSG_LIST& messages) {
  for (const BatchEntry& entry : entries) {
    if (entry.item.result.Failed()) continue;
    if (!IsInternalServer(entry.item.resource)) {
      // The group is the one the store reported; no user is named.
      messages.push_back(ResourceMessage(msgcode::MESSAGE_MODIFY_RESOURCE, entry.item.resource, entry.group, ""));
    }
    modified[entry.item.resource->type].push_back(entry.item.resource);
  }
}

void CollectDeletions(const std::vector<BatchEntry>& entries, const LORQ_RESOURCE_LIST& removedWith, TypeMap& deleted,
                      VMSG_LIST& messages) {
  // Resources removed along with others go to the observers only, without messages, and ahead of
  // the requested ones of their type. The list must be empty when the deletion was not committed,
  // as nothing here checks that.
  for (const LORQ_RESOURCE_PTR& resource : removedWith) {
    if (resource) deleted[resource->type].push_back(resource);
  }
  for (const BatchEntry& entry : entries) {
    if (entry.item.result.Failed()) continue;
    deleted[entry.item.resource->type].push_back(entry.item.resource);
    if (!IsInternalServer(entry.item.resource)) {
      messages.push_back(ResourceMessage(msgcode::MESSAGE_DELETE_RESOURCE, entry.item.resource, entry.group, ""));
    }
  }
}

}  // namespace

RESULT_PAIR CLORQResourceMgr::ValidateResource(const LORQ_RESOURCE_PTR& resource) const {
  // Null passes here because the batch writers answer it themselves with kNothingToDo.
  if (!resource) return resmgr::Result(0);
  if (resource->type == restype::kSignal) {
    const auto signal = RecordCast<SIGNAL_RESOURCE>(resource);
    // A signal record that is not of the signal class, or has another output, passes unchecked.
    if (signal && (signal->output == sigtype::kQunda || signal->output == sigtype::kApp)) {
      const auto command = signal->extra.find(kCommandExtraKey);
      if (command == signal->extra.end() || command->second.empty()) return resmgr::Result(resmgr::kCommandMissing);
      // Only the kApp output is held against the list of incompatible applications; kQunda just
      // needs a command.
      if (signal->output == sigtype::kApp && IsIncompatibleApp(command->second)) {
        return resmgr::Result(resmgr::kIncompatibleApp);
      }
    }
  } else if (resource->type == restype::kResourceServer && IsInternalServer(resource)) {
    if (const auto server = RecordCast<Z3RD_RESOURCE_SERVER>(resource)) {
      const auto hostIp = server->extra.find(kHostIpExtraKey);
      if (hostIp != server->extra.end()) {
        std::vector<std::string> addresses;
        GetLocalIpAddresses(addresses);
        if (std::find(addresses.begin(), addresses.end(), hostIp->second) == addresses.end()) {
          return resmgr::Result(resmgr::kServerNotLocal);
        }
      }
    }
  }
  return resmgr::Result(0);
}

RESULT_PAIR CLORQResourceMgr::AddResources(const std::string& userOid, const std::string& groupOid,
                                           const LORQ_RESOURCE_LIST& resources, RESOURCE_OPRESULT_LIST& results,
                                           VMSG_LIST& messages) {
  // An empty batch returns before the replay is left, so the start's records stay in use.
  if (resources.empty()) return resmgr::Result(0);
  // Has to come before the write: afterwards look-ups could still take listed records that the
  // store no longer holds. No lock is held here, so the work put off until now may use the
  // manager.
  LeaveReplayForChange();
  const std::size_t first = results.size();
  // The parent group's OID picks the provider for the whole batch; the records' own OIDs play no
  // part.
  const std::shared_ptr<CResDB> provider = SelectProvider(groupOid);
  std::vector<BatchEntry> entries;
  std::optional<std::int32_t> leaf;  // the parent group's member type, read once on the batch's connection
  // The return value is not needed: a failed commit already stands in the entries, and the
  // collecting step skips those.
  WriteBatch(writeLock_, provider, resources, entries, [&](BatchEntry& entry, provider::Connection connection) {
    WriteAddition(*this, *provider, connection, userOid, groupOid, leaf, entry);
  });
  AppendResults(entries, results);

  TypeMap added;
  CollectAdditions(entries, groupOid, userOid, added, messages);
  // Runs after the write lock is released, so an observer may store changes of its own; under the
  // lock that would deadlock. The messages follow once the observers have returned.
  NotifyObservers(added, ResourceChange::kAdd);
  if (!messages.empty()) poster_.PostMsgList(messages);
  messages.clear();
  return SummarizeResults(results, first);
}

RESULT_PAIR CLORQResourceMgr::ModifyResources(RESOURCE_OPRESULT_LIST& results, std::int32_t type,
                                              const LORQ_RESOURCE_LIST& resources, VMSG_LIST& messages, bool notify) {
  if (resources.empty()) return resmgr::Result(0);
  LeaveReplayForChange();
  const std::size_t first = results.size();
  // The first resource picks the provider for the whole batch, so a caller should not mix OIDs of
  // different providers. A null first resource means the main provider.
  const std::shared_ptr<CResDB> provider =
      type == restype::kResourceServer || !resources.front() ? MainProvider() : SelectProvider(resources.front()->oid);
  std::vector<BatchEntry> entries;
  WriteBatch(writeLock_, provider, resources, entries, [&](BatchEntry& entry, provider::Connection connection) {
    WriteModification(*this, *provider, connection, entry);
  });
  AppendResults(entries, results);

  TypeMap modified;
  CollectModifications(entries, modified, messages);
  // The test looks at the type passed in, not at the records. The messages are collected either
  // way and left for the caller to post.
  if (notify || type == restype::kMatrix) NotifyObservers(modified, ResourceChange::kModify);
  return SummarizeResults(results, first);
}

RESULT_PAIR CLORQResourceMgr::ModifyResource(const LORQ_RESOURCE_PTR& resource, bool notify) {
  if (!resource) return resmgr::Result(0);
  RESOURCE_OPRESULT_LIST results;
  VMSG_LIST messages;
  // Goes through the batch path with a list of one, so the checks, the lock and the observers are
  // the same.
  const RESULT_PAIR summary = ModifyResources(results, resource->type, {resource}, messages, notify);
  if (!messages.empty()) poster_.PostMsgList(messages);
  return summary;
}

RESULT_PAIR CLORQResourceMgr::DeleteResources(const std::string& userOid, const LORQ_RESOURCE_LIST& resources,
                                              RESOURCE_OPRESULT_LIST& results, VMSG_LIST& messages) {
  if (resources.empty()) return resmgr::Result(0);
  LeaveReplayForChange();
  const std::size_t first = results.size();
  const LORQ_RESOURCE_PTR& lead = resources.front();
  // As with modifications, the first resource decides for the batch.
  const std::shared_ptr<CResDB> provider =
      !lead || lead->type == restype::kResourceServer ? MainProvider() : SelectProvider(lead->oid);
  std::vector<BatchEntry> entries;
  LORQ_RESOURCE_LIST removedWith;
  const bool committed =
      WriteBatch(writeLock_, provider, resources, entries, [&](BatchEntry& entry, provider::Connection connection) {
        WriteDeletion(*provider, connection, userOid, entry, removedWith);
      });
  // A failed commit brings these resources back, so the observers must not hear of them. The
  // requested ones are held back by their failed results.
  if (!committed) removedWith.clear();
  AppendResults(entries, results);

  TypeMap deleted;
  CollectDeletions(entries, removedWith, deleted, messages);
  NotifyObservers(deleted, ResourceChange::kDelete);
  if (!messages.empty()) poster_.PostMsgList(messages);
  messages.clear();
  return SummarizeResults(results, first);
}

RESULT_PAIR CLORQResourceMgr::StoreChanges(const std::string& userOid, const RESOURCE_CHANGE_LIST& changes,
                                           RESOURCE_OPRESULT_LIST& results) {
  LeaveReplayForChange();
  const std::size_t first = results.size();
  // Keeps the entries of one change apart, so that each can be announced by itself later. It
  // refers to the caller's change, which outlives the call.
  struct Step {
    const RESOURCE_CHANGE& change;
    std::vector<BatchEntry> entries;
    LORQ_RESOURCE_LIST removedWith;
  };
  std::vector<Step> steps;
  RESULT_PAIR failure = resmgr::Result(0);
  {
    std::lock_guard guard(writeLock_);
    // The main provider takes every change, whatever the OIDs begin with, because one transaction
    // cannot span two stores.
    const std::shared_ptr<CResDB> provider = MainProvider();
    provider::Connection connection = provider ? provider::OpenConnection(*provider) : nullptr;
    // Without a transaction of its own the set could not be undone: nothing is written then.
    if (!connection) failure = resmgr::Result(resmgr::kNoProvider);
    // A savepoint inside the connection's transaction: unless it is committed, ending it undoes
    // what was written since.
    std::optional<CSQLiteSavepoint> whole;
    try {
      if (connection) whole.emplace(*connection);
    } catch (const CppSQLite3Exception&) {
      failure = resmgr::Result(resmgr::kNotWritten);
    }
    for (const RESOURCE_CHANGE& change : changes) {
      Step& step = steps.emplace_back(Step{change, {}, {}});
      // Starts empty for each change, since each may add to a different group.
      std::optional<std::int32_t> leaf;
      for (const LORQ_RESOURCE_PTR& resource : change.resources) {
        // An entry is made even after a failure, so that results gets an item for every record,
        // the unwritten ones with kNotWritten.
        BatchEntry& entry = step.entries.emplace_back(BatchEntry{{resmgr::Result(resmgr::kNotWritten), resource}});
        if (failure.Failed()) continue;
        if (!resource) {
          entry.item.result = resmgr::Result(resmgr::kNothingToDo);
        } else if (change.kind == ResourceChange::kAdd) {
          WriteAddition(*this, *provider, connection, userOid, change.groupOid, leaf, entry);
        } else if (change.kind == ResourceChange::kModify) {
          WriteModification(*this, *provider, connection, entry);
        } else {
          WriteDeletion(*provider, connection, userOid, entry, step.removedWith);
        }
        // The first failure stops the writing. If A is written, B fails with kWrongGroupType and C
        // follows, C keeps kNotWritten and A later takes B's code.
        if (entry.item.result.Failed()) failure = entry.item.result;
      }
    }
    try {
      // Kept only whole; otherwise the provider commits an empty transaction.
      if (whole && failure.Succeeded()) whole->Commit();
    } catch (const CppSQLite3Exception&) {
      failure = resmgr::Result(resmgr::kNotWritten);
    }
    // Must end before the connection is closed, because undoing the writes still needs it.
    whole.reset();
    const RESULT_PAIR commit = provider ? provider::CloseConnection(*provider, connection) : RESULT_PAIR{};
    // An earlier failure is kept, since it names the cause; the commit's result counts only if
    // nothing failed before.
    if (failure.Succeeded() && commit.Failed()) failure = commit;
  }
  for (Step& step : steps) {
    if (failure.Failed()) {
      for (BatchEntry& entry : step.entries) {
        // Replaces successes only, so the record that failed keeps its own answer. Internal
        // servers are covered too, unlike in a single batch, because the set holds as a whole or
        // not at all.
        if (entry.item.result.Succeeded()) entry.item.result = failure;
      }
    }
    AppendResults(step.entries, results);
  }
  // Past this point the whole set is committed; on failure neither observers nor messages learn of
  // it.
  if (failure.Failed()) return failure;

  // Each change is announced as its own batch would announce it, in the order of the changes; stored as one,
  // they are one operator action.
  const platform::DeviceAction action;
  for (const Step& step : steps) {
    TypeMap changed;
    VMSG_LIST messages;
    switch (step.change.kind) {
      case ResourceChange::kAdd: CollectAdditions(step.entries, step.change.groupOid, userOid, changed, messages); break;
      case ResourceChange::kModify: CollectModifications(step.entries, changed, messages); break;
      case ResourceChange::kDelete: CollectDeletions(step.entries, step.removedWith, changed, messages); break;
    }
    // Observers and messages of one change are finished before the next begins, so an addition
    // followed by a deletion is heard in that order.
    NotifyObservers(changed, step.change.kind);
    if (!messages.empty()) poster_.PostMsgList(messages);
  }
  return SummarizeResults(results, first);
}
