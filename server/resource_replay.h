#pragma once
// The start's hand-out of every stored resource to the observers, while it runs: the records it listed,
// which a look-up on its thread takes instead of reading the store again (a wall engine its units, the
// route graph a unit another unit's input is cabled to), and the work observers put off until every type
// has been handed out (the route graph, built from the whole set at once).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/lorq_resource.h"
#include "resdb/key_set.h"

class CResourceReplay {
 public:
  using ListedByType = std::map<std::int32_t, LORQ_RESOURCE_LIST>;
  // listed: the records by type; the calling thread is the replay's.
  explicit CResourceReplay(ListedByType listed);
  CResourceReplay(const CResourceReplay&) = delete;
  CResourceReplay& operator=(const CResourceReplay&) = delete;

  // The records listed of a type (empty when none).
  const LORQ_RESOURCE_LIST& Listed(std::int32_t type);

  bool OnReplayThread() const { return std::this_thread::get_id() == thread_; }
  // On the replay's thread, the record listed of the type whose OID matches without ASCII case, as the
  // store matches OIDs; null when none or several match, for an empty OID (a NULL one reads as empty too),
  // on another thread, and once the store may have changed (StopLookUps).
  LORQ_RESOURCE_PTR Find(std::int32_t type, std::string_view oid);
  // On the replay's thread, every record listed, by type, while Find finds them; null otherwise.
  const ListedByType* UnchangedListing() const {
    return lookUps_ && OnReplayThread() ? &listed_ : nullptr;
  }
  // From now on Find finds nothing.
  void StopLookUps() { lookUps_ = false; }
  // Once the hand-out is over: forgets the records of every other type.
  void KeepOnly(const std::set<std::int32_t>& types);

  // On the replay's thread, keeps work to run once every type has been handed out and answers true; false
  // (nothing kept) elsewhere or once the deferred work has run.
  bool Defer(std::function<void()> work);
  // Whether Defer would keep work now.
  bool Defers() const { return OnReplayThread() && deferring_; }
  // Runs the work kept, in the order it came, and keeps no more.
  void RunDeferred();

 private:
  using ByOid = std::unordered_map<std::string_view, LORQ_RESOURCE_PTR, resdb::KeyHash, resdb::KeyEqual>;
  // The records of one type by OID, made on the first look-up of the type; an OID that several records
  // share without case maps to null.
  const ByOid* IndexOf(std::int32_t type);

  ListedByType listed_;
  const std::thread::id thread_;
  std::atomic<bool> lookUps_{true};
  std::unordered_map<std::int32_t, ByOid> indexes_;
  std::vector<std::function<void()>> deferred_;
  bool deferring_ = true;
};
