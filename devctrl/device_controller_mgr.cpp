/*
 * Keeps the device controllers by OID and passes each device's part of a switch or release request
 * to its controller. Resource notifications create, attach and drop controllers under the
 * exclusive lock. A switch holds the shared lock only while it looks a controller up and then
 * works on its own shared pointer, so a slow device does not block the map. Newly stored scripts
 * come in through UpdateScripts and go to the controllers that report the script's model.
 */
#include "devctrl/device_controller_mgr.h"

#include <algorithm>
#include <vector>

#include "core/device_records.h"
#include "core/resource_delegate.h"
#include "core/type_codes.h"
#include "devctrl/default_controller.h"
#include "devctrl/error_controller.h"
#include "devctrl/hex_text.h"
#include "devctrl/processor_mgr.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "platform/dynamic_library.h"
#include "platform/text.h"
#include "server/host_interface.h"

namespace {

constexpr RESULT_PAIR kManagerDone{0, result_module::kServer};
constexpr std::int32_t kControlledTypes[] = {restype::kMatrix, restype::kNDecollator, restype::kProcessor};

// Has the shape of a plug-in's create entry, so CreateController can use it like any other; the
// record is ignored.
CDeviceController* CreateErrorController(const LORQ_RESOURCE_PTR*) { return new CErrorController(); }

// Serves when no default plug-in is registered; it owns nothing, so releasing it does nothing.
CDeviceControllerMgr::DevCtrlPlugin& FallbackPlugin() {
  static CDeviceControllerMgr::DevCtrlPlugin plugin{nullptr, &CreateErrorController, nullptr};
  return plugin;
}

// Case is ignored throughout. The processor model counts even if it lacks the family text; any
// other model must contain that text and not be the one exception.
bool IsEpModel(const std::string& model) {
  if (platform::EqualsNoCase(model, kEpProcessorModel)) return true;
  return platform::FindNoCase(model, kEpModelFamily) != std::string::npos &&
         !platform::EqualsNoCase(model, kNotEpModel);
}

void LogFailure(const char* operation, const std::string& oid, RESULT_PAIR result) {
  platform::DebugOutput(std::string("The controller of device ") + oid + " failed to " + operation + " (" +
                        HexText(result.Value()) + ")");
}

}  // namespace

// The entry may be code inside the module, so it has to run before the module is let go. The
// built-in plug-in sets no module.
CDeviceControllerMgr::DevCtrlPlugin::~DevCtrlPlugin() {
  if (const UninitEntry entry = std::exchange(uninit, nullptr)) entry();
  module.reset();
}

CDeviceControllerMgr::CDeviceControllerMgr() : CDeviceControllerMgr(CLORQResourceMgr::Instance(), {}) {}

CDeviceControllerMgr::CDeviceControllerMgr(CLORQResourceMgr& resources, DEVCTRL_MGR_OPTIONS options)
    : resources_(resources), options_(std::move(options)), fallback_(std::make_shared<CErrorController>()) {
  // The built-in plug-in's host services must outlive the manager, whose end lets the plug-in go.
  DevCtrlHost();
}

// Controllers go first, since each holds its plug-in through its deleter. The default plug-in is
// moved out under the lock but released after it, so its uninit entry does not run with the lock
// held. A caller still holding a controller delays that entry further.
CDeviceControllerMgr::~CDeviceControllerMgr() {
  Clear();
  std::shared_ptr<DevCtrlPlugin> plugin;
  {
    std::unique_lock lock(lock_);
    plugin = std::move(defaultPlugin_);
  }
}

RESULT_PAIR CDeviceControllerMgr::Init() {
  // Loaded before the observers are registered, so that the first record notified already finds
  // the default plug-in.
  LoadPlugins();
  using Delegate = RESOURCEDELEGATE<CDeviceControllerMgr>;
  for (const std::int32_t type : kControlledTypes) {
    resources_.AddAddObserver(type, std::make_unique<Delegate>(this, &CDeviceControllerMgr::OnResourcesAdded));
    resources_.AddModifyObserver(type, std::make_unique<Delegate>(this, &CDeviceControllerMgr::OnResourcesModified));
    resources_.AddDeleteObserver(type, std::make_unique<Delegate>(this, &CDeviceControllerMgr::OnResourcesDeleted));
  }
  resources_.SetMatrixScriptListener(this);
  listening_ = true;
  return kManagerDone;
}

void CDeviceControllerMgr::Uninit() {
  // The exchange makes a second call leave the listener alone, which by then may be someone
  // else's.
  if (std::exchange(listening_, false)) resources_.SetMatrixScriptListener(nullptr);
  Clear();
}

void CDeviceControllerMgr::LoadPlugins() {
  {
    std::shared_lock lock(lock_);
    // A repeated Init keeps the plug-in it has, since Uninit does not remove it.
    if (defaultPlugin_) return;
  }
  // The program's own lookup is called directly, so that it serves test programs, which export nothing.
  FETCH_DATA_FN fetch = options_.fetchData;
  if (!fetch) {
    fetch = [](const std::string& key, const std::string& name, std::string& text) {
      return GetDataFromResDB(key, name, text);
    };
  }
  // Must come before DevCtrlInit, which copies the present host set and so carries this look-up
  // over into the one it stores.
  SetDevCtrlDataFetch(std::move(fetch));
  if (!DevCtrlInit()) return;
  auto plugin = std::make_shared<DevCtrlPlugin>();
  plugin->create = &DevCtrlCreate;
  plugin->uninit = &DevCtrlUninit;
  std::unique_lock lock(lock_);
  defaultPlugin_ = std::move(plugin);
}

CProcessorMgr& CDeviceControllerMgr::Processors() {
  return options_.processors ? *options_.processors : CProcessorMgr::Instance();
}

// Affects only controllers created afterwards. A null plug-in makes the model fall back to the
// default one.
void CDeviceControllerMgr::AddPlugin(const std::string& model, std::shared_ptr<DevCtrlPlugin> plugin) {
  std::unique_lock lock(lock_);
  plugins_[model] = std::move(plugin);
}

// The caller holds the lock. The model's own plug-in is tried first, then the default one, then
// the fallback that makes error controllers.
CDeviceControllerMgr::ControllerPtr CDeviceControllerMgr::CreateController(const LORQ_RESOURCE_PTR& record,
                                                                           const std::string& model) {
  std::shared_ptr<DevCtrlPlugin> plugin;
  if (const auto found = plugins_.find(model); found != plugins_.end()) plugin = found->second;
  if (!plugin) plugin = defaultPlugin_;
  if (!plugin) return ControllerPtr(FallbackPlugin().create(&record));
  // The null is stored under the OID: FindController then answers with the fallback, and the next
  // notification for the device tries to create again.
  if (!plugin->create) return nullptr;
  // The controller's code is the plug-in's: the plug-in stays loaded while the controller lives.
  return ControllerPtr(plugin->create(&record), [plugin](CDeviceController* controller) { delete controller; });
}

// Called with the lock held exclusively. The reference points into the map, so assigning to it
// stores the new controller.
void CDeviceControllerMgr::AttachEpController(const LORQ_RESOURCE_PTR& record) {
  ControllerPtr& controller = controllers_[record->oid];
  if (!controller) controller = std::make_shared<CQueltEPController>(Processors());
  controller->Attach(record);
}

// Both notifications share one path, so a record added twice is attached again instead of getting
// a second controller.
void CDeviceControllerMgr::OnResourcesAdded(const LORQ_RESOURCE_LIST& resources) { OnResourcesModified(resources); }

void CDeviceControllerMgr::OnResourcesModified(const LORQ_RESOURCE_LIST& resources) {
  std::unique_lock lock(lock_);
  // The devices of one notification share few models: each model's script is looked up once. A script
  // stored meanwhile reaches the controllers through UpdateScripts, which waits for this lock.
  const MatrixScriptMemo scripts;
  for (const LORQ_RESOURCE_PTR& record : resources) {
    if (!record) continue;
    const auto device = RecordCast<BASE_DEVICE_RESOURCE>(record);
    // Static, so that the reference below has something lasting to bind to when the record is not
    // a device.
    static const std::string kNoModel;
    const std::string& model = device ? device->model : kNoModel;
    if (IsEpModel(model)) {
      if (platform::EqualsNoCase(model, kEpProcessorModel)) {
        Processors().AddProcessor(model, record->oid, device->ctrlstring);
      }
      AttachEpController(record);
      continue;
    }
    // Other processors get no controller here, so a switch sent to one reaches the fallback
    // controller.
    if (record->type == restype::kProcessor) continue;
    // An entry that holds null counts as absent and is created anew below.
    if (const auto found = controllers_.find(record->oid); found != controllers_.end() && found->second) {
      found->second->Attach(record);
      continue;
    }
    controllers_[record->oid] = CreateController(record, model);
  }
}

void CDeviceControllerMgr::OnResourcesDeleted(const LORQ_RESOURCE_LIST& resources) {
  std::vector<ControllerPtr> gone;  // destroyed after the lock is let go
  // Taken after gone is declared, so that even on an early exit the lock is released before the
  // controllers are destroyed. A switch that looked one up earlier finishes on its own pointer.
  std::unique_lock lock(lock_);
  for (const LORQ_RESOURCE_PTR& record : resources) {
    if (!record) continue;
    const auto found = controllers_.find(record->oid);
    if (found == controllers_.end()) continue;
    gone.push_back(std::move(found->second));
    controllers_.erase(found);
  }
  lock.unlock();
}

// Never null: an unknown OID or an empty entry gives the shared error controller.
std::shared_ptr<CDeviceController> CDeviceControllerMgr::FindController(const std::string& oid) const {
  std::shared_lock lock(lock_);
  const auto found = controllers_.find(oid);
  if (found != controllers_.end() && found->second) return found->second;
  return fallback_;
}

RESULT_PAIR CDeviceControllerMgr::Switch(const DEVICE_SWITCH_MAP& request, std::uint32_t context,
                                         std::uint32_t* delayMs) {
  // The devices of one request share an action's time, unless the caller's action holds it already.
  auto action = DevCtrlAction();
  // Begins the connects of all the devices before the first switch, so that they run side by side
  // and not one after another.
  Reach(request);
  std::uint32_t longest = 0;
  for (const auto& [oid, routes] : request) {
    // Starts at 0 for each device, because a controller without a delay leaves the value alone.
    std::uint32_t delay = 0;
    const RESULT_PAIR result = FindController(oid)->Switch(routes, context, &delay);
    // A failure is only logged; the remaining devices are still switched and the request still
    // answers done.
    if (result.Failed()) LogFailure("switch", oid, result);
    // The caller waits once, after all devices, so the longest delay covers the others: 200 and
    // 500 give 500, not 700.
    longest = std::max(longest, delay);
  }
  if (delayMs) *delayMs = longest;
  return kManagerDone;
}

RESULT_PAIR CDeviceControllerMgr::Release(const DEVICE_SWITCH_MAP& request, std::uint32_t context) {
  auto action = DevCtrlAction();
  Reach(request);
  for (const auto& [oid, routes] : request) {
    const RESULT_PAIR result = FindController(oid)->Release(routes, context);
    if (result.Failed()) LogFailure("release", oid, result);
  }
  return kManagerDone;
}

void CDeviceControllerMgr::Reach(const DEVICE_SWITCH_MAP& request) const {
  for (const auto& [oid, routes] : request) {
    // A plug-in's controller waits as it does.
    const ControllerPtr controller = FindController(oid);
    // The fallback is no CDefaultController either, so unknown OIDs are passed over here.
    if (auto* builtIn = dynamic_cast<CDefaultController*>(controller.get())) builtIn->Reach();
  }
}

void CDeviceControllerMgr::UpdateScripts(const KEYED_TEXT_LIST& scripts) {
  if (scripts.empty()) return;
  // The manager's lock is let go before a controller's own lock is taken.
  std::vector<ControllerPtr> controllers;
  {
    // The copied pointers keep the controllers alive. SetScript can wait for a running switch, and
    // holding this lock meanwhile would stall the resource notifications too.
    std::shared_lock lock(lock_);
    for (const auto& [oid, controller] : controllers_) {
      if (controller) controllers.push_back(controller);
    }
  }
  for (const auto& [model, script] : scripts) {
    // Controllers without a script report an empty model; a row without a model names none of them.
    if (model.empty()) continue;
    // Converted once per row for all controllers of the model. If that fails, they keep the script
    // they have.
    const std::optional<std::string> narrow = MatrixScriptInCodePage(model, script);
    if (!narrow) continue;
    for (const ControllerPtr& controller : controllers) {
      if (platform::EqualsNoCase(controller->GetModel(), model)) controller->SetScript(*narrow);
    }
  }
}

// The maps are emptied by swapping, so controllers and plug-ins are destroyed after the lock is
// released. The locals go in reverse order, plug-ins first, but a plug-in still in use lives on in
// its controllers' deleters. The default plug-in is not touched.
void CDeviceControllerMgr::Clear() {
  std::map<std::string, ControllerPtr> controllers;
  std::map<std::string, std::shared_ptr<DevCtrlPlugin>, NoCaseTextLess> plugins;
  std::unique_lock lock(lock_);
  controllers.swap(controllers_);
  plugins.swap(plugins_);
  lock.unlock();
}
