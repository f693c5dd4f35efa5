#pragma once
// The example installation that "scripts/run.sh --example" starts the program on: a 4 x 4 wall of "T-707"
// display units on serial port COM3, fed by the outputs of a 16 x 16 "Creator" matrix on TCP, twelve
// signals in two groups on the matrix's first inputs, two scenes of the wall and a plan that shows them in
// turn. It is made with the store's own code, as the program's dialogs store these records.
#include <filesystem>
#include <string>
#include <vector>

namespace example {

inline constexpr int kUnitCom = 3;  // the units' serial port, COM3
inline constexpr int kSide = 4;     // units per row and column
inline constexpr const char* kWallName = "演示墙";
inline constexpr const char* kMatrixName = "主矩阵";
inline constexpr const char* kPlanName = "场景轮播";

struct EXAMPLE_GROUP {
  std::string name;
  std::vector<std::string> signals;  // names, on the matrix's inputs in this order after the previous group's
};
// The signal groups, in the order their signals are cabled to the matrix.
const std::vector<EXAMPLE_GROUP>& SignalGroups();
// The scenes' names; the plan shows them in this order.
const std::vector<std::string>& SceneNames();

// Makes a new Resource.db at file (none may be there) holding the installation; the matrix is reached
// through matrixControl ("TCP://127.0.0.1:<port>"). Empty, or what went wrong.
std::string MakeExampleStore(const std::filesystem::path& file, const std::string& matrixControl);

}  // namespace example
