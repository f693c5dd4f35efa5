/*
 * Carries calls on display walls into the unit library through the entry-point table funcs_,
 * turning grid points, window inputs and unit resources into the library's parameter records and
 * its answers into the caller's records. Open takes the table anew and initialises the library
 * with two configured addresses. The window, image, signal, batch and resolution calls first ask
 * whether offline debugging is on, and then return its result without reaching the library. Open,
 * the model and channel queries and AddCubeWall go to the library without asking.
 */
#include "devctrl/cube_sdk_dll.h"

#include <map>

#include "core/sys_opt_mgr.h"
#include "server/default_options.h"

namespace {

// Returned by the calls that drop the library's own return value; for those, a failure can reach
// the caller through item alone.
constexpr RESULT_PAIR kLibraryOk{0, result_module::kUnitLibrary};

// The option's current value, or its default while the option does not exist.
std::string OptionValue(const char* key, const char* defaultValue) {
  // The default goes in first because the outcome of the lookup is not examined: value keeps it
  // unless the option manager writes over it.
  std::string value = defaultValue;
  CSysOptMgr::Instance().GetSysOptValue(key, value);
  return value;
}

// Puts the same result in item and in the return value, so a caller that looks at either one
// learns that the library was not called.
RESULT_PAIR Offline(RESULT_ITEM& item) {
  item.result = kOfflineDebugResult;
  return kOfflineDebugResult;
}

// A later input of the same unit replaces an earlier one.
void FillWindow(CUBE_BASE_WND_PARAM& param, std::int32_t windowId, const WND_RECT& rect,
                const std::vector<CUBE_UNIT_INPUT_ITEM>& inputs, std::int32_t resolution) {
  param.windowId = windowId;
  param.rect = rect;
  // The key is row first, then column, the reverse of the item's field order, and both are cut to
  // 8 bits, so they must lie within 0 to 255. An item with column 3 and row 1 is filed under {1,
  // 3}.
  for (const CUBE_UNIT_INPUT_ITEM& input : inputs) {
    param.unitInputs[{static_cast<std::uint8_t>(input.row), static_cast<std::uint8_t>(input.column)}] = {input.input,
                                                                                                        input.flag};
  }
  param.resolution = resolution;
}

// Keeps the order of the points and any duplicates among them.
CUBE_POSITION_LIST Positions(const std::vector<GRID_POINT>& points) {
  CUBE_POSITION_LIST positions;
  positions.reserve(points.size());
  for (const GRID_POINT& point : points) positions.push_back(CubePositionFromGridPoint(point));
  return positions;
}

// Filled in place: a wall hands over dozens of entries of seven strings each.
void FillCubeEntry(const BASE_CUBE_RESOURCE& unit, CUBE_ENTRY& entry) {
  const CUBE_POSITION position = CubePositionFromGridPoint(unit.index);
  entry.name = unit.oid;
  entry.row = position.row;
  entry.column = position.column;
  entry.model = unit.model;
  entry.controlUrl = unit.ctrlstring;
  // The names on the two sides do not match word for word: fpga fills softwareVersionProcMcu and
  // flash fills boardTypeProc. GetCubeChannelProperty reads the four back by the same pairing, so
  // the two places must change together.
  entry.version.boardTypeMain = unit.engine;
  entry.version.softwareVersionMainMcu = unit.mcu;
  entry.version.softwareVersionProcMcu = unit.fpga;
  entry.version.boardTypeProc = unit.flash;
}

template <class Entry>
SPATH_OUTPUT_LIST OutputChannels(const std::map<std::int32_t, Entry>& ports) {
  // Sized up front so that the list and the map are walked in step. Rows come out by ascending
  // port number, and logicno is the map's key, not the row's place: ports 2 and 5 give two rows
  // numbered 2 and 5.
  SPATH_OUTPUT_LIST channels(ports.size());
  auto channel = channels.begin();
  for (const auto& [number, port] : ports) {
    channel->logicno = number;
    channel->support = port.signalTypes;
    channel->availableinput = port.channels;
    ++channel;
  }
  return channels;
}

}  // namespace

CCubeSDKDll::CCubeSDKDll() : funcs_(CubeSdkEntryPoints()) {}

RESULT_PAIR CCubeSDKDll::Open() {
  funcs_ = CubeSdkEntryPoints();
  // The options are read at each Open, so a changed address takes effect when the library is
  // opened again.
  const std::vector<std::string> addresses{OptionValue("KELTO", "Kelto://127.0.0.1:5962"),
                                           OptionValue("HESTRA", "Hestra://127.0.0.1:5800/MsgPort=5801")};
  return funcs_.CubeSdkInit(addresses);
}

bool CCubeSDKDll::IsOfflineDebug() { return IsOffLineDebugEnabled(); }

// units gathers a wall's positions across calls, so the caller passes the same set until the final
// one. Calls that are not final hand the library an empty set and merge what it puts there into
// units: {A}, then {A, B}, leaves {A, B}. The final call hands the gathered set over and empties
// units, whatever the result code. Offline, units stays as it was.
RESULT_PAIR CCubeSDKDll::EndWallBatch(const std::string& wall, bool final, CUBE_POSITION_SET& units) {
  if (IsOfflineDebug()) return kOfflineDebugResult;
  CUBE_POSITION_SET handed;
  if (final) handed = units;
  const RESULT_PAIR result = funcs_.EndWallBatch(wall, final, handed);
  if (final) {
    units.clear();
  } else {
    units.insert(handed.begin(), handed.end());
  }
  return result;
}

RESULT_PAIR CCubeSDKDll::EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models) {
  CUBE_MODEL_REFS rows;
  const RESULT_PAIR result = funcs_.EnumCubeModels(rows);
  // On failure models keeps its former content; on success the resize and the assignments below
  // replace all of it.
  if (result.code != 0) return result;
  models.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CUBE_MODEL_INFO& row = *rows[i];
    models[i] = {255, row.model, row.type, row.link, row.flag, row.firstNumber, row.secondNumber, row.width, row.height};
  }
  return result;
}

RESULT_PAIR CCubeSDKDll::GetCubeChannelProperty(const std::string& wall, GRID_POINT unit, CUBE_HARDWAREINFO& info) {
  CUBE_CHANNEL_PROPERTY_INFO answer;
  info.result = funcs_.GetCubeChannelProperty(wall, CubePositionFromGridPoint(unit), answer);
  // On failure the other fields of info keep what they held before, so a caller must look at the
  // result before reading them.
  if (info.result.code != 0) return info.result;
  // The position comes from the request, not from the library's answer.
  info.x = unit.x;
  info.y = unit.y;
  info.engine = answer.version.boardTypeMain;
  info.mcu = answer.version.softwareVersionMainMcu;
  info.fpga = answer.version.softwareVersionProcMcu;
  info.flash = answer.version.boardTypeProc;
  info.inport.resize(answer.channels.size());
  auto input = info.inport.begin();
  for (const auto& [number, channel] : answer.channels) {
    input->logicno = number;
    input->support = channel.signalTypes;
    input->desc = channel.name;
    ++input;
  }
  info.outport = OutputChannels(answer.firstPorts);
  // The order crosses here: the third ports give the signal channels and the second ports the
  // window channels.
  info.signalchannel = OutputChannels(answer.thirdPorts);
  info.wndchannel = OutputChannels(answer.secondPorts);
  return info.result;
}

RESULT_PAIR CCubeSDKDll::AddCubeWall(const std::vector<std::shared_ptr<const BASE_CUBE_RESOURCE>>& units,
                                     const std::string& wall, std::int32_t rows, std::int32_t columns,
                                     GRID_POINT syncStartIndex) {
  std::vector<CUBE_ENTRY> entries;
  entries.reserve(units.size());
  for (const auto& unit : units) {
    // A null unit adds no entry, so three units with one null hand over two entries, while rows
    // and columns go on as given.
    if (unit) FillCubeEntry(*unit, entries.emplace_back());
  }
  return funcs_.AddCubeWall(wall, rows, columns, entries, CubePositionFromGridPoint(syncStartIndex));
}

// rect and windowId go in and come back: both are overwritten from param after the call, whatever
// the result code. Offline they stay as the caller set them.
RESULT_PAIR CCubeSDKDll::SetWndPosition(const std::string& wall, std::int32_t& windowId,
                                        const std::vector<CUBE_UNIT_INPUT_ITEM>& inputs, std::int32_t style,
                                        std::int32_t resolution, RESULT_ITEM& item, WND_RECT& rect) {
  if (IsOfflineDebug()) return Offline(item);
  CUBE_OPEN_WND_PARAM param;
  FillWindow(param, windowId, rect, inputs, resolution);
  param.style = style;
  const RESULT_PAIR result = funcs_.SetWndPosition(wall, param, item);
  rect = param.rect;
  windowId = param.windowId;
  return result;
}

RESULT_PAIR CCubeSDKDll::MoveLspWnd(const std::string& wall, std::int32_t windowId,
                                    const std::vector<GRID_POINT>& routeUnits,
                                    const std::vector<CUBE_UNIT_INPUT_ITEM>& inputs, std::int32_t resolution,
                                    RESULT_ITEM& item, WND_RECT& rect) {
  if (IsOfflineDebug()) return Offline(item);
  CUBE_MOVE_WND_PARAM param;
  FillWindow(param, windowId, rect, inputs, resolution);
  // The route is passed apart from the inputs and in the caller's order.
  param.routeUnits = Positions(routeUnits);
  const RESULT_PAIR result = funcs_.MoveLspWnd(wall, param, item);
  // Only the rectangle is taken back; unlike in SetWndPosition, the window keeps the id it was
  // given.
  rect = param.rect;
  return result;
}

RESULT_PAIR CCubeSDKDll::CloseLspWnd(const std::string& wall, std::int32_t windowId,
                                     const std::vector<GRID_POINT>& units, RESULT_ITEM& item) {
  if (IsOfflineDebug()) return Offline(item);
  return funcs_.CloseLspWnd(wall, windowId, Positions(units), item);
}

RESULT_PAIR CCubeSDKDll::CloseAllLspWnd(const std::string& wall, RESULT_ITEM& item) {
  if (IsOfflineDebug()) return Offline(item);
  return funcs_.CloseAllLspWnd(wall, item);
}

// The common way for the image calls below, which differ in the operation text. This one returns
// the library's own result, which they drop.
RESULT_PAIR CCubeSDKDll::WinImageOperate(const std::string& wall, std::int32_t windowId,
                                         const std::vector<GRID_POINT>& units, const std::string& operation,
                                         RESULT_ITEM& item) {
  if (IsOfflineDebug()) return Offline(item);
  return funcs_.WinImageOperate(wall, windowId, Positions(units), operation, item);
}

RESULT_PAIR CCubeSDKDll::WinImageSetTop(const std::string& wall, std::int32_t windowId,
                                        const std::vector<GRID_POINT>& units, RESULT_ITEM& item) {
  // Needed although WinImageOperate asks as well: without it, the offline result would stand in
  // item while this method returned kLibraryOk.
  if (IsOfflineDebug()) return Offline(item);
  WinImageOperate(wall, windowId, units, "WinImageSetTop", item);
  return kLibraryOk;
}

RESULT_PAIR CCubeSDKDll::WinImageShow(const std::string& wall, std::int32_t windowId,
                                      const std::vector<GRID_POINT>& units, RESULT_ITEM& item) {
  if (IsOfflineDebug()) return Offline(item);
  WinImageOperate(wall, windowId, units, "WinImageShow", item);
  return kLibraryOk;
}

RESULT_PAIR CCubeSDKDll::WinImageActivate(const std::string& wall, std::int32_t windowId, bool active,
                                          const std::vector<GRID_POINT>& units, RESULT_ITEM& item) {
  if (IsOfflineDebug()) return Offline(item);
  // Both directions share one method: true sends "WinImageActive", false "WinImageStop".
  WinImageOperate(wall, windowId, units, active ? "WinImageActive" : "WinImageStop", item);
  return kLibraryOk;
}

RESULT_PAIR CCubeSDKDll::SetSignal(const std::string& wall, GRID_POINT unit, std::uint8_t input, std::uint8_t route,
                                   bool firstFlag, bool secondFlag, std::int32_t resolution, std::int32_t windowId,
                                   RESULT_ITEM& item) {
  if (IsOfflineDebug()) return Offline(item);
  // The record takes the resolution before the two flags, the reverse of this method's parameter
  // order. The library's return value is dropped, so a caller looks for a failure in item.
  funcs_.SetSignal(wall, CubePositionFromGridPoint(unit), input, route,
                   CUBE_SETSIGNAL_PARAM{resolution, firstFlag, secondFlag, windowId}, item);
  return kLibraryOk;
}

RESULT_PAIR CCubeSDKDll::GetCubeResolutionInfo(const std::string& unit, std::int32_t inputType, bool ruleFlag,
                                               std::uint8_t& linkCount) {
  if (IsOfflineDebug()) return kOfflineDebugResult;
  SIGNAL_RESOLUTION_INFO info;
  // The library's flag has the opposite sense, so ruleFlag true goes over as false. inputType is
  // cut to 8 bits and must lie within 0 to 255.
  const RESULT_PAIR result =
      funcs_.GetCubeResolutionInfo(unit, !ruleFlag, static_cast<std::uint8_t>(inputType), info);
  // Copied without regard to the result code, so the caller checks the result before using the
  // count; offline, linkCount is left untouched.
  linkCount = info.linkCount;
  return result;
}
