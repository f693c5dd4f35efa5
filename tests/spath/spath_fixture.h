#pragma once
// Hand-made descriptions of an installation, shaped as the builders shape them, and a resource manager
// without a store for the finder to observe.
#include <memory>
#include <string>
#include <vector>

#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "spath/node_naming.h"
#include "spath/switch_operations.h"
#include "spathgraph/graph_fixture.h"

// The nodes of one display unit: its interface, its loop and its window, with one input fed by cable,
// one signal channel (1) and one window channel (1), numbered in the unit's port space.
inline void AddUnitDescriptions(SPATH_DESCRIPTION_LIST& batch, const std::string& oid, std::int32_t x, std::int32_t y,
                                const SPATH_HEADWATER& cable) {
  const std::uint32_t base = UnitPortBase(x, y).value();
  const auto inner = [base](std::int32_t number) { return static_cast<std::int32_t>(base | 0x100 | number); };
  const auto window = [base](std::int32_t number) { return static_cast<std::int32_t>(base | number); };

  auto unitInterface = std::make_unique<MySPathDevice<SPathCubeInterface>>("", kInterfacePrefix + oid);
  unitInterface->connect = SwitchToInterfaceTableOnFirstUse;
  unitInterface->disconnect = SwitchToInterfaceTable;
  unitInterface->ownInputs = {In(inner(1), {sigtype::kHdmi}, {cable})};
  unitInterface->ownOutputs = {Out(inner(1), {sigtype::kHdmi}, {inner(1)})};
  auto loop = std::make_unique<MySPathDevice<SPathCubeLoop>>("", kLoopPrefix + oid);
  loop->connect = SwitchToLoopTableOnFirstUse;
  loop->disconnect = SwitchToLoopTable;
  loop->ownInputs = {In(inner(1), {sigtype::kHdmi}, {{kInterfacePrefix + oid, restype::kUnitInterface, inner(1)}})};
  loop->ownOutputs = {Out(window(1), {sigtype::kHdmi}, {inner(1)})};
  auto unitWindow = std::make_unique<MySPathDevice<SPathCubeWnd>>("", restype::kUnitWnd, oid);
  unitWindow->ownInputs = {In(window(1), {sigtype::kHdmi}, {{kLoopPrefix + oid, restype::kUnitLoop, window(1)}})};
  batch.push_back(std::move(unitInterface));
  batch.push_back(std::move(loop));
  batch.push_back(std::move(unitWindow));
}

// A matrix with n inputs and n outputs; input i is cabled to cables[i - 1].
inline std::unique_ptr<SPathDevice> MatrixDescription(const std::string& oid, const std::vector<SPATH_HEADWATER>& cables) {
  auto matrix = std::make_unique<MySPathDevice<SPathMatrix>>("MX-44", oid);
  matrix->connect = SwitchToControllerTable;
  for (std::size_t i = 0; i < cables.size(); ++i) {
    const auto number = static_cast<std::int32_t>(i + 1);
    matrix->ownInputs.push_back(In(number, {sigtype::kHdmi}, {cables[i]}));
    matrix->ownOutputs.push_back(Out(number, {sigtype::kHdmi}));
  }
  return matrix;
}

// A resource manager without a store: observers can be registered and told of changes.
struct ObservedManager {
  RecordingPoster poster;
  CLORQResourceMgr manager{nullptr, poster};
};
