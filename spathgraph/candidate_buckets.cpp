#include "spathgraph/candidate_buckets.h"

#include <iterator>
#include <utility>

CandidateBuckets::CandidateBuckets(SPATH_CANDIDATE_LIST& result, std::size_t expected)
    : result_(result), first_(result.size()) {
  result_.reserve(first_ + expected);
}

void CandidateBuckets::Put(int bucket, List list, bool front, SPATH_CANDIDATE candidate) {
  const auto slot = static_cast<std::uint8_t>(bucket * 2 + list);
  if (!keyed_) {
    const Run* last = runCount_ ? &runs_[runCount_ - 1] : nullptr;
    if (!last || slot > last->slot) {
      runs_[runCount_++] = {static_cast<std::uint32_t>(Count()), slot, front};
    } else if (slot < last->slot || front) {
      // It goes before sources put earlier.
      KeyEverySource();
    }
  }
  if (keyed_) keys_.push_back({slot, front});
  result_.push_back(std::move(candidate));
}

void CandidateBuckets::KeyEverySource() {
  keys_.clear();
  keys_.reserve(Count() + 1);
  for (std::size_t run = 0; run < runCount_; ++run) {
    const std::size_t end = run + 1 < runCount_ ? runs_[run + 1].start : Count();
    for (std::size_t i = runs_[run].start; i < end; ++i)
      keys_.push_back({runs_[run].slot, i == runs_[run].start && runs_[run].front});
  }
  keyed_ = true;
}

void CandidateBuckets::PutShared(SPATH_CANDIDATE candidate) {
  result_.erase(result_.begin() + static_cast<std::ptrdiff_t>(first_ + shared_), result_.end());
  result_.push_back(std::move(candidate));
  shared_ = Count();
  // What stays are the shared sources, all at the back of slot 0 in the order they came.
  keyed_ = false;
  runs_[0] = {0, 0, false};
  runCount_ = 1;
}

void CandidateBuckets::Finish() {
  if (!keyed_) return;
  std::array<std::uint32_t, kSlots> fronts{};
  std::array<std::uint32_t, kSlots> backs{};
  for (const Key key : keys_) ++(key.front ? fronts : backs)[key.slot];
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
    const Key key = keys_[i];
    source[key.front ? --frontAt[key.slot] : backAt[key.slot]++] = i;
  }
  SPATH_CANDIDATE_LIST ordered;
  ordered.reserve(keys_.size());
  const auto begin = result_.begin() + static_cast<std::ptrdiff_t>(first_);
  for (const std::uint32_t i : source) ordered.push_back(std::move(begin[i]));
  std::move(ordered.begin(), ordered.end(), begin);
}
