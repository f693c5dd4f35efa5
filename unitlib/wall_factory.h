#pragma once
// The connection factory: each unit of a wall being registered gets the protocol object of its line (chosen by
// its control URL and model), its address on the link and one of the wall's two transports; and the look-ups
// of a wall's units, its synchronisation cell and the setting codes of serial replies.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unitlib/cube_wall.h"
#include "unitlib/name_tables.h"

class CCubeLibrary;

// Exactly "T-707" or "T-702".
bool IsLcd08Model(std::string_view model);
// A model-table row of type exactly "LCD" that is not one of the 08LCD models.
bool IsQebLcdModel(const CUBE_MODEL_TABLE& models, std::string_view model);
// A model-table row of type exactly "XUB".
bool IsXubModel(const CUBE_MODEL_TABLE& models, std::string_view model);

// The two transports a wall is built with; null when one cannot be made.
struct WALL_TRANSPORTS {
  std::unique_ptr<CComBase> serial;
  std::unique_ptr<CComBase> service;
};
using WallTransportFactory = std::function<WALL_TRANSPORTS(CCubeLibrary&)>;
// The library's serial-service and controller-service transports.
WALL_TRANSPORTS MakeWallTransports(CCubeLibrary& library);

// The protocol object of one serial-service or controller-service unit, with its address and system id set;
// nullopt (and the reason) when its line cannot address its row or column, so that it would take another
// unit's address. rows and columns are the wall's grid.
struct UNIT_BUILD {
  std::unique_ptr<CProjector> unit;
  std::string refusal;  // why no object was made; empty when one was
};
UNIT_BUILD BuildSerialUnit(const CUBE_MODEL_TABLE& models, const CUBE_ENTRY& entry, std::uint8_t rows,
                           std::uint8_t columns);
UNIT_BUILD BuildServiceUnit(const CUBE_ENTRY& entry, std::int32_t systemId);

// Fills the new wall: transports, sorted entries, grid, one protocol object per unit that its URL and model
// allow (units that cannot be addressed are left out with a logged reason), the serial line (its port opened
// when the library has a serial-service client), and the synchronisation cell. False when a transport cannot
// be made.
bool CreateWallConnections(CCubeLibrary& library, const WallTransportFactory& transports, CUBE_WALL& wall,
                           const std::string& name, std::int32_t rows, std::int32_t columns,
                           const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell);

// The first unit in the wall's unit order at that cell (with a transport); null when none.
CUBE_UNIT_SLOT* FindWallUnit(CUBE_WALL& wall, CUBE_POSITION position);
// The first unit with exactly that name (with a transport); null when none.
CUBE_UNIT_SLOT* FindWallUnitByName(CUBE_WALL& wall, std::string_view name);
// The name of the first unit at the cell; empty when none.
std::string FindUnitName(const CUBE_WALL& wall, std::uint8_t row, std::uint8_t column);
// The wall's entry of exactly that name; null when none.
const CUBE_ENTRY* FindCubeEntry(const CUBE_WALL& wall, std::string_view name);

// Reads "rr-cc" (two numbers of at most two digits); a cell inside the grid becomes the synchronisation cell,
// anything else (an empty text too) marks it invalid with both bytes 255. {0, 0x30001}.
RESULT_PAIR SetWallSyncCell(std::string_view text, CUBE_WALL& wall);
// The cell key of the synchronisation cell; 255-255 when it is invalid.
std::string WallSyncCellText(const CUBE_WALL& wall);
// The reply-check code of a serial setting: parameter 0 -> 0x6014; false (code untouched) for any other.
bool MapSetParamCode(std::uint16_t& code, std::int32_t paramId);
