#pragma once
// The example's simulated devices: the display units of COM3 on a pseudo-terminal, their bytes cut into
// their line's frames, and the "Creator" matrix on a loopback port, its bytes cut into the commands its
// script makes. Every frame and command they receive goes into the traffic log, a command with its text.
#include <filesystem>
#include <string>

#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "traffic_log.h"

namespace example {

class ExampleDevices {
 public:
  // The traffic log is started anew at trafficFile.
  explicit ExampleDevices(const std::filesystem::path& trafficFile);
  ExampleDevices(const ExampleDevices&) = delete;
  ExampleDevices& operator=(const ExampleDevices&) = delete;

  // Whether the traffic log could be made.
  bool Ok() const { return traffic_.Ok(); }
  const std::string& UnitPort() const { return unitPort_; }  // "COM3", the name in the traffic log
  sim::SerialUnitSimulator& Units() { return units_; }
  sim::MatrixTcpSimulator& Matrix() { return matrix_; }

 private:
  const std::string unitPort_;
  TrafficLog traffic_;  // before the simulators that write into it, so that it outlives them
  sim::SerialUnitSimulator units_;
  sim::MatrixTcpSimulator matrix_;
};

}  // namespace example
