// The operator's window and the engine in one process.
#include <QApplication>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/display_start.h"
#include "app/engine_server.h"
#include "app/scene_service.h"
#include "app/service_adapters.h"
#include "app/starter_notice.h"
#include "app/store_refusal.h"
#include "app/termination_signals.h"
#include "core/option_file.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/work_folder.h"
#include "devctrl/cube_sdk_dll.h"
#include "gui/dialogs/device_dialog.h"
#include "gui/dialogs/dialog_layout.h"
#include "gui/dialogs/dialog_prompts.h"
#include "gui/dialogs/frame_dialogs.h"
#include "gui/dialogs/interface_dialog.h"
#include "gui/dialogs/matrix_script_dialog.h"
#include "gui/dialogs/matrix_script_store.h"
#include "gui/dialogs/plan_scene_handlers.h"
#include "gui/dialogs/standard_channel_services.h"
#include "gui/dialogs/standard_dialog_services.h"
#include "gui/dialogs/wall_config_dialog.h"
#include "gui/logo_view.h"
#include "gui/main_frame.h"
#include "gui/resource_images.h"
#include "gui/standard_services.h"
#include "gui/toolkit_translations.h"
#include "gui/ui_text.h"
#include "gui/wall_view.h"
#include "platform/debug_output.h"
#include "platform/descriptor_limit.h"
#include "platform/heap_tuning.h"
#include "platform/paths.h"
#include "platform/problem_report.h"
#include "platform/stop_latch.h"
#include "resdb/lorq_db.h"
#include "server/crash_report.h"
#include "server/debug_log.h"
#include "server/default_options.h"
#include "server/host_interface.h"
#include "server/local_admin_user.h"
#include "server/missing_disk.h"
#include "server/msg_broadcaster.h"
#include "server/redund_notice_link.h"
#include "server/resource_mgr.h"
#include "server/server_init.h"
#include "server/socket_layer.h"
#include "server/startup_config.h"
#include "server/store_lock.h"
#include "wall/multi_wall.h"

namespace {

// Before any shared library's initialiser: a stop asked for while they run is remembered, not the program's
// end by the signal.
[[gnu::used, gnu::section(".preinit_array")]] void (*rememberEarlyStop)(int, char**, char**) =
    RememberEarlyTerminationSignals;

constexpr int kStoreCheckDelayMs = 1000;

// SIGTERM or SIGINT came: the start goes no further, and ends through the shut-down of what it started.
bool StopAsked() { return platform::ProgramStop().IsSet(); }

// The debug log as the option "DEBUG" sets it, read before the start's first report (the log, when it is on,
// has them all), and released at the end of the run.
class DebugLogOfTheRun {
 public:
  DebugLogOfTheRun() {
    SetOptionFilePath(std::filesystem::path(GetWorkFolder()) / kServerConfigFileName);
    RegisterDebugLogOption();
  }
  ~DebugLogOfTheRun() { SetDebugLog(nullptr); }
  DebugLogOfTheRun(const DebugLogOfTheRun&) = delete;
  DebugLogOfTheRun& operator=(const DebugLogOfTheRun&) = delete;
};

int RunApplication() {
  const std::string& workFolder = CurrentStartupConfig().workFolder;
  KeepSdkPathOption(workFolder);
  if (InitSocketLayer().Failed()) return 0;
  InitSignalTypeMap();
  LocalAdminUser();
  // Resource changes are offered to the client-platform link, which sends nothing while it is down.
  CLORQDB::Instance().SetNoticeLink(MakeRedundNoticeLink());

  // The real device layer and route finder under the window engine; stand-ins for what is not built yet.
  const CEngineServer server;
  const ServerComponents& components = server.Components();
  // The window's first views list the matrices (the matrix list) and the walls (the wall view): they take the
  // records the start lists instead of reading them again.
  CLORQResourceMgr::Instance().KeepStartRecordsOf({restype::kMatrix, restype::kWall});
  if (StopAsked()) return 0;
  const ServerInitOutcome outcome = ServerInit(components);
  if (StopAsked()) {
    ServerUninit(components);
    return 0;
  }
  // The operator window starts whatever the server reported; a failure is said where the operator sees it,
  // unless it is the resource manager's: it fails only without a store, whose reason the start or the store's
  // open has told in words.
  if (outcome.Failed()) {
    char code[24];
    std::snprintf(code, sizeof code, "0x%llx", static_cast<unsigned long long>(outcome.result.Value()));
    const platform::WORDS failure{outcome.failedStep + " could not start (" + code + ")",
                                  outcome.failedStep + " 无法启动（" + code + "）"};
    if (outcome.failedStep != kResourceManagerStep) {
      platform::ReportProblem(failure);
    } else {
      platform::DebugOutput(failure.en);
    }
  }
  const StartupConfig& config = CurrentStartupConfig();

  // The operator interface works on the engine through these; they outlive the frame.
  CResourceImageList images;
  CMessageBoxNotifier notifier;
  CThreadSleeper sleeper;
  CWallEngineService walls(CMultiWall::Instance());
  CResourceManagerService resources(CLORQResourceMgr::Instance());
  CUnitLibraryService units;
  MAIN_FRAME_SERVICES services;
  services.views = {&walls, &resources, &units, &notifier, &images, config.uiLanguage, {}};
  services.sleeper = &sleeper;
  // The channel views and the device and wall dialogs.
  CCubeLibraryBinding cubes(CCubeSDKDll::Instance());
  CSystemSerialPorts ports(config.configIniPath);
  CApplicationBeeper beeper;
  CResourcePickerDialog picker(services.views);
  const CHANNEL_SERVICES channels{&resources, &resources, &cubes, &picker, &ports, &notifier, &beeper, config.uiLanguage};
  MAIN_FRAME_SETTINGS settings;
  settings.layout = config.uiLayout;
  settings.title = ReadAppTitle(config.configIniPath);
  settings.logoPath = LogoPathFor(workFolder, ReadLogoFileName(config.configIniPath));
  settings.version = ZEMB_VERSION;

  // The administrator dialog keeps the password as it last read it here; nothing else reads it from the
  // published configuration.
  StartupConfig dialogConfig = config;
  CMessageBoxPrompts prompts;
  CLogoFileDialogChooser logoChooser;
  SETTINGS_DIALOG_SERVICES dialogServices;
  dialogServices.prompts = &prompts;
  dialogServices.logoChooser = &logoChooser;
  dialogServices.config = &dialogConfig;
  dialogServices.exeFolder = workFolder;
  dialogServices.language = config.uiLanguage;

  int exitCode = 0;
  {
    CMainFrame frame(services, CLORQMsgBroadcaster::Instance(), [&components] { ServerUninit(components); }, settings);
    PlugUnitAndSettingsDialogs(frame, dialogServices);
    frame.Dialogs().wallConfig = [&channels](QWidget* parent, const std::shared_ptr<const WALL_RESOURCE>& wall)
        -> std::optional<std::string> {
      const LORQ_RESOURCE_PTR shown = wall ? std::make_shared<LORQ_RESOURCE>(wall->oid, wall->type, wall->name) : nullptr;
      CZEMBWallConfigDlg dialog(shown, nullptr, channels, QGuiApplication::queryKeyboardModifiers(), parent);
      if (dialog.exec() != kIdOk) return std::nullopt;
      return dialog.Wall()->oid;
    };
    // The plan, scene and matrix-script dialogs.
    CWallSceneService scenes(CMultiWall::Instance());
    CResourceMgrScriptStore scripts(CLORQResourceMgr::Instance());
    const DIALOG_SERVICES dialogs{&resources, &scenes,  &picker,           &notifier,
                                  &beeper,    &scripts, config.uiLanguage, {}};
    frame.Dialogs().matrixScript = [&dialogs](QWidget* parent) {
      CZEMBMatrixScriptDlg dialog(parent, dialogs);
      RunModalDialog(dialogs, dialog);
    };
    RESOURCE_VIEW_HANDLERS handlers;
    handlers.matrices = std::make_unique<CZEMBEditDevice>(channels);
    handlers.schemes = std::make_unique<CZEMBEditPlan>(dialogs);
    handlers.scenes = std::make_unique<CZEMBEditMode>(dialogs, [&frame] { return frame.WallView()->CurrentWallOid(); });
    frame.InitResourceViews(std::move(handlers));
    CloseOnTerminationSignal(frame);
    // A stop asked for by now leaves the window unshown: the frame's end shuts the server down.
    if (!StopAsked()) {
      frame.showMaximized();
      // The views shown have taken what they show from the start's records; what is opened later is read.
      CLORQResourceMgr::Instance().ForgetStartRecords();
      // The store's quick check reads the whole file: it runs once the window is up and has settled, not in
      // the start's way (a change asked for before starts it and waits for it).
      QTimer::singleShot(kStoreCheckDelayMs, [] { CLORQDB::Instance().StartStoreCheck(); });
      exitCode = QApplication::exec();
    }
  }
  return exitCode;
}

}  // namespace

int main(int argc, char* argv[]) {
  // First: a stop asked for at any moment of the start ends it through the normal shut-down; one that came
  // before main, at once (nothing is open yet).
  CatchTerminationSignals();
  if (StopAsked()) return 0;
  platform::SetProblemLanguage(IsChineseInterface(kInterfaceLanguage));
  // Before any thread: the start's listings and the operations after it keep the heap they grew, and texts of
  // megabytes are faulted in by the large page.
  platform::KeepFreedHeapMemory();
  platform::MapHeapInLargePages();
  platform::RaiseDescriptorLimit();
  KeepHostInterfaceExported();
  crash::InstallCrashHandler(GetWorkFolder(), program_invocation_short_name, ZEMB_VERSION);
  DISPLAY_APPLICATION display = OpenApplicationOnDisplay(argc, argv);
  QApplication* const application = display.application.get();

  if (StopAsked()) return 0;
  // A disk that is not there yet: nothing is made on the one beneath its mount point, and on a display someone
  // sees the start waits for it.
  const std::filesystem::path workFolder = std::filesystem::path(GetWorkFolder()).parent_path();
  if (const auto missing = MissingDisk(workFolder); missing && !AwaitDisk(application, workFolder, *missing)) {
    return kDiskMissingExitCode;
  }
  // Before anything reads the store or opens a device, for the life of the process: it outlives the store's
  // connections, whose locks on the file the close of any descriptor of it would drop (they are the process's).
  // A work folder that cannot be made is told by the start, which tries again and goes on without a store.
  MakeWorkFolder(workFolder);
  const std::filesystem::path store = std::filesystem::path(GetWorkFolder()) / kResourceDbName;
  static StoreLock storeLock(GetWorkFolder(), store);
  if (storeLock.Refusal()) return RefuseStart(application, StoreRefusalLine(store, *storeLock.Refusal()));
  const DebugLogOfTheRun debugLog;
  StartupConfig config = LoadStartupConfig(platform::DataDir(), GetWorkFolder());
  // A store the start has just made is held from now on.
  storeLock.HoldStore();
  if (storeLock.Refusal()) return RefuseStart(application, StoreRefusalLine(store, *storeLock.Refusal()));
  display.SayKeptMessages();
  CLORQDB::Instance().HoldFile(storeLock.HeldStore());
  // A store that could not be opened (the start tells why) is not held: the program runs without it.
  if (storeLock.HeldStore()) TellStarterTheStoreIsHeld();
  if (StopAsked()) return 0;
  if (!config.databaseError.empty()) {
    platform::ReportProblem(platform::WORDS{"Resource.db could not be created: ", "无法创建 Resource.db："} +
                            config.databaseError);
  }
  PublishStartupConfig(std::move(config));
  InstallToolkitTranslations(*application, CurrentStartupConfig().uiLanguage);
  return RunApplication();
}
