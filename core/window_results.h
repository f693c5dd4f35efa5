#pragma once
// Results of window operations for requests and windows that leave an operation without being changed.
#include <vector>

#include "core/result_pair.h"
#include "core/window_requests.h"

using WND_RESULT_LIST = std::vector<WND_OPRESULT_WINDOW_STATUSTREE>;

// A request that leaves the operation without a window: its handle and index, the last of its failures
// (else status) and a copy of what it asked for.
void AppendWndStatusResult(const INNER_CREATE_WND_PARAM& request, RESULT_PAIR status, WND_RESULT_LIST& results);
// An existing window: its handle and status only.
void AppendWndStatusResultOfWnd(const LORQ_WINDOW& window, RESULT_PAIR status, WND_RESULT_LIST& results);
