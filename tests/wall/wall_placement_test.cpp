// Placement of windows on a wall's devices, as one table of cases over walls of units and of processors.
#include <map>
#include <tuple>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "wall/wall_placement.h"
#include "wall_fixture.h"

namespace {

// 2 rows x 4 columns of 100 x 100 cells.
//  units:      L L L C       L: a group of LCD units sharing one 400 x 200 canvas
//              L L L -       C: a CRT unit of its own; -: no unit
std::shared_ptr<WALL_RESOURCE> UnitWall() {
  auto wall = MakeWallRecord("units", 2, 4);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The unit's own index equals its wall cell, so each L device gets origin (0, 0) and their
      // canvases coincide. A different index would shift the origin and the windows spanning
      // several L units would no longer share a canvas.
      auto unit = MakeUnit("L" + std::to_string(x) + std::to_string(y), "LCD", {x, y}, 2, 4);
      Fake().Put(unit);
      wall->lsp.push_back({unit->oid, {x, y}});
    }
  }
  auto crt = MakeUnit("C", "CRT");
  Fake().Put(crt);
  // Cell (3, 1) is left without a unit on purpose: the two "no unit" cases below start on it or
  // reach it.
  wall->lsp.push_back({crt->oid, {3, 0}});
  return wall;
}

// 2 rows x 4 columns; processor A drives columns 0-1, processor B columns 2-3, one output per cell. Both
// canvases span the whole wall from its origin, so windows may cross from one to the other where the
// model allows.
std::shared_ptr<WALL_RESOURCE> ProcessorWall(const std::string& name, const std::string& modelA,
                                             const std::string& modelB) {
  auto wall = MakeWallRecord(name, 2, 4);
  for (const auto& [letter, model, firstColumn] :
       {std::tuple<std::string, std::string, int>{"A", modelA, 0}, {"B", modelB, 2}}) {
    // The wall's name is part of the processor's name because all walls of a test share one store;
    // equal names would make one wall's processor replace another's.
    auto processor = MakeProcessor(name + letter, model, 2, 4);
    // Begin and end cells are both inclusive: processor B gets columns 2 to 3 and rows 0 to 1.
    WALL_PRO_ITEM item{processor->oid, {firstColumn, 0}, {firstColumn + 1, 1}, {}};
    for (int y = 0; y < 2; ++y) {
      // The channel is unique within the wall: cell (2, 1) gives 1 * 4 + 2 = 6. It ends up in the
      // display's device name, which a test below spells out.
      for (int x = firstColumn; x < firstColumn + 2; ++x) item.display.push_back({letter, {x, y}, 1, y * 4 + x});
    }
    // The processor lists its outputs at the same cells as the wall does, so wall cell minus
    // processor cell is 0 and both canvases start at the wall's origin. Without matching outputs
    // the processor's own begin cell would count.
    processor->display = item.display;
    Fake().Put(processor);
    wall->pro.push_back(item);
  }
  return wall;
}

struct Case {
  const char* what;
  const char* wall;
  std::int32_t kind;
  WND_RECT rect;
  // Only the first half of the result; the second half is the same for all cases.
  std::uint32_t code;
  std::size_t covered = 0;     // devices named, on success
  WND_RECT placed = {};        // the rectangle afterwards, when it has a size
  bool appFlag = false;
  bool manyProc = false;       // option "AllowQundaUseManyProc"
  // The value PlaceWnd must report: true where the window was judged by single displays, false
  // where by whole processors or cells.
  bool displayWise = false;
};

class WallPlacementTest : public WallFixture {};

TEST_F(WallPlacementTest, PlacesWindowsByKindAndModel) {
  std::map<std::string, std::shared_ptr<CWall>> walls{
      {"units", AddWall(UnitWall())},
      {"ap", AddWall(ProcessorWall("ap", "Morvane AP", "Morvane AP"))},
      {"zav5400", AddWall(ProcessorWall("zav5400", "Morvane Zav5400", "Morvane Zav5400"))},
      {"zav500", AddWall(ProcessorWall("zav500", "Morvane Zav500", "Morvane Zav500"))},
      {"tovin", AddWall(ProcessorWall("tovin", "Morvane Tovin", "Morvane Tovin"))},
      {"parlune", AddWall(ProcessorWall("parlune", "Morvane Parlune", "Morvane Parlune"))},
      {"mixed", AddWall(ProcessorWall("mixed", "Morvane Zav5400", "Morvane Wux"))},
      {"unknown", AddWall(ProcessorWall("unknown", "Morvane X", "Morvane X"))},
      {"zero", AddWall(MakeWallRecord("zero", 2, 4, 0, 100))},
  };
  const std::uint32_t ok = 0, kind = 0x3004, fit = 0x3006, refused = 0x3010, none = 0x3011, differ = 0x1016;
  const std::int32_t lsp = wndtype::kLsp, dsp = wndtype::kDsp, dnp = wndtype::kDnp, dap = wndtype::kDap,
                     dvp = wndtype::kDvp;
  // The normalising rows trace as follows: left 1 goes up to 2, 151 goes down to 150, and 99 goes
  // down to 98, since 100 would already lie in the second cell. In the row "beyond the first
  // unit's canvas" the window also reaches the empty cell (3, 1), yet the canvas failure is the
  // one reported. The DNP rows depend on the model: Zav5400 has only DSP devices, Parlune has
  // both, Tovin has neither.
  const Case cases[] = {
      // Normalising the rectangle.
      {"odd left edge in the first cell moves right", "units", lsp, {1, 0, 100, 100}, ok, 2, {2, 0, 100, 100}},
      {"odd left edge elsewhere moves left", "units", lsp, {151, 0, 100, 100}, ok, 2, {150, 0, 100, 100}},
      {"odd left edge on the last unit of the first cell", "units", lsp, {99, 0, 100, 100}, ok, 2, {98, 0, 100, 100}},
      {"width 1 becomes 2", "units", lsp, {0, 0, 1, 100}, ok, 1, {0, 0, 2, 100}},
      {"width 3 becomes 2", "units", lsp, {0, 0, 3, 100}, ok, 1, {0, 0, 2, 100}},
      {"even sizes stay", "units", lsp, {0, 0, 300, 200}, ok, 6, {0, 0, 300, 200}},
      // Unit windows.
      {"inside the first canvas, over a CRT", "units", lsp, {200, 0, 200, 100}, differ},
      {"across the whole first canvas, over a CRT", "units", lsp, {0, 0, 400, 100}, differ},
      {"beyond the first unit's canvas", "units", lsp, {300, 0, 100, 200}, fit},
      {"no unit under the first cell", "units", lsp, {300, 100, 100, 100}, none},
      {"no unit under a later cell", "units", lsp, {200, 100, 200, 100}, none},
      {"a cell off the wall", "units", lsp, {0, 100, 100, 200}, refused},
      {"no size", "units", lsp, {0, 0, 0, 100}, refused},
      {"a wall without cell size", "zero", lsp, {0, 0, 100, 100}, refused},
      // Kinds without devices on a wall.
      {"no kind", "units", wndtype::kNone, {0, 0, 100, 100}, kind},
      {"multi-device", "units", wndtype::kMDevice, {0, 0, 100, 100}, kind},
      {"preview", "units", wndtype::kPreview, {0, 0, 100, 100}, kind},
      // Processor windows: the rule of the model under the first cell.
      {"one processor", "ap", dsp, {0, 0, 200, 200}, ok, 1},
      {"two AP processors", "ap", dsp, {0, 0, 400, 100}, differ},
      {"two AP processors, DVP without the option", "ap", dvp, {0, 0, 400, 100}, differ},
      {"two AP processors, DVP with the option", "ap", dvp, {0, 0, 400, 100}, ok, 2, {}, false, true},
      {"Zav5400 outputs of equal canvas", "zav5400", dsp, {0, 0, 400, 100}, ok, 4, {}, false, false, true},
      {"Zav500 keeps to one processor", "zav500", dsp, {0, 0, 400, 100}, differ, 0, {}, false, false, true},
      {"four displays of one Zav500", "zav500", dsp, {0, 0, 200, 200}, ok, 4, {}, false, false, true},
      {"Tovin DAP of an ordinary signal", "tovin", dap, {0, 0, 400, 100}, differ},
      {"Tovin DAP of a multi-application signal", "tovin", dap, {0, 0, 400, 100}, ok, 2, {}, true},
      {"DNP falls back to the DSP devices", "zav5400", dnp, {0, 0, 200, 100}, ok, 2, {}, false, false, true},
      {"DNP on its own devices", "parlune", dnp, {0, 0, 200, 100}, ok, 2},
      {"DNP without DSP devices keeps its failure", "tovin", dnp, {0, 0, 100, 100}, none},
      {"equal canvas but another model", "mixed", dsp, {0, 0, 400, 100}, differ, 0, {}, false, false, true},
      {"a processor of an unknown model", "unknown", dvp, {0, 0, 100, 100}, none},
      {"no device in that grid", "tovin", dsp, {0, 0, 100, 100}, none},
  };
  for (const Case& c : cases) {
    auto& wall = *walls.at(c.wall);
    const auto layout = wall.Layout();
    // PlaceWnd changes the rectangle in place, so it works on a copy.
    WND_RECT rect = c.rect;
    // The leftover name must be gone afterwards, on failure as well as on success; otherwise the
    // count below is one too high.
    std::set<std::string> covered{"stale"};
    // Starts as the opposite of the expected value, so the check below passes only if PlaceWnd
    // really wrote it.
    bool displayWise = !c.displayWise;
    const RESULT_PAIR result =
        PlaceWnd(*layout, {c.manyProc}, c.appFlag, c.kind, rect, covered, &displayWise);
    EXPECT_EQ(result, (RESULT_PAIR{c.code, 0x10001})) << c.what;
    EXPECT_EQ(covered.size(), c.code == 0 ? c.covered : 0u) << c.what;
    if (c.placed.width) {
      EXPECT_EQ(rect, c.placed) << c.what;
    }
    // Set once a processor's cell rule ran, whatever its outcome.
    if (c.kind != lsp && (c.code == ok || c.code == differ)) {
      EXPECT_EQ(displayWise, c.displayWise) << c.what;
    }
  }
}

TEST_F(WallPlacementTest, ClampsToTheWall) {
  const auto wall = AddWall(MakeWallRecord("w", 2, 4));  // 400 x 200
  struct Clamp {
    WND_RECT in, out;
  };
  // A negative left or top moves to 0 with the size kept. At {350, 150} the right edge 450 is cut
  // to 400, leaving width 50. A left of 500 moves to 399, leaving one unit of width. A negative
  // width becomes the rest of the wall: 400 - 10 = 390.
  const Clamp clamps[] = {
      {{-50, -20, 100, 100}, {0, 0, 100, 100}},
      {{350, 150, 100, 100}, {350, 150, 50, 50}},
      {{500, 300, 10, 10}, {399, 199, 1, 1}},
      {{400, 0, 10, 10}, {400, 0, 0, 10}},  // a left edge equal to the wall width stays
      {{10, 10, -4, 50}, {10, 10, 390, 50}},
  };
  for (const Clamp& clamp : clamps) {
    WND_RECT rect = clamp.in;
    wall->ClampWndRect(rect);
    EXPECT_EQ(rect, clamp.out) << clamp.in.left << "," << clamp.in.top;
  }
  // That last window on the edge cannot be placed.
  WND_RECT edge{400, 0, 10, 10};
  wall->ClampWndRect(edge);
  std::set<std::string> covered;
  // Clamping left a width of 0, which gives the same code as the "no size" case above. No units
  // were put on this wall, yet the size is what gets reported, not the absent device.
  EXPECT_EQ(wall->PlaceWnd(false, wndtype::kLsp, edge, covered), (RESULT_PAIR{0x3010, 0x10001}));
}

TEST_F(WallPlacementTest, CellsOfOneDeviceNameItOnce) {
  const auto wall = AddWall(ProcessorWall("p", "Morvane AP", "Morvane Wux"));
  std::set<std::string> covered;
  WND_RECT rect{0, 0, 200, 200};
  EXPECT_TRUE(wall->PlaceWnd(false, wndtype::kDsp, rect, covered).Succeeded());
  // All four cells hold the one device of the AP processor, and the set keeps its name once.
  EXPECT_EQ(covered, (std::set<std::string>{"ZEMB_PROCESSOR.pA"}));
  // The set still holds the name from the first placement; the exact comparison below fails unless
  // PlaceWnd replaces the contents.
  rect = {200, 0, 200, 200};
  EXPECT_TRUE(wall->PlaceWnd(false, wndtype::kDsp, rect, covered).Succeeded());
  // A Wux processor has one device per output, named by address, slot and channel: cells (2, 0),
  // (3, 0), (2, 1) and (3, 1) give channels 2, 3, 6 and 7.
  EXPECT_EQ(covered, (std::set<std::string>{"B:1-2|ZEMB_PROCESSOR.pB", "B:1-3|ZEMB_PROCESSOR.pB",
                                            "B:1-6|ZEMB_PROCESSOR.pB", "B:1-7|ZEMB_PROCESSOR.pB"}));
}

TEST_F(WallPlacementTest, AMultiApplicationSignalIsToldByItsModel) {
  const auto wall = AddWall(MakeWallRecord("w", 1, 1));
  auto app = std::make_shared<SIGNAL_RESOURCE>();
  app->oid = "ZEMB_SIGNAL.app";
  app->type = restype::kSignal;
  app->model = "@app@m-APP";
  // The route carries only the signal's oid, so the model has to be found through the store.
  Fake().Put(app);
  SPATH_ROAD road;
  road.src.oid = app->oid;
  EXPECT_TRUE(wall->IsMultiAppSignal({road}));
  // No record is put for this oid; such a signal counts as an ordinary one, and so does an empty
  // route list.
  road.src.oid = "ZEMB_SIGNAL.other";
  EXPECT_FALSE(wall->IsMultiAppSignal({road}));
  EXPECT_FALSE(wall->IsMultiAppSignal({}));
}

}  // namespace
