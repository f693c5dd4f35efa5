#pragma once
// The roads of windows that a processor opened by itself, traced back through the signal-path graph: an
// IP-video window decoded from a DVS input gets the path that feeds that input, and a window of processor
// inputs gets, per input shown, the path that feeds the input joined to routes from the processor to the
// displays the window covers.
#include <string>

#include "wall/inner_window.h"

class CWall;
class CProOpenWndMsg;

// The road of an IP-video window (kind 3) on the reporting processor D, appended to the window's roads:
// from the DVS or signal the report's stream names (a DVS first), a DVS's input traced back to its source.
void BuildProDnpRoute(CWall& wall, const std::string& device, const CProOpenWndMsg& report, INNER_LORQ_WINDOW& window);

// The roads of a window of processor inputs (kind 2) on the reporting processor D, appended to the
// window's roads: one per traced road and route found from the input to the displays under the window's
// rectangle, or the traced roads alone where no route is found. What is appended is occupied in the graph,
// so that closing the window gives back exactly what it holds; the window's routesInUse tells whether it
// was (the finder is enabled).
void BuildProDspRoute(CWall& wall, const std::string& device, const CProOpenWndMsg& report, INNER_LORQ_WINDOW& window);
