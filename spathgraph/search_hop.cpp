/*
 * Builds a hop from a port and pairs each Occupy on that port with one Release, through moves and
 * destruction alike.
 */
#include "spathgraph/search_hop.h"

#include <utility>

#include "spathgraph/spath_device.h"

SPATH_HOP::SPATH_HOP(const spath_port& port) : port_(port) {
  if (const auto node = port_.LockDevice()) {
    routing.oid = node->name;
    routing.type = node->type;
    routing.model = node->model;
  } else {
    routing.oid = port_.Name();
    routing.type = port_.GetType();
  }
  routing.outport = port_.Port();
  routing.outportoutput = port_.GetSignalType();
}

SPATH_HOP::SPATH_HOP(const std::shared_ptr<CSPathDevice>& node, std::int32_t port)
    : SPATH_HOP(spath_port(port, node)) {}

// The mark passes to the new hop; clearing it in the old one keeps it from being released twice.
SPATH_HOP::SPATH_HOP(SPATH_HOP&& other) noexcept
    : routing(std::move(other.routing)), port_(std::move(other.port_)), stamped_(std::exchange(other.stamped_, false)) {}

SPATH_HOP& SPATH_HOP::operator=(SPATH_HOP&& other) noexcept {
  if (this != &other) {
    // Must come before port_ and routing change, since the release needs the old output and input.
    Unstamp();
    routing = std::move(other.routing);
    port_ = std::move(other.port_);
    stamped_ = std::exchange(other.stamped_, false);
  }
  return *this;
}

void SPATH_HOP::Stamp(std::int32_t input) {
  Unstamp();
  // Unstamp releases by this value, so it must not change while the hop is stamped.
  routing.inport = input;
  port_.Occupy(input);
  stamped_ = true;
}

void SPATH_HOP::Unstamp() {
  if (!stamped_) return;
  stamped_ = false;
  port_.Release(routing.inport);
}
