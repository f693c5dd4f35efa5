#pragma once
// The description builders by resource type: each turns one resource record into zero or more device
// descriptions appended to a batch. The finder observes every type of the table but signals.
#include <cstdint>
#include <map>

#include "core/lorq_resource.h"
#include "spath/build_context.h"
#include "spathgraph/descriptions.h"

// Appends the record's descriptions. False when the record is not of the class its type has: it is left
// alone. True otherwise, also when the record gives no description (the nodes it gave before then go).
using SPathDescriptionBuilder = bool (*)(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                                         const SPathBuildContext& context);
// Told of a deleted record once its nodes are gone (under the finder lock).
using SPathDeletionHook = void (*)(const LORQ_RESOURCE_PTR& record);

struct SPathDescriptionEntry {
  SPathDescriptionBuilder build = nullptr;  // null: the type gets no description
  SPathDeletionHook deleted = nullptr;
};
using SPathDescriptionBuilderTable = std::map<std::int32_t, SPathDescriptionEntry>;

// The table of the program, complete before the first resource notification.
const SPathDescriptionBuilderTable& DescriptionBuilders();

// Signals and the switching devices that are resources of their own.
bool BuildSignalDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch, const SPathBuildContext&);
bool BuildMatrixDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                            const SPathBuildContext& context);
bool BuildDistributorDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                                 const SPathBuildContext&);
bool BuildDVSDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch, const SPathBuildContext&);
bool BuildDecollatorDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                                const SPathBuildContext& context);
bool BuildLabelBoxDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch, const SPathBuildContext&);
// Multi-devices and DVRs.
bool BuildMDeviceDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                             const SPathBuildContext& context);
bool BuildPreviewDescription(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                             const SPathBuildContext& context);
// Display units: their decollators, interface, loop and window.
bool BuildUnitDescriptions(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                           const SPathBuildContext& context);
// Processors: their splitters, audio twin, displays and decollators; each is also handed to the processor
// manager.
bool BuildProcessorDescriptions(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                                const SPathBuildContext& context);
// Lets the processor manager go of a deleted processor.
void ForgetProcessor(const LORQ_RESOURCE_PTR& record);
