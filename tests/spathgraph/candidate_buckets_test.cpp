// The trying order of the candidate buckets against a plain stable sort by bucket, list and place.
#include "spathgraph/candidate_buckets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace spathgraph_candidate_buckets_test {

// The order written out: each source sorted by its slot, then by a sequence number that counts down for
// sources put to the front and up for those put to the back.
class SortedBuckets {
 public:
  void Put(int bucket, CandidateBuckets::List list, bool front, std::int32_t id) {
    entries_.push_back({bucket * 2 + list, front ? -(++fronts_) : ++backs_, false, id});
  }
  void PutShared(std::int32_t id) {
    std::erase_if(entries_, [](const Entry& entry) { return !entry.shared; });
    entries_.push_back({0, ++backs_, true, id});
  }
  std::vector<std::int32_t> Order() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.slot != b.slot ? a.slot < b.slot : a.sequence < b.sequence;
    });
    std::vector<std::int32_t> ids;
    for (const Entry& entry : entries_) ids.push_back(entry.id);
    return ids;
  }

 private:
  struct Entry {
    int slot;
    long sequence;
    bool shared;
    std::int32_t id;
  };
  std::vector<Entry> entries_;
  long fronts_ = 0;
  long backs_ = 0;
};

SPATH_CANDIDATE Candidate(std::int32_t id) { return {id, 0, spath_port("N" + std::to_string(id), 1, 0)}; }

// After the candidates the list held before, the sources in the order the sort gives.
void ExpectSameOrder(SortedBuckets& sorted, const SPATH_CANDIDATE_LIST& list, std::size_t before) {
  std::vector<std::int32_t> ids;
  for (std::size_t i = before; i < list.size(); ++i) {
    ids.push_back(list[i].input);
    EXPECT_EQ(list[i].source.Name(), "N" + std::to_string(list[i].input));
  }
  EXPECT_EQ(ids, sorted.Order());
  for (std::size_t i = 0; i < before; ++i) EXPECT_EQ(list[i].input, -1 - static_cast<std::int32_t>(i));
}

TEST(CandidateBuckets, TryingOrderIsThatOfTheSort) {
  std::mt19937 random(7);
  // Mostly one list (as a matrix's free sources), or any; now and then a source of the primary path.
  struct Mix {
    int buckets;
    int frontEvery;   // 0: never to the front
    int sharedEvery;  // 0: none shared
  };
  for (const Mix mix : {Mix{1, 0, 0}, Mix{1, 3, 0}, Mix{10, 2, 0}, Mix{10, 4, 9}, Mix{3, 0, 5}, Mix{10, 1, 2}}) {
    for (int round = 0; round < 50; ++round) {
      SCOPED_TRACE(std::to_string(mix.buckets) + "/" + std::to_string(mix.frontEvery) + "/" +
                   std::to_string(mix.sharedEvery) + " round " + std::to_string(round));
      SPATH_CANDIDATE_LIST list;
      const std::size_t before = static_cast<std::size_t>(round % 3);
      for (std::size_t i = 0; i < before; ++i) list.push_back(Candidate(-1 - static_cast<std::int32_t>(i)));
      SortedBuckets sorted;
      const int count = static_cast<int>(random() % 40);
      {
        CandidateBuckets buckets(list, static_cast<std::size_t>(count / 2));
        const int first = static_cast<int>(random() % static_cast<unsigned>(mix.buckets));
        for (int id = 0; id < count; ++id) {
          if (mix.sharedEvery && random() % static_cast<unsigned>(mix.sharedEvery) == 0) {
            buckets.PutShared(Candidate(id));
            sorted.PutShared(id);
            continue;
          }
          const int bucket = mix.buckets == 1 ? first : static_cast<int>(random() % 10);
          const auto kind = random() % 2 ? CandidateBuckets::kFree : CandidateBuckets::kInUse;
          const bool front = mix.frontEvery && random() % static_cast<unsigned>(mix.frontEvery) == 0;
          buckets.Put(bucket, mix.buckets == 1 ? CandidateBuckets::kFree : kind, front, Candidate(id));
          sorted.Put(bucket, mix.buckets == 1 ? CandidateBuckets::kFree : kind, front, id);
        }
        buckets.Finish();
      }
      ExpectSameOrder(sorted, list, before);
    }
  }
}

}  // namespace spathgraph_candidate_buckets_test
