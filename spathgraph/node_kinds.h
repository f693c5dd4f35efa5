#pragma once
// Node kinds and the names of the graph's built-in nodes.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/type_codes.h"

inline constexpr const char* kIpVideoNodeName = "?IpVideo?";
inline constexpr const char* kNoneNodeName = "?none?";
inline constexpr const char* kPreviewRootName = "?AutoSelectSingalPreview?";
inline constexpr const char* kAudioNamePrefix = "Audio|";

inline bool IsDecollatorKind(std::int32_t type) {
  return type == restype::kNDecollator || type == restype::kUnitNDecollator || type == restype::kBhProcNDecollator;
}
inline bool IsDistributorKind(std::int32_t type) {
  return type == restype::kDistributor || type == restype::kBhProcDistributor;
}
// Processors and the unit and processor sub-devices group their nodes by the text after the last "|".
inline bool HasShortKey(std::int32_t type) {
  return type == restype::kProcessor || (type >= restype::kUnitLoop && type <= restype::kBhProcDisplay);
}

// The name of a device's audio twin: "Audio|" followed by the name.
inline std::string MakeAudioNodeName(std::string_view name) { return kAudioNamePrefix + std::string(name); }

// The text after the last "|"; the whole text when it has none or nothing follows the last one.
std::string_view GetNameTail(std::string_view name);
