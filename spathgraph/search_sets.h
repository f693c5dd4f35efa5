#pragma once
// The sets a route search carries down its recursion: nodes (dead, used, on the path, banned) and
// (node, port) pairs (forbidden inputs, busy outputs). They are asked for membership only: nothing that
// decides a route walks them, so their order (by address) never shows in a result.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include "core/result_pair.h"
#include "spathgraph/node_set.h"

class CSPathDevice;

struct SPathNodePort {
  const CSPathDevice* node = nullptr;
  std::int32_t port = 0;
  friend bool operator==(const SPathNodePort&, const SPathNodePort&) = default;
};
struct SPathNodePortHash {
  std::size_t operator()(const SPathNodePort& key) const {
    return std::hash<const void*>()(key.node) ^ (std::hash<std::int32_t>()(key.port) * 0x9E3779B97F4A7C15ull);
  }
};
using SPathNodePortSet = std::unordered_set<SPathNodePort, SPathNodePortHash>;

// A set that lies over another: it holds what was inserted into it and, below, everything the set under
// it holds at the time of asking. A search level hands such a layer down where its findings must not
// leak into the caller's set (IP-video branches, ZAV-ZOJ517x boards); dropping the layer forgets them
// without copying the caller's set.
template <typename Set>
class SPathLayeredSet {
 public:
  using Key = typename Set::key_type;

  // The bottom layer: inserts go into the caller's own set.
  explicit SPathLayeredSet(Set& bottom) : own_(&bottom) {}
  // A layer of its own over below.
  explicit SPathLayeredSet(const SPathLayeredSet* below) : own_(&storage_), below_(below) {}
  SPathLayeredSet(const SPathLayeredSet&) = delete;
  SPathLayeredSet& operator=(const SPathLayeredSet&) = delete;

  bool contains(const Key& key) const {
    for (const SPathLayeredSet* layer = this; layer; layer = layer->below_) {
      if (layer->own_->count(key)) return true;
    }
    return false;
  }
  // False when the key was already there (in any layer).
  bool insert(const Key& key) { return !contains(key) && own_->insert(key).second; }
  // Forgets what this layer added (the bottom layer's set is the caller's and stays).
  void Reset() { storage_.clear(); }

 private:
  Set storage_;
  Set* own_;
  const SPathLayeredSet* below_ = nullptr;
};

using SPathDeadSet = SPathLayeredSet<SPathNodeSet>;
using SPathForbiddenSet = SPathLayeredSet<SPathNodePortSet>;

// The input chosen on each ZAV-ZOJ517x board of the path.
using SPathBoardPorts = std::map<const CSPathDevice*, std::int32_t>;

// Models a preview node's rule names: IP video from them is preferred, once per path.
using SPathModelFilter = std::set<std::string>;

// The search's result codes (module 0x80001).
namespace spath_search {
inline constexpr std::uint32_t kNothingSearched = 0x1001;
inline constexpr std::uint32_t kNoSignal = 0x1002;
inline constexpr std::uint32_t kNoRoute = 0x1003;
inline constexpr std::uint32_t kModelRefused = 0x1005;
inline constexpr std::uint32_t kPortTaken = 0x1006;
inline constexpr std::uint32_t kHostBusy = 0x1007;
inline constexpr RESULT_PAIR kSuccess{0, result_module::kSignalPath};
inline constexpr RESULT_PAIR Code(std::uint32_t code) { return {code, result_module::kSignalPath}; }
inline constexpr RESULT_PAIR kNoRouteFound = Code(kNoRoute);
}  // namespace spath_search
