#include "example_devices.h"

#include "example_installation.h"
#include "sim/lcd08_frame_finder.h"

namespace example {
namespace {

// The "Creator" matrix's script ends every command with a full stop: "<input>V<outputs>.".
constexpr std::uint8_t kCommandEnd = '.';

}  // namespace

ExampleDevices::ExampleDevices(const std::filesystem::path& trafficFile)
    : unitPort_("COM" + std::to_string(kUnitCom)),
      traffic_(trafficFile),
      units_(sim::Lcd08Frames()),
      matrix_(sim::FramesEndingWith(kCommandEnd)) {
  units_.Log().Follow([this](const sim::SIM_FRAME& frame) { traffic_.Write(unitPort_, frame); });
  matrix_.Log().Follow(
      [this](const sim::SIM_FRAME& frame) { traffic_.Write("matrix", frame, TRAFFIC_TEXT::kBytesAndText); });
}

}  // namespace example
