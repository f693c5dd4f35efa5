/*
 * Maps each resource type to the function that builds its descriptions and, for processors, to a
 * hook for deletion.
 */
#include "spath/description_builders.h"

#include "core/type_codes.h"

const SPathDescriptionBuilderTable& DescriptionBuilders() {
  // Built once, on the first call, and constant afterwards, so the returned reference stays valid.
  // Entries with one member leave the deletion hook null; check it before calling.
  static const SPathDescriptionBuilderTable table{
      {restype::kMDevice, {BuildMDeviceDescription}},
      {restype::kDvr, {BuildMDeviceDescription}},
      {restype::kPreview, {BuildPreviewDescription}},
      {restype::kDvs, {BuildDVSDescription}},
      {restype::kMatrix, {BuildMatrixDescription}},
      {restype::kDistributor, {BuildDistributorDescription}},
      {restype::kNDecollator, {BuildDecollatorDescription}},
      {restype::kLabelBox, {BuildLabelBoxDescription}},
      {restype::kSignal, {BuildSignalDescription}},
      {restype::kUnit, {BuildUnitDescriptions}},
      {restype::kProcessor, {BuildProcessorDescriptions, ForgetProcessor}},
  };
  return table;
}
