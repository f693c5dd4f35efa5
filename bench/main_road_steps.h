#pragma once
// What the main-road benchmarks share: the installation of the main-road test with a matrix model whose
// script asks for no pauses, and a window over the whole wall opened and closed on it.
#include <sys/resource.h>

#include <chrono>

#include "tests/app/main_road_installation.h"

namespace bench {

using RoadClock = std::chrono::steady_clock;

// A matrix model whose seeded script pauses neither between commands nor after switching.
inline MAIN_ROAD_SETUP UnpausedRoad() {
  MAIN_ROAD_SETUP setup;
  setup.matrixModel = "EXTRON";
  return setup;
}

// The same road on a 15 x 15 wall fed by a 256 x 256 matrix.
inline MAIN_ROAD_SETUP LargeUnpausedRoad() {
  MAIN_ROAD_SETUP setup = UnpausedRoad();
  setup.side = 15;
  setup.matrixPorts = 256;
  return setup;
}

inline WND_RECT WholeWall(int side) { return MainRoadInstallation::Cells(0, 0, side, side); }

// Opens signal 1 over the whole wall and closes it; false when either fails.
inline bool OpenAndClose(MainRoadInstallation& road, int side = MainRoadInstallation::kSide,
                         RoadClock::duration* opening = nullptr, RoadClock::duration* closing = nullptr) {
  const auto start = RoadClock::now();
  const WND_RESULT_LIST opened = road.Open(1, WholeWall(side));
  const auto middle = RoadClock::now();
  if (opened.size() != 1 || opened[0].status.Failed()) return false;
  const WND_RESULT_LIST closed = road.Close(opened[0].handle);
  if (opening) *opening += middle - start;
  if (closing) *closing += RoadClock::now() - middle;
  return closed.size() == 1 && !closed[0].status.Failed();
}

// The page faults of the process so far (the pages it touched for the first time).
inline long PageFaultsSoFar() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

}  // namespace bench
