#pragma once
// The default channel configuration of a wall's display units: the first input of each format fed from a
// matrix of that format (one matrix output per unit, counted across the wall), some inputs from signals of
// fixed names, and the loop inputs chained through the wall row by row, alternating direction, closed
// into a ring. It works on the unit records in memory; the caller stores them.
#include <cstddef>
#include <map>
#include <string>

#include "core/device_records.h"
#include "gui/channel_services.h"

// The sources one run draws on; an empty OID is a source that does not exist.
struct DEFAULT_CHANNEL_SOURCES {
  std::string vga, hdmi, dvi, videoA, videoB, video;  // signals of those names
  std::map<std::string, std::string> dviNumbered;     // "DVI<n>", n = 1 .. units
  std::map<std::string, std::string> loopInNumbered;  // "DVI_LOOPIN<n>"
  std::string argbMatrix, hdmiMatrix, drgbMatrix, videoMatrix;
};

DEFAULT_CHANNEL_SOURCES CollectDefaultSources(const LORQ_RESOURCE_LIST& signals, const LORQ_RESOURCE_LIST& matrices,
                                              std::size_t unitCount);

// The cell whose unit feeds the loop input of the unit at cell.
GRID_POINT LoopSourceCell(GRID_POINT cell, int rows, int columns);

// Gives every input of every unit the headwaters of the rules; inputs no rule feeds end without any.
void ApplyDefaultRules(const LORQ_RESOURCE_LIST& units, const DEFAULT_CHANNEL_SOURCES& sources);

// Describes the unit from the library; the inputs it had hand their headwaters to the new inputs of the
// same number. False, the unit unchanged, when the library fails.
bool LoadUnitChannels(CUBE_RESOURCE& unit, const std::string& wallOid, ICubeLibraryQueries& cubes);

// The whole run over the wall's units: units of type 0x1007 without inputs are described by the library
// first. False, every unit unchanged, when the library fails for any of them.
bool ApplyDefaultChannels(const LORQ_RESOURCE_LIST& units, const std::string& wallOid, IResourceService& resources,
                          ICubeLibraryQueries& cubes);

// Whether any input of the units is connected to a device or signal.
bool HasConnections(const LORQ_RESOURCE_LIST& units);
