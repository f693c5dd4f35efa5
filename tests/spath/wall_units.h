#pragma once
// Display units and walls as the wall configuration stores them, and the matrix that feeds them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/lorq_resource.h"

// The wall's unit keys: "ZEMB.<port>_<row>x<column>", named "<row + 1> x <column + 1>".
inline std::string UnitOid(const std::string& port, int row, int column) {
  char text[64];
  std::snprintf(text, sizeof text, "ZEMB.%s_%.2dx%.2d", port.c_str(), row, column);
  return text;
}

// A unit of a "T-707" or "T-702" wall with the channel table the display-unit library gives those models:
// inputs 0 to 9 (ARGB, HDMI, DRGB, VIDEO, VIDEO or DRGB/LOOP, then again), the signal channels, the window
// channel 128 and, for the "T-702", its loop-out 0.
std::shared_ptr<CUBE_RESOURCE> MakeWallUnit(const std::string& port, const std::string& model, int row, int column,
                                            int rows, int columns);
// A wall of such units, row by row, with its unit list holding their keys.
struct StoredWall {
  std::shared_ptr<LORQ_RESOURCE> wall;
  std::vector<std::shared_ptr<CUBE_RESOURCE>> units;
};
StoredWall MakeStoredWall(const std::string& name, const std::string& port, const std::string& model, int rows,
                          int columns);
// The wall configuration's default cabling of the units: a "T-707" unit's DRGB input 2 from the next output
// of the DRGB matrix (counted across the units in row order); a "T-702" unit's DRGB/LOOP input 4 from the
// loop of the unit before it on a ring through the wall, and its inputs 2 and 9 from the named signals,
// which this installation does not have (an empty cable).
void ApplyDefaultChannels(std::vector<std::shared_ptr<CUBE_RESOURCE>>& units, const std::string& drgbMatrix,
                          std::int32_t& matrixOutput);

// A matrix of ports DRGB inputs and outputs (at least as many as signals), on the link control; the signals
// are cabled to its first inputs, in order.
std::shared_ptr<MATRIX_RESOURCE> MakeCabledMatrix(const std::string& oid, const std::string& name, const std::string& model,
                                                  const std::string& control, int ports,
                                                  const std::vector<std::string>& signals);
