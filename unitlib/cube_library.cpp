/*
 * Starts and stops the library and keeps the state its entries share. Init stores the service
 * addresses, drops whatever an earlier start left, makes the serial client, then loads settings
 * and plans; Uninit releases walls and connections again. Plug-in data keys lead to the
 * screen-protection and show-mode methods, and the schedules call back through RunScreenProtect
 * and RunAutoShowMode, which pass the work to the wall engine. Locks nest in one order:
 * registration, wall table, then the state lock or a wall's own lock.
 */
#include "unitlib/cube_library.h"

#include "platform/debug_output.h"
#include "platform/paths.h"
#include "server/alarm_records.h"
#include "server/host_interface.h"
#include "unitlib/connect_url.h"
#include "unitproto/cube_results.h"
#include "unitlib/lcd_sdk_config.h"
#include "unitlib/cube_wall_engine.h"

namespace {

// Installed whenever the host gives no routine, so the stored pointers are never null and
// NotifyHost can call without a test.
void IgnoreHostEvent(const void*, const void*) {}
void IgnoreHostNotice(const std::string&, const EVENT_INFO&) {}

SERVICE_ADDRESS DefaultControllerService() {
  return {kDefaultServiceHost, kDefaultServicePort, kDefaultMessagePort};
}
SERVICE_ADDRESS DefaultSerialService() { return {kDefaultServiceHost, kDefaultSerialServicePort, 0}; }

}  // namespace

// engine_ is declared last in the class, so the other members exist when the engine receives *this
// and are still there while it is destroyed. schedules_ receives *this earlier, before engine_ is
// set, so its constructor must not run an action.
CCubeLibrary::CCubeLibrary()
    : controllerService_(DefaultControllerService()),
      serialService_(DefaultSerialService()),
      serialClientFactory_(MakeSerialServiceClient),
      hostEvent_(IgnoreHostEvent),
      hostNotify_(IgnoreHostNotice),
      schedules_(*this),
      engine_(std::make_unique<CCubeWallEngine>(*this)) {}

CCubeLibrary::~CCubeLibrary() {
  // Walls hold references into the schedules; release them while everything they point to still exists.
  std::lock_guard lock(walls_.Lock());
  walls_.Clear();
}

RESULT_PAIR CCubeLibrary::Init(const std::vector<std::string>& addresses) {
  std::lock_guard registration(registrationLock_);
  trafficLog_.Init(platform::WorkDir());
  running_ = true;
  {
    std::lock_guard lock(stateLock_);
    configFolder_ = platform::WorkDir() / kCubeConfigFolderName;
  }
  BuildParamTable(paramTable_);
  BuildModelTable(modelTable_);
  BuildCommandTable(commandTable_);
  for (const auto& [name, code] : paramTable_) engineParamMap_[name] = code;
  // Addresses come first because the client is made from serialService_. The release must come
  // between, since EnsureSerialClient(false) keeps an existing client, which would still use the
  // old address. A restart that names no address keeps the ones set before.
  for (const std::string& address : addresses) SetServiceAddress(address);
  ReleaseAllConnections();
  EnsureSerialClient(false);
  walls_.ClearUnits();
  LoadLibrarySettings(ConfigFolder(), settings_);
  {
    std::lock_guard lock(walls_.Lock());
    schedules_.LoadPlans(ScreenProtectFile());
    schedules_.RebuildScreenProtectActions();
  }
  return kCubeOk;
}

RESULT_PAIR CCubeLibrary::Uninit() {
  std::lock_guard registration(registrationLock_);
  running_ = false;
  {
    // ReleaseAllConnections does not clear systemConnectionStates_, so it is emptied here. The
    // scope ends before that call, which takes the wall-table lock itself.
    std::lock_guard lock(walls_.Lock());
    systemConnections_.clear();
    systemConnectionStates_.clear();
  }
  ReleaseAllConnections();
  trafficLog_.Close();
  return kCubeOk;
}

void CCubeLibrary::SetServiceAddress(std::string_view text) {
  const CONNECT_URL url = ParseConnectUrl(text);
  std::lock_guard lock(stateLock_);
  if (url.kind == link_kind::kControllerService) {
    controllerService_ = {url.host, url.port, url.messagePort};
  } else if (url.kind == link_kind::kSerialService) {
    // An address with a host and no port takes the URL's default port (5800), as a unit URL would.
    serialService_ = {url.host, url.port, 0};
  }
}

std::filesystem::path CCubeLibrary::ConfigFolder() const {
  std::lock_guard lock(stateLock_);
  return configFolder_;
}

SERVICE_ADDRESS CCubeLibrary::ControllerServiceAddress() const {
  std::lock_guard lock(stateLock_);
  return controllerService_;
}

SERVICE_ADDRESS CCubeLibrary::SerialServiceAddress() const {
  std::lock_guard lock(stateLock_);
  return serialService_;
}

// The lock covers only the reading of the pointer. The library keeps ownership, and the next
// ReleaseAllConnections destroys the object.
const ISerialServiceClient* CCubeLibrary::SerialClient() const {
  std::lock_guard lock(stateLock_);
  return serialClient_.get();
}

void CCubeLibrary::EnsureSerialClient(bool reset) {
  // Must run before stateLock_ is taken: it locks stateLock_ itself, and a std::mutex cannot be
  // locked twice by one thread. A reset also clears the wall table.
  if (reset) ReleaseAllConnections();
  std::lock_guard lock(stateLock_);
  if (!serialClient_) serialClient_ = serialClientFactory_(serialService_.host, serialService_.port);
}

// A client already made is kept; the new factory serves the next time EnsureSerialClient finds
// none.
void CCubeLibrary::SetSerialClientFactory(SerialServiceClientFactory factory) {
  std::lock_guard lock(stateLock_);
  serialClientFactory_ = factory ? factory : MakeSerialServiceClient;
}

void CCubeLibrary::ReleaseAllConnections() {
  std::lock_guard wallLock(walls_.Lock());
  {
    std::lock_guard lock(stateLock_);
    serialClient_.reset();
  }
  link_.reset();
  systemConnections_.clear();
  pendingRegistrations_.clear();
  walls_.Clear();
}

// An id without an entry is simply ignored. The system's flag in systemConnectionStates_ stays as
// it is.
void CCubeLibrary::DropSystemRegistration(std::int32_t systemId) {
  systemConnections_.erase(systemId);
  pendingRegistrations_.erase(systemId);
}

HESTRA_TIMING CCubeLibrary::HestraTiming() const {
  std::lock_guard lock(stateLock_);
  return hestraTiming_;
}

void CCubeLibrary::SetHestraTiming(const HESTRA_TIMING& timing) {
  std::lock_guard lock(stateLock_);
  hestraTiming_ = timing;
}

void CCubeLibrary::SetHostCallbacks(HostEventRoutine event, HostNotifyRoutine notify) {
  hostEvent_ = event ? event : IgnoreHostEvent;
  hostNotify_ = notify ? notify : IgnoreHostNotice;
}

void CCubeLibrary::NotifyHost(const std::string& noticeText) const {
  EVENT_INFO notice;
  notice.DeviceType = cube_module::kUnitResourceType;
  notice.MsgDescb = noticeText;
  hostNotify_.load()(std::string(), notice);
}

void CCubeLibrary::RegisterWall(CUBE_WALL_PTR wall) {
  std::lock_guard lock(walls_.Lock());
  // Plans are found by wall name, so one loaded from the file before its wall existed is attached
  // here. It must be done before the move below empties the pointer.
  wall->protectSchedule = &schedules_.GetOrAddPlan(wall->name);
  walls_.Register(std::move(wall));
}

std::unique_ptr<ICubeWallEngine> CCubeLibrary::SetWallEngine(std::unique_ptr<ICubeWallEngine> engine) {
  std::swap(engine, engine_);
  // After the swap the parameter holds the previous engine. Null installs a fresh default, so
  // Engine() can always dereference.
  if (!engine_) engine_ = std::make_unique<CCubeWallEngine>(*this);
  return engine;
}

// An unknown key returns kCubeOk and leaves data as it was, so success does not prove that the key
// was handled.
RESULT_PAIR CCubeLibrary::GetPluginData(std::string_view key, std::string& data) {
  if (key == plugin_key::kMisc) return GetLcdSdkConfig(ConfigFolder(), data);
  if (key == plugin_key::kAutoScreenProtect) return GetAutoScreenProtect(data);
  return kCubeOk;
}

RESULT_PAIR CCubeLibrary::SetPluginData(std::string_view key, const std::string& data) {
  if (key == plugin_key::kMisc) return SetLcdSdkConfig(ConfigFolder(), data, settings_);
  if (key == plugin_key::kAutoScreenProtect) return SetAutoScreenProtect(data);
  if (key == plugin_key::kCancelScreenProtect) return CancelScreenProtect();
  if (key == plugin_key::kAutoExecShowMode) ExecAutoShowMode(data);
  return kCubeOk;
}

std::filesystem::path CCubeLibrary::ScreenProtectFile() const { return ConfigFolder() / kScreenProtectFile; }

RESULT_PAIR CCubeLibrary::GetAutoScreenProtect(std::string& text) {
  std::lock_guard lock(walls_.Lock());
  text = schedules_.PlansText([this](const std::string& wallId) { return walls_.Contains(wallId); });
  return kCubeOk;
}

RESULT_PAIR CCubeLibrary::SetAutoScreenProtect(std::string_view text) {
  std::lock_guard lock(walls_.Lock());
  schedules_.MergePlansText(text);
  // The plans are the library's own: the folder is made when the installation has none yet.
  std::error_code ignored;
  // The error_code overload reports failure without throwing; the result then rests on SavePlans
  // alone.
  std::filesystem::create_directories(ConfigFolder(), ignored);
  const bool saved = schedules_.SavePlans(ScreenProtectFile());
  // Runs even when saving failed, so that the merged plans take effect at once.
  schedules_.RebuildScreenProtectActions();
  if (saved) return kCubeOk;
  platform::DebugOutput("screen-protection plans not saved: " + ScreenProtectFile().string() + " cannot be written\n");
  return CubeResult(cube_code::kConfigFileFailed);
}

RESULT_PAIR CCubeLibrary::CancelScreenProtect() {
  walls_.ForEach([this](CUBE_WALL& wall) {
    std::lock_guard lock(wall.lock);
    engine_->StopScreenProtectWorker(wall);
  });
  return kCubeOk;
}

void CCubeLibrary::ExecAutoShowMode(std::string_view text) {
  std::lock_guard lock(walls_.Lock());
  schedules_.ExecAutoShowMode(text);
}

// Called by the schedules. Plans of unregistered walls stay in the table, so an id may have no
// wall; it is then skipped.
void CCubeLibrary::RunScreenProtect(const std::string& wallId) {
  std::lock_guard lock(walls_.Lock());
  if (CUBE_WALL_PTR wall = walls_.Find(wallId)) {
    std::lock_guard wallLock(wall->lock);
    engine_->StartScreenProtectWorker(*wall);
  }
}

void CCubeLibrary::RunAutoShowMode(const std::string& showModeId) {
  walls_.ForEach([&](CUBE_WALL& wall) { engine_->ApplyShowModeToWall(wall, showModeId); });
}

// The lookup's result is not examined: text stays empty when nothing is written to it.
std::string FetchLcdPluginData() {
  std::string text;
  GetDataFromResDB("lcdcontrolplugin", "LcdControlPlugin", text);
  return text;
}

void LogCubeTraffic(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  CCubeLibrary::Instance().TrafficLog().Log(bytes, prefix);
}
