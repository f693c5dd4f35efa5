// Display units and walls as the wall configuration stores them.
#include <algorithm>
#include <cstdio>

#include "wall_units.h"

#include "core/wall_records.h"
#include "core/type_codes.h"
#include "spathgraph/port_records.h"

namespace {

// Builds the records of display units, a wall and a cabled matrix in memory, then gives the units
// their default cabling. MakeStoredWall makes one unit per grid cell through MakeWallUnit, which
// fills the port tables and stores the cell and the wall's size in the unit. ApplyDefaultChannels
// runs afterwards on the whole unit list, because LoopSource works from that stored position and
// size and the loop cables need the keys of other units. MakeCabledMatrix stands apart and numbers
// its ports from 1, while the units' inputs start at 0.
SPATH_OUTPUT_STATIC Channel(std::int32_t number, NumberSet kinds, NumberSet from) {
  return Out(number, std::move(kinds), std::move(from));
}

// Where a unit's loop input comes from: the chain runs along even rows to the right and odd rows to the
// left, and closes into a ring at the first unit.
GRID_POINT LoopSource(int x, int y, int rows, int columns) {
  // With 2 rows of 3 columns the chain is (0,0), (1,0), (2,0), (2,1), (1,1), (0,1), so (2,1) is
  // fed by (2,0) and the first unit by (0,1).
  if (y % 2 == 0) {
    if (x > 0) return {x - 1, y};
    if (y > 0) return {0, y - 1};
    // The ring closes from wherever the last row ends: an odd row count ends on a rightward row,
    // so 3 rows of 2 columns give (1,2), while 2 rows give (0,1).
    return rows % 2 == 1 ? GRID_POINT{columns - 1, rows - 1} : GRID_POINT{0, rows - 1};
  }
  return x == columns - 1 ? GRID_POINT{x, y - 1} : GRID_POINT{x + 1, y};
}

}  // namespace

std::shared_ptr<CUBE_RESOURCE> MakeWallUnit(const std::string& port, const std::string& model, int row, int column,
                                            int rows, int columns) {
  auto unit = std::make_shared<CUBE_RESOURCE>();
  unit->oid = UnitOid(port, row, column);
  char name[32];
  std::snprintf(name, sizeof name, "%.2d x %.2d", row + 1, column + 1);
  unit->name = name;
  unit->type = restype::kUnit;
  unit->model = model;
  // Drops the first three characters of the port, so "COM3" gives "COM=3"; a port shorter than
  // three characters makes substr throw.
  unit->ctrlstring = "Kelto://127.0.0.1/COM=" + port.substr(3) + "&SETTING=9600,N,8,1";
  unit->index = {column, row};
  // These hold the size of the wall, not the unit's place, which is in index with x as the column;
  // LoopSource receives both.
  unit->row = rows;
  unit->column = columns;
  unit->unitwidth = 1920;
  unit->unitheight = 1080;
  const bool t702 = model == "T-702";
  const NumberSet fourth = t702 ? NumberSet{sigtype::kDrgb, sigtype::kLoop} : NumberSet{sigtype::kVideo};
  // The position in this list is the channel number, so its order and its length of ten must match
  // the loop below.
  const std::vector<NumberSet> kinds{{sigtype::kArgb},  {sigtype::kHdmi}, {sigtype::kDrgb}, {sigtype::kVideo},
                                     fourth,            {sigtype::kArgb}, {sigtype::kHdmi}, {sigtype::kDrgb},
                                     {sigtype::kVideo}, t702 ? fourth : NumberSet{sigtype::kVideo}};
  for (std::int32_t channel = 0; channel < 10; ++channel) {
    SPATH_INPUT_DYNAMIC input = In(channel, kinds[static_cast<std::size_t>(channel)]);
    input.desc = "CubeChann";
    unit->inport.push_back(input);
  }
  unit->signalchannel.push_back(Channel(0, {sigtype::kDrgb}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  if (t702) {
    unit->signalchannel.push_back(Channel(1, {sigtype::kDrgb}, {2, 4}));
    unit->outport.push_back(Channel(0, {sigtype::kLoop}, {1}));
  }
  unit->wndchannel.push_back(Channel(128, {sigtype::kDrgb}, {0}));
  return unit;
}

StoredWall MakeStoredWall(const std::string& name, const std::string& port, const std::string& model, int rows,
                          int columns) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  wall->oid = "ZEMB_VWALL." + name;
  wall->name = name;
  wall->type = restype::kWall;
  wall->row = rows;
  wall->column = columns;
  wall->unitwidth = 1920;
  wall->unitheight = 1080;
  wall->wallwidth = 1920 * columns;
  wall->wallheight = 1080 * rows;
  // Shares the record with the local pointer, so the unit keys added to lsp below also show in the
  // returned wall.
  StoredWall stored{wall, {}};
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      stored.units.push_back(MakeWallUnit(port, model, row, column, rows, columns));
      wall->lsp.push_back({stored.units.back()->oid, {column, row}});
    }
  }
  return stored;
}

void ApplyDefaultChannels(std::vector<std::shared_ptr<CUBE_RESOURCE>>& units, const std::string& drgbMatrix,
                          std::int32_t& matrixOutput) {
  for (auto& unit : units) {
    for (SPATH_INPUT_DYNAMIC& input : unit->inport) {
      // Old cables go first, so a second call replaces the cabling instead of adding to it; the
      // matrix output counter still runs on.
      input.headwater.clear();
      const std::int32_t kind = input.support.empty() ? 0 : *input.support.begin();
      if (kind == sigtype::kDrgb && input.logicno == 2) {
        if (unit->model == "T-707" && !drgbMatrix.empty()) {
          // Starting from 1, three "T-707" units take outputs 1, 2 and 3 and leave the caller's
          // counter at 4.
          input.headwater.push_back({drgbMatrix, restype::kMatrix, matrixOutput++});
        }
        if (unit->model == "T-702") input.headwater.push_back({"", restype::kSignal, 0});
      }
      if ((kind == sigtype::kDrgb || kind == sigtype::kLoop) && input.logicno == 4) {
        const GRID_POINT source = LoopSource(unit->index.x, unit->index.y, unit->row, unit->column);
        // If the list holds no unit at the source position, the input stays without a cable.
        for (const auto& other : units) {
          if (other->index.x == source.x && other->index.y == source.y) {
            input.headwater.push_back({other->oid, restype::kUnit, 0});
            break;
          }
        }
      }
      if ((kind == sigtype::kDrgb || kind == sigtype::kLoop) && input.logicno == 9) {
        input.headwater.push_back({"", restype::kSignal, 0});
      }
    }
  }
}

std::shared_ptr<MATRIX_RESOURCE> MakeCabledMatrix(const std::string& oid, const std::string& name, const std::string& model,
                                                  const std::string& control, int ports,
                                                  const std::vector<std::string>& signals) {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = oid;
  matrix->name = name;
  matrix->type = restype::kMatrix;
  matrix->model = model;
  matrix->ctrlstring = control;
  // With 4 ports and 6 signals the matrix gets 6 inputs and outputs; with 6 ports and 4 signals,
  // inputs 5 and 6 have no cable.
  const int count = std::max(ports, static_cast<int>(signals.size()));
  for (int n = 1; n <= count; ++n) {
    std::vector<SPATH_HEADWATER> cable;
    if (n <= static_cast<int>(signals.size())) cable.push_back({signals[static_cast<std::size_t>(n - 1)], restype::kSignal, -1});
    matrix->inport.push_back(In(n, {sigtype::kDrgb}, cable));
    matrix->outport.push_back(Out(n, {sigtype::kDrgb}));
  }
  return matrix;
}
