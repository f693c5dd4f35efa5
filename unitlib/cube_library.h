#pragma once
// The display-unit library's process-wide state behind its function table: start and stop, the service
// addresses and handles, the configuration folder, the name tables and settings, the wall table, the
// screen-protection schedules, the traffic log, the host callbacks and the plug-in data keys.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/singleton.h"
#include "unitlib/cube_sdk_funcs.h"
#include "unitlib/cube_traffic_log.h"
#include "unitlib/cube_wall.h"
#include "unitlib/hestra_link.h"
#include "unitlib/library_projector_host.h"
#include "unitlib/library_settings.h"
#include "unitlib/name_tables.h"
#include "unitlib/screen_protect_plans.h"
#include "unitlib/service_clients.h"
#include "unitlib/wall_engine.h"

inline constexpr const char* kCubeConfigFolderName = "CubeSDK_XML";

struct SERVICE_ADDRESS {
  std::string host;
  std::uint16_t port = 0;
  std::uint16_t messagePort = 0;  // controller service only

  friend bool operator==(const SERVICE_ADDRESS&, const SERVICE_ADDRESS&) = default;
};

class CCubeLibrary : public CSingleton<CCubeLibrary>, private ITimeActionHost {
 public:
  CCubeLibrary();  // the entries use Instance()
  ~CCubeLibrary() override;

  // Slot 0: (re)starts the library. Each address text that parses as a controller-service or serial-service
  // address sets that service's address, a later one of a kind overriding an earlier one; other texts change
  // nothing. Releases every wall and connection, makes the serial-service client, empties the unit map, and
  // loads the settings and the screen-protection plans. Always {0, 0x30001}.
  RESULT_PAIR Init(const std::vector<std::string>& addresses);
  // Slot 1: closes the controller-service connections, releases every wall and connection (the serial-service
  // client too) and closes the traffic log. Always {0, 0x30001}.
  RESULT_PAIR Uninit();
  bool IsRunning() const { return running_; }

  // The folder of every library file: the work folder's "CubeSDK_XML".
  std::filesystem::path ConfigFolder() const;
  SERVICE_ADDRESS ControllerServiceAddress() const;
  SERVICE_ADDRESS SerialServiceAddress() const;

  // The serial-service client (null when none); its presence enables serial traffic.
  const ISerialServiceClient* SerialClient() const;
  // With reset, releases all connections first; then makes the client when there is none.
  void EnsureSerialClient(bool reset);
  void SetSerialClientFactory(SerialServiceClientFactory factory);
  // The serial-service client, the controller-service link and its connections, and every wall.
  void ReleaseAllConnections();

  // Serialises the registration and removal of walls and the library's start and stop; taken before the
  // wall-table lock. The wall table itself is locked only while it changes, never during the registration
  // exchange with the controller service, so entries on other walls never wait for a wall that registers.
  std::mutex& RegistrationLock() { return registrationLock_; }

  // The controller-service link object (none in this system) and the registration connection per system id,
  // all under the wall-table lock.
  IHestraLink* HestraLink() const { return link_.get(); }
  void SetHestraLink(std::unique_ptr<IHestraLink> link) { link_ = std::move(link); }
  std::map<std::int32_t, std::unique_ptr<IHestraConnection>>& SystemConnections() { return systemConnections_; }
  std::map<std::int32_t, bool>& SystemConnectionStates() { return systemConnectionStates_; }
  // The registrations an operator action's end or stop left undone, per system id, under the wall-table lock.
  std::map<std::int32_t, HESTRA_GRID>& PendingRegistrations() { return pendingRegistrations_; }
  // Closes the system's registration connection and drops a registration left pending for it, as its wall goes
  // or registers afresh; under the wall-table lock.
  void DropSystemRegistration(std::int32_t systemId);
  // How long the registration exchange may wait.
  HESTRA_TIMING HestraTiming() const;
  void SetHestraTiming(const HESTRA_TIMING& timing);

  void SetHostCallbacks(HostEventRoutine event, HostNotifyRoutine notify);
  // Sends a notice text to the host as an event of a display unit.
  void NotifyHost(const std::string& noticeText) const;

  // Built at each start; the rows never change between starts.
  const CUBE_PARAM_TABLE& ParamTable() const { return paramTable_; }
  const CUBE_COMMAND_TABLE& CommandTable() const { return commandTable_; }
  const CUBE_MODEL_TABLE& ModelTable() const { return modelTable_; }
  // The copy of the parameter table in which the engine looks names up.
  const CUBE_PARAM_TABLE& EngineParamMap() const { return engineParamMap_; }
  CLibrarySettings& Settings() { return settings_; }
  // Every pause of the library's unit traffic goes through this routine; null restores sleeping.
  void Pause(std::chrono::milliseconds duration) const { pause_.load()(duration); }
  void SetPauseRoutine(PauseRoutine routine) { pause_ = routine ? routine : SleepFor; }
  // What the protocol objects of the library's units read the settings through.
  const IProjectorHost& ProjectorHost() const { return projectorHost_; }

  CCubeWallTable& Walls() { return walls_; }
  // Under the wall-table lock.
  CScreenProtectSchedules& Schedules() { return schedules_; }
  // Registers a wall under the wall-table lock, attaching its screen-protection plan (made when missing).
  void RegisterWall(CUBE_WALL_PTR wall);

  CCubeTrafficLog& TrafficLog() { return trafficLog_; }

  ICubeWallEngine& Engine() { return *engine_; }
  // Installs the wall engine; returns the previous one. Not while entries run.
  std::unique_ptr<ICubeWallEngine> SetWallEngine(std::unique_ptr<ICubeWallEngine> engine);

  // Slots 31 and 32.
  RESULT_PAIR GetPluginData(std::string_view key, std::string& data);
  RESULT_PAIR SetPluginData(std::string_view key, const std::string& data);

  // Screen protection and the automatic show mode, each under the wall-table lock.
  // The plans of registered walls as text; plans of other walls stay in the table (and in the file).
  RESULT_PAIR GetAutoScreenProtect(std::string& text);
  // Merges the text's plans, saves the file, rebuilds the actions. {0x1039, 0x30001} when the file cannot be
  // written (the merged plans still apply until the next start).
  RESULT_PAIR SetAutoScreenProtect(std::string_view text);
  // Stops every wall's screen-protection worker.
  RESULT_PAIR CancelScreenProtect();
  void ExecAutoShowMode(std::string_view text);

 private:
  void RunScreenProtect(const std::string& wallId) override;
  void RunAutoShowMode(const std::string& showModeId) override;
  void SetServiceAddress(std::string_view text);
  std::filesystem::path ScreenProtectFile() const;

  std::mutex registrationLock_;
  mutable std::mutex stateLock_;  // folder, addresses, serial client and its factory, controller-service timing
  std::atomic<bool> running_{false};
  std::filesystem::path configFolder_;
  SERVICE_ADDRESS controllerService_;
  SERVICE_ADDRESS serialService_;
  SerialServiceClientFactory serialClientFactory_;
  std::unique_ptr<ISerialServiceClient> serialClient_;
  std::unique_ptr<IHestraLink> link_;
  std::map<std::int32_t, std::unique_ptr<IHestraConnection>> systemConnections_;
  std::map<std::int32_t, bool> systemConnectionStates_;
  std::map<std::int32_t, HESTRA_GRID> pendingRegistrations_;
  HESTRA_TIMING hestraTiming_;
  std::atomic<HostEventRoutine> hostEvent_;
  std::atomic<HostNotifyRoutine> hostNotify_;

  CUBE_PARAM_TABLE paramTable_;
  CUBE_COMMAND_TABLE commandTable_;
  CUBE_MODEL_TABLE modelTable_;
  CUBE_PARAM_TABLE engineParamMap_;
  CLibrarySettings settings_;
  std::atomic<PauseRoutine> pause_{SleepFor};
  CLibraryProjectorHost projectorHost_{settings_, modelTable_, &pause_, [this] { return ConfigFolder(); }};
  CCubeWallTable walls_;
  CScreenProtectSchedules schedules_;
  CCubeTrafficLog trafficLog_;
  std::unique_ptr<ICubeWallEngine> engine_;
};

// The automatic show-mode plan kept in the resource store (custom data "lcdcontrolplugin", key
// "LcdControlPlugin"); empty when there is none.
std::string FetchLcdPluginData();

// Records one transmission to a serial unit in the traffic log (the serial transport's prefix is
// kTrafficSendPrefix).
void LogCubeTraffic(std::span<const std::uint8_t> bytes, std::string_view prefix);
