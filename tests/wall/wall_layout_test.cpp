// Walls built from their records: the device tables per processor model, the device origins, and walls
// whose geometry cannot be built.
#include "wall_fixture.h"

namespace {

constexpr const char* kIp = "10.0.0.1";

// A 2 x 2 wall driven by one processor of the model, one output per cell (channel = cell number + 1).
std::shared_ptr<WALL_RESOURCE> ProcessorWall(const std::string& model) {
  auto processor = MakeProcessor("p", model);
  auto wall = MakeWallRecord("w", 2, 2);
  WALL_PRO_ITEM item{processor->oid, {0, 0}, {1, 1}, {}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      const PRO_DISPLAY_ITEM output{kIp, {x, y}, 1, y * 2 + x + 1};
      item.display.push_back(output);
      processor->display.push_back(output);
    }
  }
  wall->pro.push_back(item);
  Fake().Put(processor);
  return wall;
}

std::string NameAt(const std::vector<ProcessorDevPtr>& grid, std::size_t cell) {
  return grid[cell] ? grid[cell]->name : "-";
}

class WallLayoutTest : public WallFixture {};

TEST_F(WallLayoutTest, ProcessorModelsFillTheirGrids) {
  const std::string p = "ZEMB_PROCESSOR.p";
  const std::string byChannel = std::string(kIp) + ":1-2|" + p;  // the output of cell (column 1, row 0)
  const std::string byCell = "0-1|" + p;
  struct Case {
    const char* model;
    std::string dsp, dnp, dvp, dap;  // the device name at cell (1, 0) of each grid
  };
  const Case cases[] = {
      {"Morvane Tovin 9", "-", "-", p, p},
      {"Morvane AP-1", p, p, p, p},
      {"MORVANE", p, p, p, p},  // the whole name, any case
      {"Morvane Zav7", byChannel, p, p, p},
      {"Morvane Yuvo", p, p, p, "-"},
      {"Morvane Rasmo", p, p, p, "-"},
      {"Morvane Zav5400", byChannel, "-", "-", "-"},
      {"Morvane TW5000", byChannel, "-", "-", "-"},
      {"morvane wux5000", byChannel, "-", "-", "-"},
      {"Morvane Parlune", byCell, byCell, "-", "-"},
      {"Morvane Wux", byChannel, "-", "-", "-"},
      {"Morvane X", "-", "-", "-", "-"},  // unknown model: no device at all
  };
  for (const Case& c : cases) {
    ResetFake();
    const auto wall = AddWall(ProcessorWall(c.model));
    ASSERT_TRUE(wall) << c.model;
    const auto layout = wall->Layout();
    const std::size_t cell = layout->CellIndex(1, 0);
    EXPECT_EQ(NameAt(layout->dspGrid, cell), c.dsp) << c.model;
    EXPECT_EQ(NameAt(layout->dnpGrid, cell), c.dnp) << c.model;
    EXPECT_EQ(NameAt(layout->dvpGrid, cell), c.dvp) << c.model;
    EXPECT_EQ(NameAt(layout->dapGrid, cell), c.dap) << c.model;
    EXPECT_EQ(layout->unitGrid[cell], nullptr);
    EXPECT_EQ(static_cast<bool>(wall->GetProcessorResource(p)), c.dsp != "-" || c.dvp != "-") << c.model;
  }
}

TEST_F(WallLayoutTest, AProcessorCanvasSitsWhereItsOutputsMeetTheWall) {
  // Outputs on wall cells (2, 1) and (3, 1); on the processor the same outputs sit at (0, 0) and (1, 0).
  auto processor = MakeProcessor("p", "Morvane AP", 1, 2, 120, 90);
  processor->beginindex = {5, 5};
  processor->display = {{kIp, {1, 0}, 1, 2}, {kIp, {0, 0}, 1, 1}, {"other", {0, 0}, 9, 9}};
  Fake().Put(processor);
  auto wall = MakeWallRecord("w", 2, 4, 100, 50);
  wall->pro.push_back({processor->oid, {2, 1}, {3, 1}, {{kIp, {3, 1}, 1, 2}, {kIp, {2, 1}, 1, 1}}});
  // A second block of the same kind whose outputs the processor does not list: its own begin cell counts.
  auto lone = MakeProcessor("q", "Morvane AP", 1, 1);
  lone->beginindex = {1, 0};
  Fake().Put(lone);
  wall->pro.push_back({lone->oid, {0, 0}, {0, 0}, {{kIp, {0, 0}, 7, 7}}});
  // And one without outputs on the wall: the block's begin cell is its wall cell.
  auto bare = MakeProcessor("r", "Morvane AP", 1, 1);
  bare->beginindex = {0, 0};
  Fake().Put(bare);
  wall->pro.push_back({bare->oid, {1, 0}, {1, 0}, {}});

  const auto layout = AddWall(wall)->Layout();
  const auto& device = *layout->processorDevices.at(processor->oid);
  EXPECT_EQ(device.originX, 200);
  EXPECT_EQ(device.originY, 50);
  EXPECT_EQ(device.canvas, (WND_RECT{0, 0, 240, 90}));
  EXPECT_EQ(layout->dspGrid[layout->CellIndex(3, 1)], layout->processorDevices.at(processor->oid));
  EXPECT_EQ(layout->processorDevices.at(lone->oid)->originX, -100);  // wall cell 0, processor cell 1
  EXPECT_EQ(layout->processorDevices.at(bare->oid)->originX, 100);
}

TEST_F(WallLayoutTest, UnitsSitAtTheirItemsCellWithTheirOwnOrigin) {
  auto big = MakeUnit("big", "LCD", {1, 1}, 2, 2, 100, 100);  // a 2 x 2 unit whose own index is (1, 1)
  auto twice = MakeUnit("twice");
  Fake().Put(big);
  Fake().Put(twice);
  auto wall = MakeWallRecord("w", 3, 4, 100, 100);
  wall->lsp = {{big->oid, {3, 2}},
               {twice->oid, {0, 0}},
               {twice->oid, {1, 0}},
               {"ZEMB_CUBE.missing", {2, 0}},
               {MakeUnit("away")->oid, {9, 9}}};
  Fake().Put(MakeUnit("away"));

  const auto wallEngine = AddWall(wall);
  const auto layout = wallEngine->Layout();
  const auto& device = *layout->unitGrid[layout->CellIndex(3, 2)];
  EXPECT_EQ(device.originX, 200);
  EXPECT_EQ(device.originY, 100);
  EXPECT_EQ(device.canvas, (WND_RECT{0, 0, 200, 200}));
  // A unit listed twice fills both cells, each with its own device; the map keeps the second.
  const auto first = layout->unitGrid[layout->CellIndex(0, 0)];
  const auto second = layout->unitGrid[layout->CellIndex(1, 0)];
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(layout->unitDevices.at(twice->oid), second);
  EXPECT_EQ(layout->unitGrid[layout->CellIndex(2, 0)], nullptr);  // not in the store
  EXPECT_TRUE(layout->unitDevices.count("ZEMB_CUBE.away"));        // off the wall: known, in no cell
  EXPECT_EQ(wallEngine->GetDeviceResource("ZEMB_CUBE.away")->oid, "ZEMB_CUBE.away");
  // The library gets the units found, in the wall's order.
  EXPECT_EQ(cubeSdk.log.Calls().at(1),
            "add ZEMB_VWALL.w 3x4 sync 255,255 units ZEMB_CUBE.big,ZEMB_CUBE.twice,ZEMB_CUBE.twice,ZEMB_CUBE.away");
}

// The start reads a wall's units without their port lists: a brief record places a unit as its whole
// record does.
TEST_F(WallLayoutTest, BriefUnitRecordsBuildTheLayoutWholeRecordsBuild) {
  const auto whole = MakeUnit("big", "LCD", {1, 1}, 2, 2, 100, 100);
  whole->inport.resize(3);
  whole->outport.resize(2);
  const auto brief = std::make_shared<BASE_CUBE_RESOURCE>(static_cast<const BASE_CUBE_RESOURCE&>(*whole));
  auto wall = MakeWallRecord("w", 3, 4, 100, 100);
  wall->lsp = {{whole->oid, {3, 2}}, {whole->oid, {0, 0}}};
  const auto build = [&](LORQ_RESOURCE_PTR record) {
    return BuildWallLayout(wall, [record](std::int32_t type, const std::string& oid) {
      return type == restype::kUnit && oid == record->oid ? record : nullptr;
    });
  };
  const auto fromWhole = build(whole);
  const auto fromBrief = build(brief);
  ASSERT_EQ(fromBrief->units.size(), 2u);
  EXPECT_EQ(fromBrief->units.front(), brief);
  ASSERT_EQ(fromBrief->unitGrid.size(), fromWhole->unitGrid.size());
  for (std::size_t cell = 0; cell < fromWhole->unitGrid.size(); ++cell) {
    const auto& a = fromWhole->unitGrid[cell];
    const auto& b = fromBrief->unitGrid[cell];
    ASSERT_EQ(a == nullptr, b == nullptr) << cell;
    if (!a) continue;
    EXPECT_EQ(b->originX, a->originX) << cell;
    EXPECT_EQ(b->originY, a->originY) << cell;
    EXPECT_EQ(b->canvas, a->canvas) << cell;
    EXPECT_EQ(b->name, a->name) << cell;
  }
  EXPECT_EQ(fromBrief->unitDevices.size(), fromWhole->unitDevices.size());
}

TEST_F(WallLayoutTest, AnOutputOffTheWallKeepsItsNameButGetsNoDevice) {
  auto wall = ProcessorWall("Morvane Wux");
  wall->pro[0].display.push_back({kIp, {0, 7}, 1, 9});
  const auto layout = AddWall(wall)->Layout();
  EXPECT_EQ(layout->displayNames.size(), 5u);
  EXPECT_EQ(layout->displayNames.back(), std::string(kIp) + ":1-9|ZEMB_PROCESSOR.p");
  EXPECT_FALSE(layout->processorDevices.count(layout->displayNames.back()));
  EXPECT_EQ(layout->processorDevices.size(), 5u);  // the processor and its four displays
}

TEST_F(WallLayoutTest, ABlockReachingOffTheWallCoversOnlyItsCellsOnTheWall) {
  auto wall = ProcessorWall("Morvane AP");
  wall->pro[0].beginindex = {1, -1};
  wall->pro[0].endindex = {70000, 1};
  const auto layout = AddWall(wall)->Layout();
  EXPECT_EQ(layout->dspGrid[layout->CellIndex(1, 0)], nullptr);  // a negative begin covers nothing
  wall->pro[0].beginindex = {1, 0};
  const auto clipped = AddWall(wall)->Layout();
  EXPECT_NE(clipped->dspGrid[clipped->CellIndex(1, 0)], nullptr);
  EXPECT_NE(clipped->dspGrid[clipped->CellIndex(1, 1)], nullptr);
  EXPECT_EQ(clipped->dspGrid[clipped->CellIndex(0, 1)], nullptr);
}

TEST_F(WallLayoutTest, AWallWhoseGeometryCannotBeBuiltIsRefusedWithAReason) {
  auto log = std::make_shared<RecordingDebugLog>();
  SetDebugLog(log);
  struct Case {
    std::int32_t rows, columns, cellWidth, cellHeight;
    bool built;
  };
  const Case cases[] = {
      {0, 4, 100, 100, false},   {4, 0, 100, 100, false},       {-1, 4, 100, 100, false},
      {256, 1, 100, 100, false}, {1, 1000000, 100, 100, false}, {2, 2, -100, 100, false},
      {1, 255, 1 << 24, 1, false}, {255, 255, 0, 0, true},       {1, 255, 100, 100, true},
  };
  Manager();
  for (const Case& c : cases) {
    cubeSdk.log.Clear();
    const auto wall = AddWall(MakeWallRecord("w", c.rows, c.columns, c.cellWidth, c.cellHeight));
    EXPECT_EQ(static_cast<bool>(wall), c.built) << c.rows << "x" << c.columns;
    EXPECT_EQ(cubeSdk.log.Calls().empty(), !c.built);
    if (wall) {
      EXPECT_EQ(wall->Layout()->dspGrid.size(), static_cast<std::size_t>(c.rows * c.columns));
    }
  }
  EXPECT_NE(log->All().find("\nwall name=w (ZEMB_VWALL.w) refused: rows 256 and columns 1 must each lie in 1..255"),
            std::string::npos)
      << log->All();

  // A wall changed into a refused geometry loses its engine.
  const auto good = MakeWallRecord("w", 2, 2);
  AddWall(good);
  auto broken = MakeWallRecord("w", 0, 2);
  Manager().OnWallsModified({broken});
  EXPECT_FALSE(Manager().GetWall(good->oid));
}

}  // namespace
