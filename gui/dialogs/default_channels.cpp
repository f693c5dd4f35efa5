/*
 * Works out which device or signal feeds each input of a wall's display units. A full run goes
 * through ApplyDefaultChannels: it copies the records, loads missing inputs from the library,
 * collects the source OIDs, applies the rules to the copies and writes them back at the end. The
 * rules replace the headwaters of every input they visit, so nothing set earlier survives a run.
 * One set of matrix output counters is shared by all units of a run, which makes the order of the
 * unit list decide who gets which output.
 */
#include "gui/dialogs/default_channels.h"

#include <algorithm>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "gui/device_channel_view.h"
#include "gui/device_record_copy.h"

namespace {

struct OUTPUT_COUNTERS {
  // The next free output of each matrix, counted from 1. A counter moves on only when its rule
  // fires, so a unit without such an input uses up no output: three units with an ARGB input 0 get
  // outputs 1, 2 and 3.
  std::int32_t argb = 1, hdmi = 1, drgb = 1, video = 1;
};

bool Exists(const std::string& oid) { return !oid.empty(); }

// The numbered signal's OID for the unit's cell, when the number is one of the wall's.
const std::string* NumberedSource(const std::map<std::string, std::string>& map, const char* prefix,
                                  const CUBE_RESOURCE& unit) {
  // Cells are numbered from 1, row by row. In a wall of 3 columns the cell x = 1, y = 1 gives 1 *
  // 3 + 1 + 1 = 5, hence "DVI5".
  const int n = unit.index.y * unit.column + unit.index.x + 1;
  const auto found = map.find(prefix + std::to_string(n));
  // Null means the number lies outside the map. A number that was entered there but met no signal
  // of its name gives a pointer to an empty OID. The pointer is into the map, which must outlive
  // its use.
  return found == map.end() ? nullptr : &found->second;
}

const CUBE_RESOURCE* UnitAt(const LORQ_RESOURCE_LIST& units, GRID_POINT cell) {
  for (const LORQ_RESOURCE_PTR& record : units) {
    const auto* unit = RecordCast<CUBE_RESOURCE>(record.get());
    if (unit && unit->index == cell) return unit;
  }
  return nullptr;
}

void ApplyRulesToInput(SPATH_INPUT_DYNAMIC& input, const CUBE_RESOURCE& unit, const LORQ_RESOURCE_LIST& units,
                       const DEFAULT_CHANNEL_SOURCES& s, OUTPUT_COUNTERS& counters) {
  input.headwater.clear();
  // The first entry of support alone picks the rules; an input without any gets -1 in place of a
  // format code.
  const std::int32_t k = input.support.empty() ? -1 : *input.support.begin();
  const std::int32_t no = input.logicno;
  auto add = [&input](const std::string& oid, std::int32_t type, std::int32_t channel) {
    input.headwater.push_back(SPATH_HEADWATER{oid, type, channel});
  };
  const bool t707 = unit.model == "T-707";
  const bool t702 = unit.model == "T-702";
  if (k == sigtype::kArgb && no == 0 && Exists(s.argbMatrix)) add(s.argbMatrix, restype::kMatrix, counters.argb++);
  if (k == sigtype::kArgb && no == 5 && Exists(s.vga)) add(s.vga, restype::kSignal, 0);
  if (k == sigtype::kHdmi && no == 1 && Exists(s.hdmiMatrix)) add(s.hdmiMatrix, restype::kMatrix, counters.hdmi++);
  if (k == sigtype::kHdmi && no == 6 && Exists(s.hdmi)) add(s.hdmi, restype::kSignal, 0);
  if (k == sigtype::kDrgb && no == 2 && t707 && Exists(s.drgbMatrix)) add(s.drgbMatrix, restype::kMatrix, counters.drgb++);
  if (k == sigtype::kDrgb && no == 2 && t702) {
    if (const std::string* oid = NumberedSource(s.dviNumbered, "DVI", unit)) add(*oid, restype::kSignal, 0);
  }
  if (k == sigtype::kDrgb && no == 7 && Exists(s.dvi)) add(s.dvi, restype::kSignal, 0);
  if (k == sigtype::kVideo && no == 3 && Exists(s.videoMatrix)) add(s.videoMatrix, restype::kMatrix, counters.video++);
  if (k == sigtype::kVideo && no == 8 && t707 && Exists(s.videoA)) add(s.videoA, restype::kSignal, 0);
  if (k == sigtype::kVideo && no == 8 && t702 && Exists(s.video)) add(s.video, restype::kSignal, 0);
  if (k == sigtype::kVideo && no == 9 && Exists(s.videoB)) add(s.videoB, restype::kSignal, 0);
  // Inputs 4 and 9 take the loop rules under either of the two formats; the input 9 rule above
  // applies to kVideo, so the two do not meet.
  const bool loop = k == sigtype::kDrgb || k == sigtype::kLoop;
  if (loop && no == 4) {
    // The source is looked up by cell, not by list position, and is null when no unit record sits
    // in that cell; the input then stays without a headwater.
    const CUBE_RESOURCE* source = UnitAt(units, LoopSourceCell(unit.index, unit.row, unit.column));
    // A unit never feeds its own loop input: a one-unit wall has no loop.
    if (source && source->oid != unit.oid) add(source->oid, restype::kUnit, 0);
  }
  if (loop && no == 9) {
    if (const std::string* oid = NumberedSource(s.loopInNumbered, "DVI_LOOPIN", unit)) add(*oid, restype::kSignal, 0);
  }
}

}  // namespace

DEFAULT_CHANNEL_SOURCES CollectDefaultSources(const LORQ_RESOURCE_LIST& signals, const LORQ_RESOURCE_LIST& matrices,
                                              std::size_t unitCount) {
  DEFAULT_CHANNEL_SOURCES s;
  // Entering the names beforehand turns the maps into a filter: the find calls below accept just
  // the numbers 1 to unitCount, and other signal names add nothing.
  for (std::size_t n = 1; n <= unitCount; ++n) {
    s.dviNumbered["DVI" + std::to_string(n)];
    s.loopInNumbered["DVI_LOOPIN" + std::to_string(n)];
  }
  for (const LORQ_RESOURCE_PTR& record : signals) {
    const auto* signal = RecordCast<BASE_SIGNAL_RESOURCE>(record.get());
    if (!signal) continue;
    const std::string& name = signal->name;
    const std::int32_t output = signal->output;
    // The fixed names need the matching format as well, while the numbered names below go by name
    // alone. Of several signals that match, the last in the list wins.
    if (output == sigtype::kArgb && name == "VGA") s.vga = signal->oid;
    if (output == sigtype::kHdmi && name == "HDMI") s.hdmi = signal->oid;
    if (output == sigtype::kDrgb && name == "DVI") s.dvi = signal->oid;
    if (output == sigtype::kVideo && name == "VIDEOA") s.videoA = signal->oid;
    if (output == sigtype::kVideo && name == "VIDEOB") s.videoB = signal->oid;
    if (output == sigtype::kVideo && name == "VIDEO") s.video = signal->oid;
    if (auto found = s.dviNumbered.find(name); found != s.dviNumbered.end()) found->second = signal->oid;
    if (auto found = s.loopInNumbered.find(name); found != s.loopInNumbered.end()) found->second = signal->oid;
  }
  for (const LORQ_RESOURCE_PTR& record : matrices) {
    const auto* matrix = RecordCast<LORQ_DEVICE_RESOURCE>(record.get());
    if (!matrix) continue;
    // Several matrices of one format are not spread over the wall: the last one listed replaces
    // those before it.
    switch (matrix->output) {
      case sigtype::kArgb: s.argbMatrix = matrix->oid; break;
      case sigtype::kHdmi: s.hdmiMatrix = matrix->oid; break;
      case sigtype::kDrgb: s.drgbMatrix = matrix->oid; break;
      case sigtype::kVideo: s.videoMatrix = matrix->oid; break;
      default: break;
    }
  }
  return s;
}

// Even rows run left to right and odd rows right to left, so each source is a neighbouring cell
// except where the ring closes. With 2 rows and 3 columns, (1,0) is fed by (0,0), (2,1) by (2,0),
// (0,1) by (1,1), and (0,0) by (0,1), the end of the chain.
GRID_POINT LoopSourceCell(GRID_POINT cell, int rows, int columns) {
  const int x = cell.x, y = cell.y;
  if (y % 2 == 0) {
    if (x > 0) return {x - 1, y};
    if (y > 0) return {0, y - 1};
    // The first cell closes the ring from the last cell of the last row. An odd number of rows
    // ends on a left-to-right row, at the right edge; an even number ends at the left edge.
    return rows % 2 == 1 ? GRID_POINT{columns - 1, rows - 1} : GRID_POINT{0, rows - 1};
  }
  if (x == columns - 1) return {x, y - 1};
  return {x + 1, y};
}

// The counters live for one call, so the whole wall has to come in a single list; splitting it
// would hand out the same matrix outputs twice.
void ApplyDefaultRules(const LORQ_RESOURCE_LIST& units, const DEFAULT_CHANNEL_SOURCES& sources) {
  OUTPUT_COUNTERS counters;
  for (const LORQ_RESOURCE_PTR& record : units) {
    auto* unit = RecordCast<CUBE_RESOURCE>(record.get());
    if (!unit) continue;
    for (SPATH_INPUT_DYNAMIC& input : unit->inport) ApplyRulesToInput(input, *unit, units, sources, counters);
  }
}

bool LoadUnitChannels(CUBE_RESOURCE& unit, const std::string& wallOid, ICubeLibraryQueries& cubes) {
  CUBE_HARDWAREINFO info;
  const RESULT_PAIR result = cubes.GetCubeChannelProperty(wallOid, unit.index, info);
  // Both the call's own result and the one inside the filled structure must be 0. The test stands
  // before the inputs are moved out, which keeps the unit intact on failure.
  if (result.code != 0 || info.result.code != 0) return false;
  SPATH_INPUT_LIST before = std::move(unit.inport);
  ApplyUnitHardwareInfo(unit, std::move(info));
  for (SPATH_INPUT_DYNAMIC& input : unit.inport) {
    const auto old = std::find_if(before.begin(), before.end(),
                                  [&](const SPATH_INPUT_DYNAMIC& o) { return o.logicno == input.logicno; });
    // An input whose number the unit did not have before keeps whatever headwaters the hardware
    // description gave it.
    if (old != before.end()) input.headwater = old->headwater;
  }
  return true;
}

bool ApplyDefaultChannels(const LORQ_RESOURCE_LIST& units, const std::string& wallOid, IResourceService& resources,
                          ICubeLibraryQueries& cubes) {
  LORQ_RESOURCE_LIST work;
  for (const LORQ_RESOURCE_PTR& unit : units) {
    LORQ_RESOURCE_PTR copy = CopyDeviceRecord(unit);
    // A record that yields no copy takes part itself; the pointer comparison at the end then skips
    // it, as there is nothing to write back.
    work.push_back(copy ? copy : unit);
  }
  for (const LORQ_RESOURCE_PTR& record : work) {
    auto* unit = RecordCast<CUBE_RESOURCE>(record.get());
    // Inputs already present are taken as they are, so the library is asked only about units that
    // have none. Leaving here, before any write-back, is what keeps the copied units unchanged on
    // failure.
    if (unit && unit->inport.empty() && unit->type == restype::kUnit && !LoadUnitChannels(*unit, wallOid, cubes)) {
      return false;
    }
  }
  ApplyDefaultRules(work, CollectDefaultSources(resources.EnumAllResources(restype::kSignal),
                                                resources.EnumAllResources(restype::kMatrix), units.size()));
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (work[i] != units[i]) AssignDeviceRecord(*units[i], *work[i]);
  }
  return true;
}

bool HasConnections(const LORQ_RESOURCE_LIST& units) {
  for (const LORQ_RESOURCE_PTR& record : units) {
    const auto* unit = RecordCast<CUBE_RESOURCE>(record.get());
    if (!unit) continue;
    for (const SPATH_INPUT_DYNAMIC& input : unit->inport) {
      for (const SPATH_HEADWATER& entry : input.headwater) {
        // A headwater with an empty OID does not count as a connection.
        if (!entry.oid.empty()) return true;
      }
    }
  }
  return false;
}
