#include "spathgraph/candidate_buckets.h"

#include <array>
#include <iterator>
#include <utility>

CandidateBuckets::CandidateBuckets(SPATH_CANDIDATE_LIST& result, std::size_t expected)
    : result_(result), first_(result.size()) {
  result_.reserve(first_ + expected);
  keys_.reserve(expected);
}

void CandidateBuckets::Put(int bucket, List list, bool front, SPATH_CANDIDATE candidate) {
  const int slot = bucket * 2 + list;
  // A source put to the front goes before the earlier ones of its list, one put to the back after them.
  if (front ? lastSlot_ >= slot : lastSlot_ > slot) inOrder_ = false;
  if (slot > lastSlot_) lastSlot_ = slot;
  result_.push_back(std::move(candidate));
  keys_.push_back(Key(slot, front ? kFront : 0));
}

void CandidateBuckets::PutShared(SPATH_CANDIDATE candidate) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (!(keys_[i] & kShared)) continue;
    if (kept != i) result_[first_ + kept] = std::move(result_[first_ + i]);
    keys_[kept++] = keys_[i];
  }
  result_.erase(result_.begin() + static_cast<std::ptrdiff_t>(first_ + kept), result_.end());
  keys_.resize(kept);
  // What stays are shared sources, all at the back of slot 0 in the order they came.
  inOrder_ = true;
  lastSlot_ = 0;
  result_.push_back(std::move(candidate));
  keys_.push_back(Key(0, kShared));
}

void CandidateBuckets::Finish() {
  if (inOrder_) return;
  constexpr int kSlots = kBuckets * 2;
  std::array<std::uint32_t, kSlots> fronts{};
  std::array<std::uint32_t, kSlots> backs{};
  for (const std::uint8_t key : keys_) ++(key & kFront ? fronts : backs)[static_cast<std::size_t>(SlotOf(key))];
  // The next place of a slot's front sources (filled from its end down) and of its back sources.
  std::array<std::uint32_t, kSlots> frontAt{};
  std::array<std::uint32_t, kSlots> backAt{};
  std::uint32_t at = 0;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    frontAt[slot] = backAt[slot] = at + fronts[slot];
    at += fronts[slot] + backs[slot];
  }
  std::vector<std::uint32_t> source(keys_.size());  // per place in the trying order: where the source is
  for (std::uint32_t i = 0; i < keys_.size(); ++i) {
    const auto slot = static_cast<std::size_t>(SlotOf(keys_[i]));
    source[keys_[i] & kFront ? --frontAt[slot] : backAt[slot]++] = i;
  }
  SPATH_CANDIDATE_LIST ordered;
  ordered.reserve(keys_.size());
  const auto begin = result_.begin() + static_cast<std::ptrdiff_t>(first_);
  for (const std::uint32_t i : source) ordered.push_back(std::move(begin[i]));
  std::move(ordered.begin(), ordered.end(), begin);
}
