/*
 * Builds a wall's units and keeps the record of its synchronisation cell. An entry's control URL
 * selects the serial or the controller-service builder; the builder picks a protocol class, turns
 * row and column into a link address, and refuses a cell that its address form cannot hold.
 * CreateWallConnections stores the transports and the grid first, because the loop over the
 * entries needs both, and then keeps each built unit beside a raw pointer to a transport that the
 * wall owns. The look-ups below it work on that finished list.
 */
#include "unitlib/wall_factory.h"

#include <algorithm>
#include <cstdio>

#include "core/shown_name.h"
#include "platform/debug_output.h"
#include "unitlib/connect_url.h"
#include "unitlib/cube_library.h"
#include "unitlib/cube_transports.h"
#include "unitlib/serial_line_notice.h"
#include "unitlib/serial_port_layer.h"
#include "unitproto/cube_results.h"
#include "unitproto/cube_text.h"
#include "unitproto/lcd08_projector.h"
#include "unitproto/qeb_lcd_projector.h"
#include "unitproto/xub_projector.h"
#include "unitproto/zuk3_projector.h"

namespace {

constexpr std::uint8_t kInvalidCell = 255;
// Second-generation and LCD addresses hold the row in three bits and the column in five.
constexpr int kPackedRows = 8;
constexpr int kPackedColumns = 32;
// 08LCD address bytes hold row + 1 and column + 1 in four bits each.
constexpr int kLcd08Cells = 15;
// Third-generation addresses are row x 100 + column.
constexpr int kServiceColumns = 100;

PROJECTOR_ARGS ProjectorArgs(const CUBE_ENTRY& entry) {
  return {entry.name, entry.row, entry.column, entry.model, entry.version};
}

// The row goes to bits 5-7 and the column to bits 0-4: row 2, column 5 gives 64 | 5 = 69. The
// eight-bit cast would turn row 8 into row 0, so callers test FitsPacked first.
std::uint16_t PackedAddress(const CUBE_ENTRY& entry) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(entry.row << 5) | entry.column);
}

UNIT_BUILD Refused(std::string reason) { return {nullptr, std::move(reason)}; }

bool FitsPacked(const CUBE_ENTRY& entry) { return entry.row < kPackedRows && entry.column < kPackedColumns; }

// Rows take the low four bits and columns the high four: 3 rows and 4 columns give 3 | 64 = 0x43.
std::uint8_t Lcd08WallSizeByte(std::uint8_t rows, std::uint8_t columns) {
  // Each count has four bits; beyond 15 the line addresses no unit, so a larger count is sent as 15 rather
  // than cut to its low bits (16 columns would read as none).
  const auto nibble = [](std::uint8_t count) { return static_cast<std::uint8_t>(std::min<int>(count, kLcd08Cells)); };
  return static_cast<std::uint8_t>(nibble(rows) | (nibble(columns) << 4));
}

}  // namespace

bool IsLcd08Model(std::string_view model) { return model == kModelT707 || model == kModelT702; }

bool IsQebLcdModel(const CUBE_MODEL_TABLE& models, std::string_view model) {
  const auto found = models.find(std::string(model));
  return found != models.end() && found->second.type == "LCD" && !IsLcd08Model(model);
}

bool IsXubModel(const CUBE_MODEL_TABLE& models, std::string_view model) {
  const auto found = models.find(std::string(model));
  return found != models.end() && found->second.type == "XUB";
}

WALL_TRANSPORTS MakeWallTransports(CCubeLibrary& library) {
  return {std::make_unique<CCubeSDKKeltoClient>(library), std::make_unique<CHestraClient>(library)};
}

UNIT_BUILD BuildSerialUnit(const CUBE_MODEL_TABLE& models, const CUBE_ENTRY& entry, std::uint8_t rows,
                           std::uint8_t columns) {
  std::unique_ptr<CProjector> unit;
  // IsQebLcdModel already excludes the 08LCD models, so the first two branches cannot compete for
  // one unit. A model absent from the table, other than an 08LCD one, ends in the last branch as a
  // second-generation unit.
  if (IsQebLcdModel(models, entry.model)) {
    if (!FitsPacked(entry)) return Refused("an LCD unit's address holds rows 0-7 and columns 0-31");
    unit = std::make_unique<CProjectorQEBLCD>(ProjectorArgs(entry));
    unit->SetUnitAddress(PackedAddress(entry));
  } else if (IsLcd08Model(entry.model)) {
    if (entry.row >= kLcd08Cells || entry.column >= kLcd08Cells) {
      return Refused("an 08LCD unit's address holds rows and columns 0-14");
    }
    // On a wall 4 columns wide, row 2, column 1 becomes 2 * 4 + 1 + 1 = 10; numbering starts at 1.
    unit = std::make_unique<CProjector08LCD>(ProjectorArgs(entry));
    // Numbered row by row; a row holds as many units as the wall has columns, so that no two cells share one.
    unit->SetUnitAddress(static_cast<std::uint16_t>(entry.row * columns + entry.column + 1));
    unit->SetSystemId(Lcd08WallSizeByte(rows, columns));
  } else if (IsXubModel(models, entry.model)) {
    unit = std::make_unique<ProjectorXUB>(ProjectorArgs(entry));
    // No cell is encoded here, which is why this branch has no range check.
    unit->SetUnitAddress(0);
  } else {
    if (!FitsPacked(entry)) return Refused("a second-generation unit's address holds rows 0-7 and columns 0-31");
    unit = std::make_unique<CProjectorZUK2>(ProjectorArgs(entry));
    unit->SetUnitAddress(PackedAddress(entry));
  }
  // The switching and window functions test this link kind before they send a serial request.
  unit->SetLinkKind(unit_link::kSerialService);
  return {std::move(unit), {}};
}

UNIT_BUILD BuildServiceUnit(const CUBE_ENTRY& entry, std::int32_t systemId) {
  // Row 3, column 12 becomes 312. Column 100 would read as column 0 of the next row, hence the
  // limit. Rows need no check: 255 * 100 + 99 still fits sixteen bits.
  if (entry.column >= kServiceColumns) return Refused("a third-generation unit's address holds columns 0-99");
  auto unit = std::make_unique<CProjectorZUK3>(ProjectorArgs(entry));
  unit->SetUnitAddress(static_cast<std::uint16_t>(entry.row * kServiceColumns + entry.column));
  unit->SetSystemId(systemId);
  unit->SetLinkKind(unit_link::kControllerService);
  return {std::move(unit), {}};
}

bool CreateWallConnections(CCubeLibrary& library, const WallTransportFactory& transports, CUBE_WALL& wall,
                           const std::string& name, std::int32_t rows, std::int32_t columns,
                           const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) {
  WALL_TRANSPORTS made = transports(library);
  // Tested before the wall is touched, so a failure leaves it as it was.
  if (!made.serial || !made.service) return false;
  wall.serialTransport = std::move(made.serial);
  wall.serviceTransport = std::move(made.service);
  wall.entries = SortedCubeEntries(entries);
  // The grid must be set before the loop: BuildSerialUnit numbers 08LCD units by the wall's column
  // count.
  wall.rowCount = static_cast<std::uint8_t>(rows);
  wall.columnCount = static_cast<std::uint8_t>(columns);

  wall.units.reserve(entries.size());
  // Units are added in the caller's order, not in that of the sorted copy. When two entries share
  // a cell, this order decides which unit the look-ups return.
  for (const CUBE_ENTRY& entry : entries) {
    const CONNECT_URL url = ParseConnectUrl(entry.controlUrl);
    UNIT_BUILD built;
    CComBase* transport = nullptr;
    if (url.kind == link_kind::kControllerService) {
      // A service entry without a system id is skipped without a log line. The wall keeps the id
      // of the last service entry that has one.
      if ((url.found & url_found::kSystemId) == 0) continue;
      wall.systemId = url.systemId;
      built = BuildServiceUnit(entry, wall.systemId);
      transport = wall.serviceTransport.get();
    } else if (url.kind == link_kind::kSerialService) {
      built = BuildSerialUnit(library.ModelTable(), entry, wall.rowCount, wall.columnCount);
      transport = wall.serialTransport.get();
    } else {
      continue;
    }
    // A refusal costs only this unit; the rest of the wall is still built and the result stays
    // true.
    if (!built.unit) {
      platform::DebugOutput("display-unit library: wall " + ShownName(name) + ": unit " + ShownName(entry.name) + " at " +
                            FormatCubePosition(entry.row, entry.column) + " left out: " + built.refusal + "\n");
      continue;
    }
    built.unit->SetHost(library.ProjectorHost());
    if (url.kind == link_kind::kSerialService) {
      // The wall holds one port and one setting, so the last serial unit built decides both. The
      // setting is stored first because opening the port uses it.
      wall.serialSetting = url.serialSetting;
      // Entries that repeat the current port pass by here. The openedPorts set covers alternating
      // ones: ports 3, 4, 3 in turn open 3 and 4 once each.
      if (url.serialPort != wall.serialPort) {
        wall.serialPort = url.serialPort;
        // A port that does not open now is opened again on first use.
        if (library.SerialClient() && wall.openedPorts.insert(url.serialPort).second) {
          NoteSerialLineWall(url.serialPort, name);
          zuk2::OpenSerialPortByNumber(url.serialPort, wall.serialSetting);
        }
      }
    }
    wall.units.push_back({std::move(built.unit), transport});
  }
  wall.name = name;
  // An invalid cell is stored as SetWallSyncCell stores one, so that both ways leave the same record.
  const bool valid = syncCell.row < wall.rowCount && syncCell.column < wall.columnCount;
  wall.syncCellInvalid = valid ? 0 : 1;
  wall.syncRow = valid ? syncCell.row : kInvalidCell;
  wall.syncColumn = valid ? syncCell.column : kInvalidCell;
  return true;
}

// Only the first unit at the cell counts: if that one has no transport the result is null, even
// when a later unit shares the cell.
CUBE_UNIT_SLOT* FindWallUnit(CUBE_WALL& wall, CUBE_POSITION position) {
  CUBE_UNIT_SLOT* slot = wall.units.FirstAt(position);
  return slot && slot->transport ? slot : nullptr;
}

CUBE_UNIT_SLOT* FindWallUnitByName(CUBE_WALL& wall, std::string_view name) {
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    if (slot.unit->Name() == name) return slot.transport ? &slot : nullptr;
  }
  return nullptr;
}

std::string FindUnitName(const CUBE_WALL& wall, std::uint8_t row, std::uint8_t column) {
  const CUBE_UNIT_SLOT* slot = wall.units.FirstAt({row, column});
  return slot ? slot->unit->Name() : std::string();
}

const CUBE_ENTRY* FindCubeEntry(const CUBE_WALL& wall, std::string_view name) {
  const auto found = std::find_if(wall.entries.begin(), wall.entries.end(),
                                  [&](const CUBE_ENTRY& entry) { return entry.name == name; });
  return found == wall.entries.end() ? nullptr : &*found;
}

RESULT_PAIR SetWallSyncCell(std::string_view text, CUBE_WALL& wall) {
  // The values stay 255 unless sscanf replaces them, and 255 is never below an eight-bit count.
  // "123-4" therefore fails: two digits give row 12, the next character is not a dash, and the
  // column remains 255.
  int row = kInvalidCell;
  int column = kInvalidCell;
  // sscanf needs a terminating zero, which a string_view does not promise.
  const std::string terminated(text);
  std::sscanf(terminated.c_str(), "%2d-%2d", &row, &column);
  // "%2d" also accepts a sign, so "-1" can arrive as a negative row and has to be rejected here.
  if (row >= 0 && column >= 0 && row < wall.rowCount && column < wall.columnCount) {
    wall.syncRow = static_cast<std::uint8_t>(row);
    wall.syncColumn = static_cast<std::uint8_t>(column);
    wall.syncCellInvalid = 0;
  } else {
    wall.syncCellInvalid = 1;
    wall.syncRow = kInvalidCell;
    wall.syncColumn = kInvalidCell;
  }
  // An invalid cell is also a successful call; the outcome shows only in syncCellInvalid.
  return kCubeOk;
}

std::string WallSyncCellText(const CUBE_WALL& wall) {
  if (wall.syncCellInvalid) return FormatCubePosition(kInvalidCell, kInvalidCell);
  return FormatCubePosition(wall.syncRow, wall.syncColumn);
}

bool MapSetParamCode(std::uint16_t& code, std::int32_t paramId) {
  if (paramId != 0) return false;
  code = 0x6014;
  return true;
}
