// The operator's window and the engine in one process.
#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/engine_device_links.h"
#include "app/service_adapters.h"
#include "app/termination_signals.h"
#include "core/option_file.h"
#include "core/vocabularies.h"
#include "core/work_folder.h"
#include "devctrl/board_manager.h"
#include "devctrl/cube_sdk_dll.h"
#include "devctrl/device_controller_mgr.h"
#include "devctrl/processor_mgr.h"
#include "gui/logo_view.h"
#include "gui/main_frame.h"
#include "gui/resource_images.h"
#include "gui/standard_services.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/problem_report.h"
#include "resdb/lorq_db.h"
#include "server/crash_report.h"
#include "server/debug_log.h"
#include "server/default_options.h"
#include "server/host_interface.h"
#include "server/local_admin_user.h"
#include "server/msg_broadcaster.h"
#include "server/redund_notice_link.h"
#include "server/req_dispatcher.h"
#include "server/resource_mgr.h"
#include "server/resource_mgr_step.h"
#include "server/server_component.h"
#include "server/server_init.h"
#include "server/socket_layer.h"
#include "server/startup_config.h"
#include "spath/finder_component.h"
#include "spath/spath_finder.h"
#include "spath/spath_module.h"
#include "spath/wall_route_finder.h"
#include "wall/multi_wall.h"
#include "wall/unbound_services.h"
#include "wall/wall_manager_step.h"

namespace {

int RunApplication() {
  const std::string& workFolder = CurrentStartupConfig().workFolder;
  SetOptionFilePath(std::filesystem::path(workFolder) / kServerConfigFileName);
  KeepSdkPathOption(workFolder);
  if (InitSocketLayer().Failed()) return 0;
  InitSignalTypeMap();
  RegisterDebugLogOption();
  LocalAdminUser();
  // Resource changes are offered to the client-platform link, which sends nothing while it is down.
  CLORQDB::Instance().SetNoticeLink(MakeRedundNoticeLink());

  // The components of the subsystems that are not built yet come up as stand-ins.
  CStandInComponent multiDeviceWall, previewWall;
  // The controller manager registers its observers first, so that the replay at the end of the start gives
  // every matrix its controller; the board manager registers the boards it is handed the same way.
  CDeviceControllerMgr& deviceControllers = CDeviceControllerMgr::Instance();
  CZavQTX5000Mgr& boardManager = CZavQTX5000Mgr::Instance();
  // The window engine searches and occupies its routes in the signal-path graph and drives the matrices,
  // processors and display units through the device layer.
  CSPathWallRoutes wallRoutes(CSPathFinder::Instance(), SPathGetVistor());
  WallServices wallServices = UnboundWallServices();
  wallServices.finder = &wallRoutes;
  wallServices.routes = &wallRoutes;
  const CEngineDeviceLinks deviceLinks(CMultiWall::Instance(), wallServices, deviceControllers,
                                       CProcessorMgr::Instance(), CCubeSDKDll::Instance());
  // The signal-path finder builds its graph from the resource notifications at the end of the start.
  CSPathFinderComponent pathFinder;
  CWallManagerStep wallManager;
  CResourceManagerStep resourceManager;
  const ServerComponents components{deviceControllers, pathFinder,   multiDeviceWall,
                                    previewWall,       wallManager,  boardManager,
                                    resourceManager,   CLORQReqDispatcher::Instance(),
                                    CLORQMsgBroadcaster::Instance()};
  const ServerInitOutcome outcome = ServerInit(components);
  // The operator window starts whatever the server reported; a failure is said where the operator sees it.
  if (outcome.Failed()) {
    char code[24];
    std::snprintf(code, sizeof code, "0x%llx", static_cast<unsigned long long>(outcome.result.Value()));
    platform::ReportProblem(outcome.failedStep + " could not start (" + code + ")");
  }

  // The operator interface works on the engine through these; they outlive the frame.
  const StartupConfig& config = CurrentStartupConfig();
  CResourceImageList images;
  CMessageBoxNotifier notifier;
  CThreadSleeper sleeper;
  CWallEngineService walls(CMultiWall::Instance());
  CResourceManagerService resources(CLORQResourceMgr::Instance());
  CUnitLibraryService units;
  MAIN_FRAME_SERVICES services;
  services.views = {&walls, &resources, &units, &notifier, &images, config.uiLanguage, {}};
  services.sleeper = &sleeper;
  MAIN_FRAME_SETTINGS settings;
  settings.layout = config.uiLayout;
  settings.title = ReadAppTitle(config.configIniPath);
  settings.logoPath = LogoPathFor(workFolder, platform::IniGetString("LOGOIMG", "ImgFile", "", 128, config.configIniPath));
  settings.version = ZEMB_VERSION;

  int exitCode = 0;
  {
    CMainFrame frame(services, CLORQMsgBroadcaster::Instance(), [&components] { ServerUninit(components); }, settings);
    frame.InitResourceViews();
    CloseOnTerminationSignal(frame);
    frame.showMaximized();
    exitCode = QApplication::exec();
  }
  SetDebugLog(nullptr);
  return exitCode;
}

}  // namespace

int main(int argc, char* argv[]) {
  KeepHostInterfaceExported();
  crash::InstallCrashHandler(GetWorkFolder(), program_invocation_short_name, ZEMB_VERSION);
  QApplication app(argc, argv);

  StartupConfig config = LoadStartupConfig(platform::DataDir(), GetWorkFolder());
  if (!config.databaseError.empty()) platform::ReportProblem("Resource.db could not be created: " + config.databaseError);
  PublishStartupConfig(std::move(config));
  return RunApplication();
}
