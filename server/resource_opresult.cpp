/*
 * Folds many result pairs into one; SummarizeResults copies its items' pairs and leaves the rule
 * to SummarizePairs.
 */
#include "server/resource_opresult.h"

RESULT_PAIR SummarizePairs(const std::vector<RESULT_PAIR>& pairs) {
  const RESULT_PAIR* firstFailure = nullptr;
  bool anySuccess = false;
  for (const RESULT_PAIR& pair : pairs) {
    if (pair.Succeeded()) {
      anySuccess = true;
    } else if (!firstFailure) {
      // Points into pairs; later failures never replace it.
      firstFailure = &pair;
    }
  }
  if (!firstFailure) return {0, result_module::kServer};
  if (anySuccess) return {1, result_module::kServer};
  return *firstFailure;
}

RESULT_PAIR SummarizeResults(const RESOURCE_OPRESULT_LIST& results, std::size_t first) {
  std::vector<RESULT_PAIR> pairs;
  // A first at or past the end leaves pairs empty, which counts as success.
  for (std::size_t i = first; i < results.size(); ++i) pairs.push_back(results[i].result);
  return SummarizePairs(pairs);
}
