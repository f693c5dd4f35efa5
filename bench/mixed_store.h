#pragma once
// Stores of many resources of every type for the benchmarks that show how a figure grows with the store
// (bench_resdb_bench --fill_store, bench_main_road_scale_bench).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/bench_records.h"
#include "core/device_records.h"
#include "core/group_record.h"
#include "core/scene_records.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "core/vocabularies.h"
#include "core/wall_records.h"
#include "resdb/resdb_provider.h"
#include "resdb/resource_table.h"

namespace bench {

// How many resources of each stored type a mixed store of 10,000 holds; other sizes scale every count.
// Listed in the order they are added: what a record refers to is added before it (signals before the
// devices they feed, units before their walls).
inline const std::vector<std::pair<std::int32_t, int>>& MixedCounts() {
  static const std::vector<std::pair<std::int32_t, int>> counts = {
      {restype::kGroup, 300},        {restype::kUser, 100},        {restype::kSignal, 5000},
      {restype::kMatrix, 500},       {restype::kMDevice, 300},     {restype::kDvs, 100},
      {restype::kNDecollator, 100},  {restype::kDistributor, 100}, {restype::kProcessor, 200},
      {restype::kUnit, 2000},        {restype::kPreview, 100},     {restype::kLabelBox, 100},
      {restype::kWall, 50},          {restype::kScene, 500},       {restype::kScheme, 200},
      {restype::kSignalPool, 200},   {restype::kMDeviceLayout, 50}, {restype::kResourceServer, 100}};
  return counts;
}
inline constexpr int kMixedBase = 10000;

inline int ScaledCount(int count, int resources) {
  return static_cast<int>((static_cast<long long>(count) * resources + kMixedBase / 2) / kMixedBase);
}

// Every wall takes kWallRows x kWallColumns units: unit i stands at its place in wall i / kUnitsPerWall.
inline constexpr int kWallRows = 5;
inline constexpr int kWallColumns = 8;
inline constexpr int kUnitsPerWall = kWallRows * kWallColumns;

// The records of a mixed store of resources in all, each valid for the signal-path graph: every cable comes
// from a stored signal or from an output its matrix has, every unit stands inside the rows and columns of
// the wall that lists it.
class MixedRecords {
 public:
  explicit MixedRecords(int resources) {
    for (const auto& [type, count] : MixedCounts()) counts_[type] = ScaledCount(count, resources);
  }
  int Count(std::int32_t type) const { return counts_.at(type); }

  LORQ_RESOURCE_PTR Make(std::int32_t type, int i) const {
    LORQ_RESOURCE_PTR record;
    switch (type) {
      case restype::kGroup: {
        auto group = std::make_shared<GROUP_RESOURCE>();
        group->leaf = restype::kSignal;
        record = group;
        break;
      }
      case restype::kUser: record = std::make_shared<USER_RESOURCE>(); break;
      case restype::kSignal: record = MakeSignal(i); break;
      case restype::kScene: record = std::make_shared<MODE_RESOURCE>(); break;
      case restype::kScheme: record = std::make_shared<PLAN_RESOURCE>(); break;
      case restype::kSignalPool: record = std::make_shared<SIGNALPOOL_RESOURCE>(); break;
      case restype::kWall: record = Wall(i); break;
      case restype::kMatrix: record = FedDevice(std::make_shared<MATRIX_RESOURCE>(), i); break;
      case restype::kMDevice:
      case restype::kPreview: record = FedDevice(std::make_shared<MDEVICE_RESOURCE>(), i); break;
      case restype::kDvs: record = FedDevice(std::make_shared<DVS_RESOURCE>(), i); break;
      case restype::kNDecollator: record = FedDevice(std::make_shared<NDECOLLATOR_RESOURCE>(), i); break;
      case restype::kDistributor: record = FedDevice(std::make_shared<DISTRIBUTOR_RESOURCE>(), i); break;
      case restype::kLabelBox: record = FedDevice(std::make_shared<MARK_BOX_RESOURCE>(), i); break;
      case restype::kProcessor: {
        auto processor = std::make_shared<PROCESSOR_RESOURCE>();
        processor->display = {{"10.0.0.5", {0, 0}, 1, 1}, {"10.0.0.5", {1, 0}, 1, 2}};
        processor->inport = {MakeInput(1, {})};
        processor->outport = {MakeOutput(1)};
        record = processor;
        break;
      }
      case restype::kUnit: record = Unit(i); break;
      case restype::kMDeviceLayout: record = std::make_shared<MDEVICE_LAYOUT_RESOURCE>(); break;
      case restype::kResourceServer: record = std::make_shared<Z3RD_RESOURCE_SERVER>(); break;
      default: record = std::make_shared<LORQ_RESOURCE>();
    }
    record->type = type;
    record->oid = OidOf(type, i);
    record->name = "Item" + std::to_string(i);
    return record;
  }

 private:
  static std::string OidOf(std::int32_t type, int i) { return ResTypeToName(type) + "." + std::to_string(i); }
  std::string SignalOid(int i) const { return OidOf(restype::kSignal, i % std::max(1, Count(restype::kSignal))); }

  // A device of the matrix family whose first input is fed by a stored signal.
  template <class Record>
  std::shared_ptr<Record> FedDevice(std::shared_ptr<Record> device, int i) const {
    device->model = "model";
    device->ctrlstring = "COM3";
    device->extra = {{"ip", "10.0.0.1"}};
    device->inport = {MakeInput(1, {{SignalOid(i), restype::kSignal, -1}}), MakeInput(2, {})};
    if constexpr (std::is_base_of_v<MATRIX_RESOURCE, Record>) device->outport = {MakeOutput(1), MakeOutput(2)};
    return device;
  }

  // A unit at its place in its wall, its first input fed by an output of a stored matrix and by a signal.
  std::shared_ptr<CUBE_RESOURCE> Unit(int i) const {
    auto unit = MakeUnit(i);
    const int place = i % kUnitsPerWall;
    unit->index = {place % kWallColumns, place / kWallColumns};
    std::vector<SPATH_HEADWATER> sources{{SignalOid(i + 1), restype::kSignal, -1}};
    if (const int matrices = Count(restype::kMatrix))
      sources.insert(sources.begin(), {OidOf(restype::kMatrix, i % matrices), restype::kMatrix, 1 + i % 2});
    unit->inport.front().headwater = std::move(sources);
    return unit;
  }

  // A wall of kWallRows x kWallColumns with the units that stand in it.
  std::shared_ptr<WALL_RESOURCE> Wall(int i) const {
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->row = kWallRows;
    wall->column = kWallColumns;
    wall->unitwidth = 1920;
    wall->unitheight = 1080;
    for (int unit = i * kUnitsPerWall; unit < std::min((i + 1) * kUnitsPerWall, Count(restype::kUnit)); ++unit) {
      const int place = unit % kUnitsPerWall;
      wall->lsp.push_back({OidOf(restype::kUnit, unit), {place % kWallColumns, place / kWallColumns}});
    }
    return wall;
  }

  std::map<std::int32_t, int> counts_;
};

// Adds a mixed store of resources to the store at path through the provider; false when that fails.
inline bool FillMixedStore(const std::string& path, int resources = kMixedBase) {
  const auto provider = CResDB::CreateBuiltIn(&path);
  if (!provider) return false;
  const auto& t = provider->Table();
  CppSQLite3DB* db = t.ResDBOpenConnection();
  if (!db) return false;
  const MixedRecords records(resources);
  bool added = true;
  for (const auto& [type, count] : MixedCounts()) {
    const std::string group = type == restype::kGroup ? "ZEMB_SIGNAL.ROOT.ID" : GetTypeRootIdName(type);
    for (int i = 0; i < records.Count(type) && added; ++i) {
      RESULT_PAIR result;
      t.ResDBAddRes(db, kAdminOid, group, records.Make(type, i), result);
      added = result.Succeeded();
      if (!added) {
        std::fprintf(stderr, "adding %s failed: 0x%llx\n", ResTypeToName(type).c_str(),
                     static_cast<unsigned long long>(result.Value()));
      }
    }
  }

  return t.ResDBCloseConnection(db).Succeeded() && added;
}

}  // namespace bench
