// The processor-window steps of one processor target of a multi-device or preview window.
#include "core/grid_split.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "wall/processor_mgr.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_geometry.h"

namespace {

// The signal parameters of a processor target and its picture split: 1 x 1 for one source or none, 2 x 2
// for more (a processor shows no other split). The count of sources.
std::int32_t ResolveTargetSplit(const SignalParamContext& context, INNER_LORQ_WINDOW& window, PROCESSOR_WND_ENTRY& entry) {
  // A negative count means failure and goes straight back, before this function sets the split or
  // the two screen options.
  const std::int32_t count = BuildProcessorParams(context, window.spathroad, entry, entry.procOptions);
  if (count < 0) return count;
  // A road through a decollator forces 2 x 2 whatever the count, even for a single source.
  if (entry.viaDecollator) {
    window.splitrows = window.splitcols = 2;
  } else {
    SplitCountToGrid(count, window.splitcols, window.splitrows);
    // Any grid of more than one cell becomes 2 x 2: 3 x 2 has product 6, so both sides are set to
    // 2, while 1 x 1 stays.
    if (window.splitrows * window.splitcols > 1) window.splitrows = window.splitcols = 2;
  }
  entry.procOptions["row-screen"] = std::to_string(window.splitrows);
  entry.procOptions["column-screen"] = std::to_string(window.splitcols);
  return count;
}

// An unserved processor answers by return value alone and leaves item unwritten, so the returned
// pair is passed on with the item.
void OpenOnTarget(IProcessorMgr& processors, const std::string& output, INNER_LORQ_WINDOW& window,
                  const PROC_PARAM_MAP& params, RESULT_ITEM& item) {
  KeepUnservedAnswer(processors.OpenWnd(output, window.wndrect, window.style, window.devhandle, window.type, params, item),
                     item);
}

}  // namespace

// Switches the processor's input without opening a window on it. For IP video with sources the
// status answer takes the caller's item, so the switching gets a fresh one.
void CollectOnProcessor(IProcessorMgr& processors, INNER_LORQ_WINDOW_SCOPED& scope, PROCESSOR_WND_ENTRY& entry,
                        std::int32_t sources, RESULT_ITEM& item) {
  RESULT_ITEM* collecting = &item;
  if (sources > 0 && entry.signalType == sigtype::kIpVideo) {
    KeepUnservedAnswer(processors.GetWndStatus(entry.oid, entry.procOptions, item), item);
    collecting = &scope.NewItem();
  }
  entry.openFlag = true;
  SwitchCollectChannel(processors, entry.oid, entry.port, *collecting, entry.outports, entry.signalType);
}

// The entry's first processor opens the window only if it is the given hop, compared without case,
// and the rectangle has a size; otherwise it only collects.
void OpenProcessorTargetWnds(IProcessorMgr& processors, const SignalParamContext& context,
                             INNER_LORQ_WINDOW_SCOPED& scope, PROCESSOR_WND_ENTRY& entry,
                             const std::string& processorHop) {
  INNER_LORQ_WINDOW& window = *scope.window;
  const std::int32_t count = ResolveTargetSplit(context, window, entry);
  // Leaving here adds no result item and also skips the further processors.
  if (count < 0) {
    scope.status->status = wallcode::kPartly;
    return;
  }
  RESULT_ITEM& item = scope.NewItem();
  if (platform::EqualsNoCase(entry.oid, processorHop) && HasSize(window.wndrect)) {
    OpenOnTarget(processors, entry.oid, window, entry.procOptions, item);
  } else {
    CollectOnProcessor(processors, scope, entry, count, item);
  }
  for (auto& [oid, output] : entry.inputs) {
    // Without a size a further processor is only switched, one item per input; one without stored
    // parameters is passed over, as is channel -1.
    if (!HasSize(window.wndrect)) {
      if (output.params.empty()) continue;
      for (const std::int32_t channel : output.inports) {
        if (channel != -1) processors.SwitchChannel(oid, channel, output.outports, scope.NewItem());
      }
      continue;
    }
    if (entry.procOptions.empty() && ResolveTargetSplit(context, window, entry) < 0) {
      scope.status->status = wallcode::kPartly;
      continue;
    }
    const std::string signal = entry.procOptions["signal"];
    OpenOnTarget(processors, oid, window, entry.procOptions, scope.NewItem());
    if (entry.signalType == sigtype::kIpVideo) entry.procOptions["signal"] = signal;
  }
}
