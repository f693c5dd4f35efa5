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
  const std::size_t count = keys_.size();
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
  // Per place in the trying order: where its source is now.
  std::vector<std::uint32_t>& from = order_;
  from.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Key key = keys_[i];
    from[key.front ? --frontAt[key.slot] : backAt[key.slot]++] = i;
  }
  // The sources move along the cycles of that order, each place marked done (from[place] == place) once
  // filled.
  const auto sources = result_.begin() + static_cast<std::ptrdiff_t>(first_);
  for (std::uint32_t start = 0; start < count; ++start) {
    if (from[start] == start) continue;
    SPATH_CANDIDATE held = std::move(sources[start]);
    std::uint32_t place = start;
    while (from[place] != start) {
      const std::uint32_t next = from[place];
      sources[place] = std::move(sources[next]);
      from[place] = place;
      place = next;
    }
    sources[place] = std::move(held);
    from[place] = place;
  }
}
