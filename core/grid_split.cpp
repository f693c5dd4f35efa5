#include "core/grid_split.h"

#include <cstdint>

void SplitCountToGrid(int count, int& columns, int& rows) {
  columns = 1;
  rows = 1;
  if (count < 1) return;
  std::int64_t side = 1;  // least integer whose square is at least count
  while (side * side < count) ++side;
  // The divisors d >= side are count / e for the divisors e <= count / side; the largest such e gives the
  // smallest d, so only about sqrt(count) candidates are tried.
  for (std::int64_t e = count / side; e >= 1; --e) {
    if (count % e == 0) {
      columns = static_cast<int>(count / e);
      rows = static_cast<int>(e);
      return;
    }
  }
}
