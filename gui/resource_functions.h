#pragma once
// Small functions the views and dialogs share: identifiers of new resources, type captions and the icon
// of a record in the shared resource images.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/lorq_resource.h"

// "<table name>.<36-character UUID>", for instance "ZEMB_SIGNAL.0d6f...". Empty when no UUID could be
// made: an identifier without its UUID would be the same for every such resource.
std::string MakeResourceOid(std::int32_t type);

// "信号源"/"Signal", "场景"/"Scene", "轮询"/"Scheme", "矩阵"/"Matrix", "单元"/"Cube", else "未知"/"Unknown".
const char* ResourceTypeCaption(std::int32_t type, std::string_view language);

// Index into the shared 16 x 16 resource images (image i stands for picture 204 + i); 0 for a null record.
int ResourceIconIndex(const LORQ_RESOURCE_PTR& record);
int ResourceIconIndex(const LORQ_RESOURCE* record);
