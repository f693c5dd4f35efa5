#pragma once
// Video walls and multi-device layouts.
#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/lorq_resource.h"
#include "core/resource_items.h"

struct BASE_WALL_RESOURCE : LORQ_RESOURCE {
  std::int32_t row = 0;  // unit rows and columns
  std::int32_t column = 0;
  std::int32_t unitwidth = 0;  // one unit in wall coordinates
  std::int32_t unitheight = 0;
  std::int32_t wallwidth = 0;
  std::int32_t wallheight = 0;
};

struct WALL_RESOURCE : BASE_WALL_RESOURCE {
  std::vector<WALL_LSP_ITEM> lsp;  // the display units
  std::vector<WALL_PRO_ITEM> pro;  // the processors
  GRID_POINT syncStartIndex{255, 255};
};

struct MDEVICE_LAYOUT_RESOURCE : LORQ_RESOURCE {
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::vector<MDEVICE_POS_ITEM> device;
};
