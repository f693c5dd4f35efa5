#pragma once
// The priority buckets into which a node's upstream sources are sorted before a search tries them: ten
// buckets, each with list A (sources whose output carries routes) and list B (free sources). Within a list
// the sources put to the front come first, the last of them first, then those put to the back in the
// order they came. A node's sources are sorted at every step of every search, mostly hundreds of them
// into one list: they are written straight into the caller's list, with a key byte each, and moved only
// when they did not come in their final order.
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
  static constexpr std::uint8_t kFront = 1;
  static constexpr std::uint8_t kShared = 2;
  static std::uint8_t Key(int slot, std::uint8_t flags) { return static_cast<std::uint8_t>(slot << 2 | flags); }
  static int SlotOf(std::uint8_t key) { return key >> 2; }

  SPATH_CANDIDATE_LIST& result_;
  const std::size_t first_;          // where the sources begin in result_
  std::vector<std::uint8_t> keys_;   // per source: its slot (bucket * 2 + list) and flags
  int lastSlot_ = -1;                // the highest slot so far
  bool inOrder_ = true;              // no source so far goes before one put earlier
};
