#pragma once
// The processor manager: dispatches every operation on a display processor, by the processor's name (its
// resource OID), to the plug-in that serves the processor's model. Plug-ins are the modules listed in
// "processor.xml"; each fills a PROCESSOR_SDK_FUNCS table and names the models it serves. A name is bound to
// a plug-in by AddProcessor. A name that is not bound itself and holds a "|" (a processor's display,
// "<ip>:<slot>-<channel>|<processor OID>") goes to the plug-in its part after the first "|" is bound to,
// which is handed the whole name. Messages that plug-ins send are handed to the registered wall manager's
// handler table.
//
// Operations on a name that no plug-in serves answer {0x1001, 0x10001} and leave the result item alone.
// With the option "@Develop-Offline-Debug" on, operations on bound names succeed without calling the
// plug-in. No lock is held while a plug-in entry runs (but RemoveProcessor's); a module is unloaded only
// once no entry of it is running, and no entry is called after that.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/processor_codes.h"
#include "core/singleton.h"
#include "devctrl/processor_sdk.h"

namespace platform {
class DynamicLibrary;
}
class IProMsgWallManager;

inline constexpr RESULT_PAIR kProcessorDone{0, result_module::kServer};
inline constexpr RESULT_PAIR kProcessorBatchFailed{1, result_module::kServer};

// One listed plug-in. The table is filled when the module loads and not changed afterwards.
struct PROCESSOR_PLUGIN {
  std::filesystem::path path;
  PROCESSOR_SDK_FUNCS table;
  // Null unless loaded. A caller holds a copy while it runs an entry, so that the module stays loaded.
  std::shared_ptr<platform::DynamicLibrary> Module() const;
  void SetModule(std::shared_ptr<platform::DynamicLibrary> module);

 private:
  mutable std::mutex moduleLock_;
  std::shared_ptr<platform::DynamicLibrary> module_;
};

struct PROCESSOR_MGR_OPTIONS {
  std::filesystem::path workFolder;  // where "processor.xml" and the plug-ins are; empty: the work folder
  std::function<bool()> isOffline;   // empty: the option "@Develop-Offline-Debug"
};

// Processor name -> window ids.
using PROCESSOR_WND_STATES = std::map<std::string, std::set<std::int32_t>>;

class CProcessorMgr : public CSingleton<CProcessorMgr> {
 public:
  CProcessorMgr();  // the process uses Instance()
  explicit CProcessorMgr(PROCESSOR_MGR_OPTIONS options);
  // Unloads the plug-ins still loaded (exit entry first).
  ~CProcessorMgr() override;

  // Binds name to the plug-in of model (exact text) and connects it through entry 6. {0x1001, 0x10001}
  // when no plug-in serves the model (nothing is bound) or its module is not loaded; {0, 0x10001} offline.
  RESULT_PAIR AddProcessor(const std::string& model, const std::string& name, const std::string& control);
  // Entry 7 (not offline, only when loaded), then the name is unbound. An unbound name is ignored.
  void RemoveProcessor(const std::string& name);

  // Window operations; rect is {x, y, width, height} and reaches the plug-in as {x, y, x + width, y + height}.
  RESULT_PAIR OpenWnd(const std::string& name, const WND_RECT& rect, std::int32_t style, std::int32_t devWndId,
                      std::int32_t kind, const TEXT_MAP& params, RESULT_ITEM& item);
  RESULT_PAIR MoveWnd(const std::string& name, const WND_RECT& rect, std::int32_t style, std::int32_t devWndId,
                      std::int32_t kind, const TEXT_MAP* params, RESULT_ITEM& item);
  RESULT_PAIR UpdateWnd(const std::string& name, std::int32_t devWndId, const WND_RECT& rect, std::int32_t value,
                        std::int32_t kind, const TEXT_MAP* params, RESULT_ITEM& item);
  RESULT_PAIR CloseWnd(const std::string& name, std::int32_t devWndId, RESULT_ITEM& item);
  // The item gets {0, 0x10001}, then entry 17's result.
  RESULT_PAIR ClearWnds(const std::string& name, RESULT_ITEM& item);
  RESULT_PAIR SwitchChannel(const std::string& name, std::int32_t input, const PRO_OUTPUT_SET& outputs,
                            RESULT_ITEM& item);
  RESULT_PAIR SetWndFlag(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM& item);
  RESULT_PAIR SetWndOption(const std::string& name, std::int32_t a, std::int32_t b, RESULT_ITEM& item);
  RESULT_PAIR ShowAllWin(const std::string& name, RESULT_ITEM& item);
  // Whether the plug-in's "Window" features hold "ShowAllWin" (any case); true offline, false unbound.
  bool GetShowAllWin(const std::string& name);
  // Appends {"SVR.NoUserDefinedMsg", ""} to pairs, then entry 20.
  RESULT_PAIR SendUserMsg(const std::string& name, std::int32_t devWndId, std::int32_t* style, std::int32_t kind,
                          const TEXT_MAP& params, PRO_TEXT_PAIR_LIST& pairs, RESULT_ITEM& item);
  // The "ChannelCounts" the plug-in reports for a collected channel: 1 unbound, 2 offline, 0 when the plug-in
  // has no entry 24, is not loaded or reports none.
  std::int32_t GetChannelCounts(const std::string& name, std::int32_t collectedChannel);
  // Window-image commands through SendUserMsg; {0, 0x10001} once sent, whatever the plug-in answered.
  RESULT_PAIR WinImageSetTop(const std::string& name, std::int32_t devWndId, std::int32_t* style, std::int32_t kind,
                             std::int32_t signalType, RESULT_ITEM& item);
  // With the plug-in feature "WinImageStop", the active bit (0x20) of *style follows active and the command
  // is sent; without it, it is sent only when sendAnyway is set (the item otherwise gets {0, 0x10001}).
  RESULT_PAIR WinImageStop(const std::string& name, std::int32_t devWndId, std::int32_t kind,
                           std::int32_t collectedChannel, bool active, std::int32_t signalType, std::int32_t* style,
                           bool sendAnyway, RESULT_ITEM& item);
  // Window state 3 for each listed window of each bound processor (entry 28); unbound names are skipped.
  // Always {0, 0x10001}.
  RESULT_PAIR SetWndsState(const PROCESSOR_WND_STATES* states, RESULT_ITEM& item);
  // Entry 29 only when params hold "signal"; {0, 0x10001} for a bound, loaded processor.
  RESULT_PAIR GetWndStatus(const std::string& name, const TEXT_MAP& params, RESULT_ITEM& item);
  // Entry 30; {0, 0x10001} for a bound, loaded processor.
  RESULT_PAIR SetDeviceValue(const std::string& name, const TEXT_MAP* value, RESULT_ITEM& item);

  // A batch on every plug-in: {1, 0x10001} when one is not loaded or fails, else {0, 0x10001}.
  RESULT_PAIR BeginBatch();
  RESULT_PAIR EndBatch(bool flag, std::int32_t value);
  // The same loops, on the caller's result (set to {1, 0x10001} on a failure, else left).
  void BeginBatchOnPlugins(RESULT_PAIR& result);
  void EndBatchOnPlugins(RESULT_PAIR& result, std::int32_t value, bool flag);

  // Calls each loaded plug-in's exit entry and unloads it (not offline). Names stay bound.
  void UnloadPlugins();

  // The wall manager whose handler table receives the plug-ins' messages; null stops delivery. Returns once
  // no message is being delivered to the previous one.
  void SetMsgReceiver(IProMsgWallManager* receiver);
  // Hands a message to the receiver's handler of its code; dropped without a receiver or handler.
  void DispatchMsg(std::uint32_t code, const std::string& device, const CProSdkMsg& message);

  // The listed plug-ins, in "processor.xml" order, and whether each is loaded.
  std::vector<std::filesystem::path> PluginPaths() const;
  std::vector<bool> PluginsLoaded() const;

 private:
  // What a per-processor operation works on: the bound plug-in and its module, held while the entry runs.
  struct Bound {
    const PROCESSOR_PLUGIN* plugin = nullptr;
    std::shared_ptr<platform::DynamicLibrary> module;  // null: not loaded
  };

  void LoadPlugins();
  bool Offline() const;
  const PROCESSOR_PLUGIN* FindBound(const std::string& name) const;
  Bound Lookup(const std::string& name) const;
  // The common start of a per-processor operation: true with the bound plug-in when its entries may be
  // called; otherwise false with the operation's answer (the item gets {0, 0x10001} offline).
  bool Reach(const std::string& name, RESULT_ITEM& item, Bound& bound, RESULT_PAIR& answer);
  bool HasFeature(const Bound& bound, const std::string& name, const std::string& feature);
  RESULT_PAIR SendUserMsgTo(const Bound& bound, const std::string& name, std::int32_t devWndId, std::int32_t* style,
                            std::int32_t kind, const TEXT_MAP& params, PRO_TEXT_PAIR_LIST& pairs, RESULT_ITEM& item);
  template <typename Entry, typename... Args>
  RESULT_PAIR CallEntry(const std::string& name, RESULT_ITEM& item, Entry PROCESSOR_SDK_FUNCS::*entry,
                        Args&&... args);
  static void PostMsg(void* context, std::uint32_t code, const std::string& device, const CProSdkMsg& message);

  const PROCESSOR_MGR_OPTIONS options_;
  const PROCESSOR_SDK_HOST host_;
  // Built by the constructor, read without a lock afterwards.
  std::vector<std::unique_ptr<PROCESSOR_PLUGIN>> plugins_;
  std::map<std::string, PROCESSOR_PLUGIN*> models_;

  mutable std::shared_mutex namesLock_;
  std::map<std::string, PROCESSOR_PLUGIN*> names_;

  std::shared_mutex receiverLock_;  // held shared while a message is delivered
  IProMsgWallManager* receiver_ = nullptr;
};
