#pragma once
// The processor manager of the device layer as the wall engine calls it. Processors are named by their
// OID (or by a per-display name); a processor that no plug-in serves answers {0x1001, 0x10001} without
// writing the item.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/geometry.h"
#include "core/processor_codes.h"
#include "core/result_item.h"
#include "core/result_pair.h"
#include "resdb/signal_param_key.h"

// The parameters handed to a processor with a window (text -> text).
using PROC_PARAM_MAP = std::map<std::string, std::string>;
using PROC_PORT_SET = std::set<std::int32_t>;
// Processor name -> device window ids.
using PROC_WND_IDS = std::map<std::string, std::set<std::int32_t>>;

class IProcessorMgr {
 public:
  virtual ~IProcessorMgr() = default;
  // Begin and end a command batch on every processor plug-in; a plug-in that fails sets result to
  // {1, 0x10001}. With no plug-in loaded nothing happens.
  virtual void BeginBatch(RESULT_PAIR& result) = 0;
  virtual void EndBatch(RESULT_PAIR& result, std::int32_t value, bool flush) = 0;
  // The same through the plug-ins' batch entries (the window-opening phases); value is the time-out sum.
  virtual void BeginBatchOnPlugins(RESULT_PAIR& result) = 0;
  virtual void EndBatchOnPlugins(RESULT_PAIR& result, std::int32_t value, bool flag) = 0;
  // Removes every window of the processor.
  virtual RESULT_PAIR ClearWnds(const std::string& processor, RESULT_ITEM& item) = 0;
  // Calls the exit entry of every loaded plug-in and unloads it (shut-down).
  virtual void UnloadPlugins() = 0;

  // Window commands; rect is relative to the output's canvas.
  virtual RESULT_PAIR OpenWnd(const std::string& output, const WND_RECT& rect, std::int32_t style,
                              std::int32_t devHandle, std::int32_t kind, const PROC_PARAM_MAP& params,
                              RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR MoveWnd(const std::string& output, const WND_RECT& rect, std::int32_t style,
                              std::int32_t devHandle, std::int32_t kind, const PROC_PARAM_MAP& params,
                              RESULT_ITEM& item) = 0;
  // A window that stays on the output moves to rect, with its parameters.
  virtual RESULT_PAIR UpdateWnd(const std::string& output, std::int32_t devHandle, const WND_RECT& rect,
                                std::int32_t style, std::int32_t kind, const PROC_PARAM_MAP& params,
                                RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR GetWndStatus(const std::string& output, const PROC_PARAM_MAP& params, RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR CloseWnd(const std::string& processor, std::int32_t devHandle, RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR SetWndOption(const std::string& processor, const PROC_PARAM_MAP& params,
                                   const SIGNAL_PARAM_LIST& stored, RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR SendUserMsg(const std::string& output, std::int32_t devHandle, std::int32_t& style,
                                  std::int32_t kind, const PROC_PARAM_MAP& params, const SIGNAL_PARAM_LIST& stored,
                                  RESULT_ITEM& item) = 0;
  // Connects the input to the outputs (SetWndFlag gives them up again).
  virtual RESULT_PAIR SwitchChannel(const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                                    RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR SetWndFlag(const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                                 RESULT_ITEM& item) = 0;
  // Hands named values to a device of a processor (an audio output's channels).
  virtual RESULT_PAIR SetDeviceValue(const std::string& device, const PROC_PARAM_MAP& values, RESULT_ITEM& item) = 0;
  // Sets each listed window to state 3; always {0, 0x10001}.
  virtual RESULT_PAIR SetWndsState(const PROC_WND_IDS& windows, RESULT_ITEM& item) = 0;
  // Whether the processor shows all its prepared windows at once (false when no plug-in serves it), and
  // the command that does so.
  virtual bool GetShowAllWin(const std::string& processor) = 0;
  virtual RESULT_PAIR ShowAllWin(const std::string& processor, RESULT_ITEM& item) = 0;
  virtual RESULT_PAIR WinImageSetTop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle,
                                     std::int32_t kind, std::int32_t channel, std::int32_t style) = 0;
  virtual RESULT_PAIR WinImageStop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle,
                                   std::int32_t kind, std::int32_t channel, bool activate, std::int32_t style) = 0;
};
