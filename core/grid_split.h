#pragma once
// Splitting a window into a grid of pictures.

// columns: the smallest divisor of count not below the least integer whose square is at least count;
// rows: count / columns. Both are 1 for a count below 1. (6 gives 3 x 2, 7 gives 7 x 1, 12 gives 4 x 3.)
void SplitCountToGrid(int count, int& columns, int& rows);
