#include "app/engine_processor_link.h"

namespace {
// The engine does not hand the window's signal type to the window-image commands; the plug-in then reads
// the type's name as "UNKNOWN".
constexpr std::int32_t kSignalTypeNotGiven = 0;
}  // namespace

void CEngineProcessorLink::BeginBatch(RESULT_PAIR& result) {
  const RESULT_PAIR outcome = manager_.BeginBatch();
  if (outcome.Failed()) result = outcome;
}

void CEngineProcessorLink::EndBatch(RESULT_PAIR& result, std::int32_t value, bool flush) {
  const RESULT_PAIR outcome = manager_.EndBatch(flush, value);
  if (outcome.Failed()) result = outcome;
}

RESULT_PAIR CEngineProcessorLink::MoveWnd(const std::string& output, const WND_RECT& rect, std::int32_t style,
                                          std::int32_t devHandle, std::int32_t kind, const PROC_PARAM_MAP& params,
                                          RESULT_ITEM& item) {
  return manager_.MoveWnd(output, rect, style, devHandle, kind, &params, item);
}

// The option entry takes two integers; the stored parameters reach the plug-in through SendUserMsg, which
// the engine sends next.
RESULT_PAIR CEngineProcessorLink::SetWndOption(const std::string& processor, const PROC_PARAM_MAP&,
                                               const SIGNAL_PARAM_LIST&, RESULT_ITEM& item) {
  return manager_.SetWndOption(processor, 0, 0, item);
}

RESULT_PAIR CEngineProcessorLink::SendUserMsg(const std::string& output, std::int32_t devHandle, std::int32_t& style,
                                              std::int32_t kind, const PROC_PARAM_MAP& params,
                                              const SIGNAL_PARAM_LIST& stored, RESULT_ITEM& item) {
  PRO_TEXT_PAIR_LIST pairs(stored.begin(), stored.end());
  return manager_.SendUserMsg(output, devHandle, &style, kind, params, pairs, item);
}

// The flag entry gives up one input-output pair at a time: the counterpart of SwitchChannel's set. The first
// failure is the answer; every pair is still given up.
RESULT_PAIR CEngineProcessorLink::SetWndFlag(const std::string& processor, std::int32_t input,
                                             const PROC_PORT_SET& outputs, RESULT_ITEM& item) {
  RESULT_PAIR answer{0, result_module::kServer};
  for (const std::int32_t output : outputs) {
    const RESULT_PAIR outcome = manager_.SetWndFlag(processor, input, output, item);
    if (outcome.Failed() && answer.Succeeded()) answer = outcome;
  }
  return answer;
}

RESULT_PAIR CEngineProcessorLink::WinImageSetTop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle,
                                                 std::int32_t kind, std::int32_t, std::int32_t style) {
  return manager_.WinImageSetTop(display, devHandle, &style, kind, kSignalTypeNotGiven, item);
}

RESULT_PAIR CEngineProcessorLink::WinImageStop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle,
                                               std::int32_t kind, std::int32_t channel, bool activate,
                                               std::int32_t style) {
  return manager_.WinImageStop(display, devHandle, kind, channel, activate, kSignalTypeNotGiven, &style,
                               /*sendAnyway=*/true, item);
}
