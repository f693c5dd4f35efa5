#include "spath/description_builders.h"

#include "core/type_codes.h"

const SPathDescriptionBuilderTable& DescriptionBuilders() {
  // The builders of the signal-carrying resources are not written yet: their types are observed, and
  // their records give no description.
  static const SPathDescriptionBuilderTable table{
      {restype::kSignal, nullptr},      {restype::kMatrix, nullptr},      {restype::kMDevice, nullptr},
      {restype::kDvs, nullptr},         {restype::kNDecollator, nullptr}, {restype::kDistributor, nullptr},
      {restype::kProcessor, nullptr},   {restype::kUnit, nullptr},        {restype::kPreview, nullptr},
      {restype::kDvr, nullptr},         {restype::kLabelBox, nullptr},
  };
  return table;
}
