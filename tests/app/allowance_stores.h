#pragma once
// Installations over the main road's, on which one operator action's waits for matrices that do not answer are
// tested and measured: a second wall with a matrix of its own, and a rack of six matrices in a chain. The scenes
// are stored as the scene dialog stores them.
#include <memory>
#include <string>
#include <vector>

#include "core/scene_records.h"

namespace allowance_stores {

// The second wall's units are on this serial port.
inline constexpr int kSecondCom = 48;

// The second wall "second": 2 x 2 "T-707" units on COM48, fed by a matrix of its own, "other" (model "Creator", on
// the link otherControl), whose inputs 1 to 4 hold the signals "far1" to "far4". Stored into the Resource.db at file
// beside the main road's records.
bool StoreSecondWall(const std::string& file, const std::string& otherControl);
std::string SecondWallOid();
std::string OtherMatrixOid();
std::string FarSignal(int n);
// A scene of the main wall with a window of signal cam1 on its cell (0, 0) and one of far1 on the second wall's cell
// (0, 0); recalled, it replaces what is open on both.
std::shared_ptr<MODE_RESOURCE> TwoWallScene(const std::string& name);

// Over the main road's records, five matrices in front of its matrix "main": "rack1" (model "Creator", on
// controls[0]) holds the signals on its inputs, and each of "rack2" to "rack5" (on controls[1] to controls[4]) and
// "main" takes the output 1 of the one before on its input 1. A window of cam1 switches all six, in the order of
// their keys: "main" first, "rack5" last.
bool AddMatrixRack(const std::string& file, const std::vector<std::string>& controls);
std::string RackMatrixOid(int n);
// A scene of one window of cam1 on the main wall's cell (0, 0), through the whole rack.
std::shared_ptr<MODE_RESOURCE> RackScene(const std::string& name);

}  // namespace allowance_stores
