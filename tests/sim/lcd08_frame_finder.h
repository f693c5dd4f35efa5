#pragma once
// The framing of the 08LCD units' line ("T-707", "T-702"), for a simulator that records what such a unit
// receives: six-byte frames between two D6 delimiters, and the fourteen-byte subtitle frames that start
// FF 0E 1A (unitproto/lcd08_frames.h). A byte that starts neither, or a six-byte frame whose last byte is no
// delimiter, is skipped: the next frame is found again after noise on the line.
#include "sim/serial_unit_sim.h"

namespace sim {

FrameFinder Lcd08Frames();

}  // namespace sim
