#pragma once
// The processor manager of the device layer as the wall engine calls it. Processors are named by their
// OID (or by a per-display name); a processor that no plug-in serves answers {0x1001, 0x10001}.
#include <cstdint>
#include <string>

#include "core/result_item.h"
#include "core/result_pair.h"

inline constexpr RESULT_PAIR kNoProcessorPlugin{0x1001, result_module::kServer};

class IProcessorMgr {
 public:
  virtual ~IProcessorMgr() = default;
  // Begin and end a command batch on every processor plug-in; a plug-in that fails sets result to
  // {1, 0x10001}. With no plug-in loaded nothing happens.
  virtual void BeginBatch(RESULT_PAIR& result) = 0;
  virtual void EndBatch(RESULT_PAIR& result, std::int32_t value, bool flush) = 0;
  // Removes every window of the processor.
  virtual RESULT_PAIR ClearWnds(const std::string& processor, RESULT_ITEM& item) = 0;
  // Calls the exit entry of every loaded plug-in and unloads it (shut-down).
  virtual void UnloadPlugins() = 0;
};
