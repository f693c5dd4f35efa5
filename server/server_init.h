#pragma once
// Server initialisation and shut-down: the components come up in a fixed order, with a timed report in the
// debug log, and go down in a fixed order when the operator window closes.
#include <string>

#include "core/result_pair.h"
#include "server/server_component.h"

class CLORQMsgBroadcaster;

// The components in the order of initialisation; each named as in the start report.
struct ServerComponents {
  IServerComponent& deviceControllers;  // "CDeviceControllerMgr"
  IServerComponent& pathFinder;         // "CSPathFinder"
  IServerComponent& multiDeviceWall;    // "CMDeviceWall"
  IServerComponent& previewWall;        // "CPreviewWall"
  IServerComponent& wallManager;        // "CMultiWall"
  IServerComponent& boardManager;       // "CZavQTX5000Mgr"
  IServerComponent& resourceManager;    // "CLORQResourceMgr"
  IServerComponent& requestDispatcher;  // "CLORQReqDispatcher": starts the broadcaster's thread
  CLORQMsgBroadcaster& broadcaster;
};

// The step that opens the store: without one it cannot start.
inline constexpr const char* kResourceManagerStep = "CLORQResourceMgr";

struct ServerInitOutcome {
  std::string failedStep;  // empty when every step came up
  RESULT_PAIR result;      // the failed step's result
  bool Failed() const { return !failedStep.empty(); }
};

// Creates the default options, then initialises the components in order and stops at the first that
// fails. The report goes to the debug log. When a step failed, the broadcaster's thread is started all the
// same, so that the operator window still receives the messages of the components that came up. Finally
// the option file gets an item for every registered option it does not list yet.
ServerInitOutcome ServerInit(const ServerComponents& components);

// Stops the broadcaster first, then takes the components down in the shut-down order (request dispatcher,
// wall manager, board manager, multi-device wall, preview wall, signal-path finder, device controllers,
// resource manager) and releases the default options.
int ServerUninit(const ServerComponents& components);

// " elapsed time=<seconds>s. " followed by the timer's fill character, a blank; seconds printed with six
// significant digits, as printf's %g, whatever the locale.
std::string ElapsedTimeText(double seconds);
