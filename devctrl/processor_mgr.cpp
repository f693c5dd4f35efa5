// The processor manager's plug-ins: loading, binding names, batches, unloading and message delivery.
#include "devctrl/processor_mgr.h"

#include "core/string_utils.h"
#include "core/work_folder.h"
#include "devctrl/hex_text.h"
#include "devctrl/pro_msg_handlers.h"
#include "devctrl/processor_config.h"
#include "platform/debug_output.h"
#include "platform/dynamic_library.h"
#include "server/default_options.h"

// The returned copy keeps the library loaded while the caller uses the table, even if
// SetModule(nullptr) runs meanwhile. The lock covers just the copying, not the plug-in's work.
std::shared_ptr<platform::DynamicLibrary> PROCESSOR_PLUGIN::Module() const {
  std::lock_guard lock(moduleLock_);
  return module_;
}

void PROCESSOR_PLUGIN::SetModule(std::shared_ptr<platform::DynamicLibrary> module) {
  std::lock_guard lock(moduleLock_);
  module_ = std::move(module);
}

CProcessorMgr::CProcessorMgr() : CProcessorMgr(PROCESSOR_MGR_OPTIONS{}) {}

CProcessorMgr::CProcessorMgr(PROCESSOR_MGR_OPTIONS options)
    : options_(std::move(options)), host_{this, &CProcessorMgr::PostMsg} {
  // Must come after host_ is set, because loading hands its address to the plug-ins, which may
  // keep it and post messages through it.
  LoadPlugins();
}

CProcessorMgr::~CProcessorMgr() {
  // Comes first: it waits for deliveries under way, and messages the plug-ins still send during
  // Uninit are then dropped.
  SetMsgReceiver(nullptr);
  for (const auto& plugin : plugins_) {
    auto module = plugin->Module();
    // Plug-ins already ended by UnloadPlugins have no module, so Uninit is not called a second
    // time.
    if (!module) continue;
    plugin->SetModule(nullptr);
    if (plugin->table.Uninit) plugin->table.Uninit();
  }
}

// Runs in the constructor. A plug-in that fails to load does not stop the others, and models_ is
// filled only from those that started.
void CProcessorMgr::LoadPlugins() {
  const std::filesystem::path folder =
      options_.workFolder.empty() ? std::filesystem::path(GetWorkFolder()) : options_.workFolder;
  for (const std::filesystem::path& path : ReadProcessorConfig(folder)) {
    auto plugin = std::make_unique<PROCESSOR_PLUGIN>();
    plugin->path = path;
    auto module = std::make_shared<platform::DynamicLibrary>(path);
    const auto fill = module->Function<GET_PROCESSOR_SDK_FUNCS>(kProcessorSdkEntryName);
    std::vector<std::string> models;
    if (!module->IsLoaded()) {
      platform::DebugOutput("The processor plug-in " + path.string() + " cannot be loaded: " + module->Error());
    } else if (!fill) {
      platform::DebugOutput("The processor plug-in " + path.string() + " has no " + kProcessorSdkEntryName);
    } else if (!fill(&plugin->table, &models, &host_)) {
      platform::DebugOutput("The processor plug-in " + path.string() + " refused to start");
      // The refusing plug-in may have filled part of the table. Those pointers would lead into a
      // library that is unloaded when module goes out of scope.
      plugin->table = {};
    } else {
      plugin->SetModule(std::move(module));
      for (const std::string& model : models) {
        // The first plug-in listed for a model serves it.
        if (!models_.emplace(model, plugin.get()).second) {
          platform::DebugOutput("The processor model \"" + model + "\" of " + path.string() +
                                " is served by an earlier plug-in");
        }
      }
    }
    // Failed plug-ins are kept too, so PluginPaths and PluginsLoaded match the configured list,
    // and a batch reports them as failed. The raw pointers in models_ stay valid, since moving the
    // unique_ptr does not move the object.
    plugins_.push_back(std::move(plugin));
  }
}

// Asked anew at each use, so a change takes effect without a reload. A given isOffline takes
// precedence over the program's option.
bool CProcessorMgr::Offline() const { return options_.isOffline ? options_.isOffline() : IsOffLineDebugEnabled(); }

// The full name is tried first, so a binding that itself contains a bar wins over the part after
// it.
const PROCESSOR_PLUGIN* CProcessorMgr::FindBound(const std::string& name) const {
  std::shared_lock lock(namesLock_);
  auto found = names_.find(name);
  // Processors are bound by their OID; the window engine names a processor's display by "<display>|<OID>".
  if (found == names_.end() && name.find('|') != std::string::npos) found = names_.find(std::string(SkipBarPrefix(name)));
  return found == names_.end() ? nullptr : found->second;
}

// Pairs the plug-in with a hold on its library for as long as the result is kept. The module can
// be null although the plug-in is found, namely when it failed to load or was unloaded.
CProcessorMgr::Bound CProcessorMgr::Lookup(const std::string& name) const {
  Bound bound;
  bound.plugin = FindBound(name);
  if (bound.plugin) bound.module = bound.plugin->Module();
  return bound;
}

// An unknown model changes nothing. Otherwise the name is bound before the plug-in is asked, and
// the binding stays when the manager is offline, the module is gone or the plug-in reports an
// error.
RESULT_PAIR CProcessorMgr::AddProcessor(const std::string& model, const std::string& name,
                                        const std::string& control) {
  const auto found = models_.find(model);
  if (found == models_.end() || !found->second) return kNoProcessorPlugin;
  PROCESSOR_PLUGIN* plugin = found->second;
  {
    std::unique_lock lock(namesLock_);
    names_[name] = plugin;
  }
  if (Offline()) return kProcessorDone;
  const auto module = plugin->Module();
  if (!module || !plugin->table.AddProcessor) return kNoProcessorPlugin;
  // Called without namesLock_, so a slow plug-in does not block lookups; the local module keeps
  // the library loaded meanwhile.
  return plugin->table.AddProcessor(name, control);
}

void CProcessorMgr::RemoveProcessor(const std::string& name) {
  // Entry 7 runs under the write lock, so that a removal and a new binding of the name never cross in the
  // plug-in; the plug-in must not call the manager from it.
  std::unique_lock lock(namesLock_);
  // Looks for the exact name, without FindBound's fallback to the part after the bar, so a
  // display's name does not remove its processor.
  const auto found = names_.find(name);
  if (found == names_.end()) return;
  PROCESSOR_PLUGIN* plugin = found->second;
  if (!Offline()) {
    if (const auto module = plugin->Module(); module && plugin->table.RemoveProcessor) {
      plugin->table.RemoveProcessor(name);
    }
  }
  // The binding goes even when the plug-in was not told, as when offline or unloaded.
  names_.erase(found);
}

// Only ever turns result to failed, so the caller must start it as done. A failure does not stop
// the loop: the remaining plug-ins still begin their batch.
void CProcessorMgr::BeginBatchOnPlugins(RESULT_PAIR& result) {
  for (const auto& plugin : plugins_) {
    if (Offline()) continue;
    const auto module = plugin->Module();
    // A missing module or entry counts as a failure, just like a nonzero return. Offline plug-ins
    // are skipped above and leave the result as it is.
    if (!module || !plugin->table.BeginBatch || plugin->table.BeginBatch() != 0) result = kProcessorBatchFailed;
  }
}

void CProcessorMgr::EndBatchOnPlugins(RESULT_PAIR& result, std::int32_t value, bool flag) {
  for (const auto& plugin : plugins_) {
    if (Offline()) continue;
    const auto module = plugin->Module();
    if (!module || !plugin->table.EndBatch || plugin->table.EndBatch(value, flag) != 0) {
      result = kProcessorBatchFailed;
    }
  }
}

RESULT_PAIR CProcessorMgr::BeginBatch() {
  RESULT_PAIR result = kProcessorDone;
  BeginBatchOnPlugins(result);
  return result;
}

// The arguments change places on the way: the plug-in's entry takes value first, then flag.
RESULT_PAIR CProcessorMgr::EndBatch(bool flag, std::int32_t value) {
  RESULT_PAIR result = kProcessorDone;
  EndBatchOnPlugins(result, value, flag);
  return result;
}

// Leaves the plug-in objects, name bindings and receiver in place. A later AddProcessor for a
// known model then returns kNoProcessorPlugin, unless offline.
void CProcessorMgr::UnloadPlugins() {
  for (const auto& plugin : plugins_) {
    if (Offline()) continue;
    // No new call reaches the module once it is taken out; it goes when the last running entry returns.
    auto module = plugin->Module();
    if (!module) continue;
    plugin->SetModule(nullptr);
    // The local module still holds the library, so Uninit's code is present even though the
    // manager has let go of it.
    if (plugin->table.Uninit) plugin->table.Uninit();
  }
}

// The exclusive lock waits for running deliveries, so the previous receiver is no longer in use on
// return and may be destroyed. A handler must not call this: its own delivery holds the lock
// shared and would wait for itself.
void CProcessorMgr::SetMsgReceiver(IProMsgWallManager* receiver) {
  std::unique_lock lock(receiverLock_);
  receiver_ = receiver;
}

// The shared lock is held until the handler returns, which keeps the receiver valid yet lets
// several threads deliver at once. Without a receiver the message is dropped silently.
void CProcessorMgr::DispatchMsg(std::uint32_t code, const std::string& device, const CProSdkMsg& message) {
  std::shared_lock lock(receiverLock_);
  if (!receiver_) return;
  const PRO_MSG_HANDLER handler = receiver_->ProMsgHandlers().Find(code);
  if (!handler) {
    platform::DebugOutput("The processor message " + HexText(code) + " of " + device + " has no handler; dropped");
    return;
  }
  handler(*receiver_, device, message);
}

// Plug-ins reach the manager through this plain function; context is the this pointer stored in
// host_.
void CProcessorMgr::PostMsg(void* context, std::uint32_t code, const std::string& device, const CProSdkMsg& message) {
  if (context) static_cast<CProcessorMgr*>(context)->DispatchMsg(code, device, message);
}

std::vector<std::filesystem::path> CProcessorMgr::PluginPaths() const {
  std::vector<std::filesystem::path> paths;
  for (const auto& plugin : plugins_) paths.push_back(plugin->path);
  return paths;
}

// Same order and length as PluginPaths, so index i in both means the same plug-in. An entry turns
// false once its plug-in is unloaded.
std::vector<bool> CProcessorMgr::PluginsLoaded() const {
  std::vector<bool> loaded;
  for (const auto& plugin : plugins_) loaded.push_back(plugin->Module() != nullptr);
  return loaded;
}
