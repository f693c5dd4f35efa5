#pragma once
// The priority buckets into which a node's upstream sources are sorted before a search tries them: ten
// buckets, each with list A (sources whose output carries routes) and list B (free sources). Within a list
// the sources put to the front come first, the last of them first, then those put to the back in the
// order they came. A node's sources are sorted at every step of every search, mostly into one list and in
// the order they come: they are written straight into the caller's list, and moved only when they did not
// come in their final order, which is then worked out from a key per source.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spathgraph/candidate_enumeration.h"

class CandidateBuckets {
 public:
  enum List { kInUse = 0, kFree = 1 };
  static constexpr int kBuckets = 10;

  // The sources go after what result holds; expected: about how many will come.
  CandidateBuckets(SPATH_CANDIDATE_LIST& result, std::size_t expected);
  CandidateBuckets(const CandidateBuckets&) = delete;
  CandidateBuckets& operator=(const CandidateBuckets&) = delete;

  void Put(int bucket, List list, bool front, SPATH_CANDIDATE candidate);
  // A source on the primary path of a fan-out takes over: every source so far is dropped but the earlier
  // sources on that path (a splitter feeds several inputs of one node; each of its outputs must stay
  // reachable), and this one goes after them, at the back of bucket 0's list A.
  void PutShared(SPATH_CANDIDATE candidate);
  // Puts the sources into their trying order; nothing may be put afterwards.
  void Finish();

 private:
  static constexpr int kSlots = kBuckets * 2;  // slot: bucket * 2 + list
  // While the sources come in their final order, each slot holds a run of them: a source put to the
  // front may only begin a run (a second one would go before it).
  struct Run {
    std::uint32_t start;  // its first source, counted from first_
    std::uint8_t slot;
    bool front;  // its first source was put to the front
  };
  struct Key {
    std::uint8_t slot;
    bool front;
  };
  std::size_t Count() const { return result_.size() - first_; }
  // Leaves the runs for a key per source, once a source came out of order.
  void KeyEverySource();

  SPATH_CANDIDATE_LIST& result_;
  const std::size_t first_;  // where the sources begin in result_
  std::size_t shared_ = 0;   // the sources of the primary path, all at the beginning
  std::array<Run, kSlots> runs_;
  std::size_t runCount_ = 0;
  bool keyed_ = false;     // the sources are out of order: keys_ holds one key per source
  std::vector<Key> keys_;  // only once out of order
  std::vector<std::uint32_t> order_;  // Finish's work, only once out of order
};
