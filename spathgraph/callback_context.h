#pragma once
// The callback context of route occupancy: the window request's view through which the device callbacks
// record the switching each hop needs. The window engine owns the maps; the view only points at them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

// Device name -> input port -> output ports to connect (or disconnect).
using SPATH_SWITCH_MAP = std::map<std::string, std::map<std::int32_t, std::set<std::int32_t>>>;
// Device name -> input numbers (low 16 bits) taken or released.
using SPATH_INPUT_MARK_MAP = std::map<std::string, std::set<std::uint16_t>>;

struct SPATH_CALLBACK_CONTEXT {
  // Table 0: switching for the device controllers; 1: processor channels and audio outputs (keyed by the
  // name after the first "|"); 3: unit interfaces; 4: unit loops; 5: unit windows. 2 and 6 are never
  // written. A null table records nothing.
  std::array<SPATH_SWITCH_MAP*, 7> tables{};
  // Entry 7: the input marks, created by the first callback that needs them; null records nothing.
  std::shared_ptr<SPATH_INPUT_MARK_MAP>* inputMarks = nullptr;
};

namespace spath_table {
inline constexpr std::size_t kController = 0;
inline constexpr std::size_t kProcessor = 1;
inline constexpr std::size_t kInterface = 3;
inline constexpr std::size_t kLoop = 4;
inline constexpr std::size_t kUnit = 5;
}  // namespace spath_table
