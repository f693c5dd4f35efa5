/*
 * Implements the engine's processor interface on top of one CProcessorMgr, which does the work.
 * Calls that need little more than a changed argument form are forwarded inline, while the .cpp
 * holds those that merge outcomes, loop over outputs or fix some arguments. The link keeps no
 * state besides its reference to the manager, so the order of batch and window calls is the
 * engine's to keep.
 */
#pragma once
// The processor manager as the window engine calls it. The engine's calls carry what the engine knows of a
// window; the plug-in entries behind the manager take fixed integer arguments, so a few calls are narrowed
// here (see the .cpp). No processor plug-in ships with the program, so these paths only run with one that
// an installer adds.
#include "devctrl/processor_mgr.h"
#include "wall/processor_mgr.h"

class CEngineProcessorLink : public IProcessorMgr {
 public:
  explicit CEngineProcessorLink(CProcessorMgr& manager) : manager_(manager) {}

  // Writes result only when the manager fails, so an earlier failure in it survives a later
  // success. The caller must therefore give it a starting value.
  void BeginBatch(RESULT_PAIR& result) override;
  // Follows the same rule as BeginBatch. The manager takes flush before value, the reverse of the
  // order here.
  void EndBatch(RESULT_PAIR& result, std::int32_t value, bool flush) override;
  // Here result goes straight to the manager, without the failure-only filter that BeginBatch
  // applies.
  void BeginBatchOnPlugins(RESULT_PAIR& result) override { manager_.BeginBatchOnPlugins(result); }
  void EndBatchOnPlugins(RESULT_PAIR& result, std::int32_t value, bool flag) override {
    manager_.EndBatchOnPlugins(result, value, flag);
  }
  RESULT_PAIR ClearWnds(const std::string& processor, RESULT_ITEM& item) override {
    return manager_.ClearWnds(processor, item);
  }
  void UnloadPlugins() override { manager_.UnloadPlugins(); }

  RESULT_PAIR OpenWnd(const std::string& output, const WND_RECT& rect, std::int32_t style, std::int32_t devHandle,
                      std::int32_t kind, const PROC_PARAM_MAP& params, RESULT_ITEM& item) override {
    return manager_.OpenWnd(output, rect, style, devHandle, kind, params, item);
  }
  RESULT_PAIR MoveWnd(const std::string& output, const WND_RECT& rect, std::int32_t style, std::int32_t devHandle,
                      std::int32_t kind, const PROC_PARAM_MAP& params, RESULT_ITEM& item) override;
  RESULT_PAIR UpdateWnd(const std::string& output, std::int32_t devHandle, const WND_RECT& rect, std::int32_t style,
                        std::int32_t kind, const PROC_PARAM_MAP& params, RESULT_ITEM& item) override {
    // The manager takes the map by pointer; from here it is never null, though the map may be
    // empty.
    return manager_.UpdateWnd(output, devHandle, rect, style, kind, &params, item);
  }
  RESULT_PAIR GetWndStatus(const std::string& output, const PROC_PARAM_MAP& params, RESULT_ITEM& item) override {
    return manager_.GetWndStatus(output, params, item);
  }
  RESULT_PAIR CloseWnd(const std::string& processor, std::int32_t devHandle, RESULT_ITEM& item) override {
    return manager_.CloseWnd(processor, devHandle, item);
  }
  RESULT_PAIR SetWndOption(const std::string& processor, const PROC_PARAM_MAP& params,
                           const SIGNAL_PARAM_LIST& stored, RESULT_ITEM& item) override;
  // The manager gets the address of the caller's style and can change it. The stored pairs are
  // first copied into the manager's own list type.
  RESULT_PAIR SendUserMsg(const std::string& output, std::int32_t devHandle, std::int32_t& style, std::int32_t kind,
                          const PROC_PARAM_MAP& params, const SIGNAL_PARAM_LIST& stored, RESULT_ITEM& item) override;
  RESULT_PAIR SwitchChannel(const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                            RESULT_ITEM& item) override {
    return manager_.SwitchChannel(processor, input, outputs, item);
  }
  // Makes one manager call for each output, all with the same item, and returns the first failure.
  // If the second and third outputs of three fail, the second's result comes back, and the third
  // was still tried. An empty set makes no call and returns the starting result, whose code is 0.
  RESULT_PAIR SetWndFlag(const std::string& processor, std::int32_t input, const PROC_PORT_SET& outputs,
                         RESULT_ITEM& item) override;
  RESULT_PAIR SetDeviceValue(const std::string& device, const PROC_PARAM_MAP& values, RESULT_ITEM& item) override {
    return manager_.SetDeviceValue(device, &values, item);
  }
  RESULT_PAIR SetWndsState(const PROC_WND_IDS& windows, RESULT_ITEM& item) override {
    return manager_.SetWndsState(&windows, item);
  }
  bool GetShowAllWin(const std::string& processor) override { return manager_.GetShowAllWin(processor); }
  RESULT_PAIR ShowAllWin(const std::string& processor, RESULT_ITEM& item) override {
    return manager_.ShowAllWin(processor, item);
  }
  // channel is not passed on. style arrives by value and the manager gets the address of that
  // copy, so a change made to it does not reach the engine.
  RESULT_PAIR WinImageSetTop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle, std::int32_t kind,
                             std::int32_t channel, std::int32_t style) override;
  // Unlike WinImageSetTop, this passes channel on; style is again only a local copy.
  RESULT_PAIR WinImageStop(RESULT_ITEM& item, const std::string& display, std::int32_t devHandle, std::int32_t kind,
                           std::int32_t channel, bool activate, std::int32_t style) override;

 private:
  // Held by reference and not owned, so the manager must outlive this link.
  CProcessorMgr& manager_;
};
