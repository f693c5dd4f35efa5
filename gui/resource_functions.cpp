/*
 * Builds identifiers for new resources and maps resource types to captions and image indexes. The
 * icon lookup goes by record type first, and for a signal goes on to its output kind. Unknown
 * types fall back to a general caption or image 0, so callers need no check of their own.
 */
#include "gui/resource_functions.h"

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "gui/ui_text.h"
#include "platform/uuid.h"

namespace {

// Accepts 36 characters with dashes at 8, 13, 18 and 23 and lower-case hex digits elsewhere;
// upper-case digits are refused.
bool IsUuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The results must match the order of the drawings in gui/resource_images.cpp: HDMI-4K gives 9,
// the entry for picture 213 = 204 + 9.
int SignalIconIndex(std::int32_t signalType) {
  switch (signalType) {
    case sigtype::kVideo: return 15;
    case sigtype::kSVideo: return 14;
    case sigtype::kIpVideo: return 12;
    case sigtype::kYPbPr: return 17;
    case sigtype::kArgb: return 5;
    case sigtype::kDrgb: return 7;
    case sigtype::kHdmi: return 10;
    case sigtype::kDp: return 6;
    case sigtype::kDualLink: return 8;
    case sigtype::kSdi: return 13;
    case sigtype::kQunda: return 16;
    case sigtype::kApp: return 4;
    case sigtype::kHdmi4k: return 9;
    case sigtype::kIpVideo4k: return 11;
    default: return 0;
  }
}

}  // namespace

std::string MakeResourceOid(std::int32_t type) {
  const std::string uuid = platform::NewSequentialUuid();
  // Checked before the prefix is added, so a failed UUID yields an empty string and not a bare
  // "name." that looks like an identifier.
  if (!IsUuidText(uuid)) return {};
  return ResTypeToName(type) + "." + uuid;
}

const char* ResourceTypeCaption(std::int32_t type, std::string_view language) {
  static constexpr UI_TEXT_PAIR kSignal{"信号源", "Signal"}, kScene{"场景", "Scene"}, kScheme{"轮询", "Scheme"},
      kMatrix{"矩阵", "Matrix"}, kCube{"单元", "Cube"}, kUnknown{"未知", "Unknown"};
  switch (type) {
    case restype::kSignal: return PickUiText(kSignal, language);
    case restype::kScene: return PickUiText(kScene, language);
    case restype::kScheme: return PickUiText(kScheme, language);
    case restype::kMatrix: return PickUiText(kMatrix, language);
    case restype::kUnit: return PickUiText(kCube, language);
    default: return PickUiText(kUnknown, language);
  }
}

int ResourceIconIndex(const LORQ_RESOURCE_PTR& record) { return ResourceIconIndex(record.get()); }

int ResourceIconIndex(const LORQ_RESOURCE* record) {
  if (!record) return 0;
  switch (record->type) {
    case restype::kGroup: return 1;
    case restype::kSignal: {
      const auto* signal = RecordCast<BASE_SIGNAL_RESOURCE>(record);
      // A record typed as a signal whose cast gives null gets the general image.
      return signal ? SignalIconIndex(signal->output) : 0;
    }
    case restype::kScene: return 3;
    case restype::kScheme: return 18;
    case restype::kMatrix: return 2;
    default: return 0;
  }
}
