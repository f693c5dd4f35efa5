#pragma once
// The outcome of one resource of a query or change, and the summary of a batch.
#include <cstddef>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"

struct RESOURCE_OPRESULT {
  RESULT_PAIR result;
  LORQ_RESOURCE_PTR resource;  // the resource the result belongs to
};
using RESOURCE_OPRESULT_LIST = std::vector<RESOURCE_OPRESULT>;

// Over the items from index first on: {0, 0x10001} when all succeeded (or there are none), {1, 0x10001}
// when some succeeded and some failed, else the first failure's pair.
RESULT_PAIR SummarizeResults(const RESOURCE_OPRESULT_LIST& results, std::size_t first = 0);
// The same rule over plain pairs.
RESULT_PAIR SummarizePairs(const std::vector<RESULT_PAIR>& pairs);
