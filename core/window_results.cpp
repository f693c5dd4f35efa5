/*
 * Each call appends one entry to the caller's list, in the form XmlWriteStatusTree writes out. For
 * a request the entry gets its own window copy, so it does not depend on the request afterwards;
 * for an open window that pointer stays empty.
 */
#include "core/window_results.h"

#include <memory>

void AppendWndStatusResult(const INNER_CREATE_WND_PARAM& request, RESULT_PAIR status, WND_RESULT_LIST& results) {
  WND_OPRESULT_WINDOW_STATUSTREE result;
  result.handle = request.handle;
  // With two failed searches the second one's pair is reported and status is ignored.
  result.status = request.failures.empty() ? status : request.failures.back();
  result.index = request.index;
  auto window = std::make_shared<LORQ_BASE_WINDOW>();
  window->type = request.type;
  window->groupid = request.groupid;
  window->spathroad = request.spathroad;
  window->paramfile = request.paramfile;
  window->wndrect = request.wndrect;
  result.window = std::move(window);
  results.push_back(std::move(result));
}

void AppendWndStatusResultOfWnd(const LORQ_WINDOW& window, RESULT_PAIR status, WND_RESULT_LIST& results) {
  WND_OPRESULT_WINDOW_STATUSTREE result;
  result.handle = window.handle;
  result.status = status;
  results.push_back(std::move(result));
}
