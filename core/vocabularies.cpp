/*
 * Defines the tables that pair numeric codes with texts and serves them as lookup maps in both
 * directions. Constant row arrays feed function-local static maps, one behind each accessor, and
 * the small conversion functions pass their argument on to these maps. Two paths avoid the map for
 * speed: SignalTypeFromText first compares against the rows, and TextToBool tests for the one text
 * that means true. The initialiser at the end calls the accessors before main, so that later calls
 * only read. Signal-output codes live in a separate number-to-number map.
 */
#include "core/vocabularies.h"

#include <array>
#include <cstddef>
#include <map>
#include <string_view>

#include "core/type_codes.h"
#include "platform/text.h"

namespace {

using namespace restype;

// Has a row for every code in restype. The texts do not always follow the constants' names: kUser
// is "ZEMB_CLIENT" and kWall is "ZEMB_VWALL". As the type name also serves as table name and OID
// prefix, changing a text here affects more than what is displayed.
constexpr ENUM_TEXT_ROW kResourceTypeRows[] = {
    {kNotSupported, "RT_NOTSUPPORTED"},
    {kGroup, "ZEMB_GROUP"},
    {kUser, "ZEMB_CLIENT"},
    {kWall, "ZEMB_VWALL"},
    {kSignal, "ZEMB_SIGNAL"},
    {kMatrix, "ZEMB_MATRIX"},
    {kScene, "ZEMB_SCENE"},
    {kScheme, "ZEMB_SCHEME"},
    {kMDevice, "ZEMB_MDEVICE"},
    {kMDeviceLayout, "ZEMB_MDEVICE_LAYOUT"},
    {kDvs, "ZEMB_DVS"},
    {kNDecollator, "ZEMB_NDECOLLATOR"},
    {kDistributor, "ZEMB_DISTRIBUTOR"},
    {kProcessor, "ZEMB_PROCESSOR"},
    {kUnit, "ZEMB_UNIT"},
    {kSignalPool, "ZEMB_SIGNALPOOL"},
    {kUnitInterface, "ZEMB_UNITINTERFACE"},
    {kUnitLoop, "ZEMB_UNITLOOP"},
    {kUnitWnd, "ZEMB_UNITWND"},
    {kBhProcDistributor, "ZEMB_BHPROCDISTRIBUTOR"},
    {kBhProcDisplay, "ZEMB_BHPROCDISPLAY"},
    {kUnitNDecollator, "ZEMB_UNITNDECOLLATOR"},
    {kPreview, "ZEMB_PREVIEW"},
    {kResourceServer, "ZEMB_THIRDRESOURCESERVER"},
    {kLedUnit, "ZEMB_LEDUNIT"},
    {kDvr, "ZEMB_DVR"},
    {kBhProcNDecollator, "ZEMB_BHPROCNDECOLLATOR"},
    {kLabelBox, "ZEMB_LABEL_BOX"},
};

// The DVR and the processor decollator have no root group.
constexpr ENUM_TEXT_ROW kRootGroupRows[] = {
    {kGroup, "ZEMB_GROUP.ROOT.ID"},
    {kUser, "ZEMB_CLIENT.ROOT.ID"},
    {kWall, "ZEMB_VWALL.ROOT.ID"},
    {kSignal, "ZEMB_SIGNAL.ROOT.ID"},
    {kSignalPool, "ZEMB_SIGNALPOOL.ROOT.ID"},
    {kMatrix, "ZEMB_MATRIX.ROOT.ID"},
    {kScene, "ZEMB_SCENE.ROOT.ID"},
    {kScheme, "ZEMB_SCHEME.ROOT.ID"},
    {kMDevice, "ZEMB_MDEVICE.ROOT.ID"},
    {kMDeviceLayout, "ZEMB_MDEVICE_LAYOUT.ROOT.ID"},
    {kDvs, "ZEMB_DVS.ROOT.ID"},
    {kLabelBox, "ZEMB_LABEL_BOX.ROOT.ID"},
    {kNDecollator, "ZEMB_NDECOLLATOR.ROOT.ID"},
    {kUnitNDecollator, "ZEMB_UNITNDECOLLATOR.ROOT.ID"},
    {kDistributor, "ZEMB_DISTRIBUTOR.ROOT.ID"},
    {kProcessor, "ZEMB_PROCESSOR.ROOT.ID"},
    {kBhProcDistributor, "ZEMB_BHPROCDISTRIBUTOR.ROOT.ID"},
    {kBhProcDisplay, "ZEMB_BHPROCDISPLAY.ROOT.ID"},
    {kUnit, "ZEMB_UNIT.ROOT.ID"},
    {kUnitInterface, "ZEMB_UNITINTERFACE.ROOT.ID"},
    {kUnitLoop, "ZEMB_UNITLOOP.ROOT.ID"},
    {kUnitWnd, "ZEMB_UNITWND.ROOT.ID"},
    {kPreview, "ZEMB_PREVIEW.ROOT.ID"},
    {kResourceServer, "ZEMB_THIRDRESOURCESERVER.ROOT.ID"},
    {kLedUnit, "ZEMB_LEDUNIT.ROOT.ID"},
    {kNotSupported, "RT_NOTSUPPORTED.ROOT.ID"},
};

// Has a row for every code in sigtype. The order of the rows is the order in which
// SignalTypeFromText compares them; it does not follow the codes.
constexpr ENUM_TEXT_ROW kSignalTypeRows[] = {
    {sigtype::kMix, "MIX"},
    {sigtype::kVideo, "VIDEO"},
    {sigtype::kSVideo, "SVIDEO"},
    {sigtype::kIpVideo, "IPVIDEO"},
    {sigtype::kYPbPr, "YPbPr"},
    {sigtype::kArgb, "ARGB"},
    {sigtype::kDrgb, "DRGB"},
    {sigtype::kHdmi, "HDMI"},
    {sigtype::kDp, "DP"},
    {sigtype::kDualLink, "Dual-Link"},
    {sigtype::kSdi, "SDI"},
    {sigtype::kQunda, "QUNDA"},
    {sigtype::kApp, "APP"},
    {sigtype::kAudio, "AUDIO"},
    {sigtype::kLoop, "LOOP"},
    {sigtype::kEp, "EP"},
    {sigtype::kQuarterPic, "Quarter-Pic"},
    {sigtype::kUnknown, "UNKNOWN"},
    {sigtype::kHdmi4k, "HDMI-4K"},
    {sigtype::kIpVideo4k, "IPVIDEO-4K"},
};

// The texts of kSignalTypeRows, which no two share in any case.
constexpr auto kSignalTypeTexts = [] {
  // Filled at compile time, with the size taken from the rows, so a new row is picked up by
  // itself. Entry i must belong to row i, because SignalTypeFromText finds a text here and takes
  // the code from the row with the same index.
  std::array<std::string_view, std::size(kSignalTypeRows)> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kSignalTypeRows[i].text;
  return texts;
}();

constexpr ENUM_TEXT_ROW kWindowTypeRows[] = {
    {wndtype::kNone, "WT_NONE"}, {wndtype::kLsp, "WT_LSP"},         {wndtype::kDsp, "WT_DSP"},
    {wndtype::kDnp, "WT_DNP"},   {wndtype::kDap, "WT_DAP"},         {wndtype::kMDevice, "WT_MDEVICE"},
    {wndtype::kDvp, "WT_DVP"},   {wndtype::kPreview, "WT_PREVIEW"},
};

constexpr ENUM_TEXT_ROW kPlanActionRows[] = {
    {planaction::kNone, "None"},   {planaction::kPowerOn, "PowerOn"},     {planaction::kPowerOff, "PowerOff"},
    {planaction::kDelay, "Delay"}, {planaction::kApplyMode, "ApplyMode"},
};

// Sunday is 0 and Saturday 6, the same numbering as tm_wday in std::tm, although the rows start
// with Monday.
constexpr ENUM_TEXT_ROW kWeekdayRows[] = {
    {1, "Mon"}, {2, "Tue"}, {3, "Wed"}, {4, "Thu"}, {5, "Fri"}, {6, "Sat"}, {0, "Sun"},
};

constexpr BOOL_TEXT_ROW kBoolRows[] = {{1, "true"}, {0, "false"}};

constexpr ENUM_TEXT_ROW kCameraControlRows[] = {
    {0, "PTZ_NONE"},           {1, "PTZ_UP"},
    {2, "PTZ_DOWN"},           {3, "PTZ_LEFT"},
    {4, "PTZ_RIGHT"},          {5, "PTZ_UP_LEFT"},
    {6, "PTZ_UP_RIGHT"},       {7, "PTZ_DOWN_LEFT"},
    {8, "PTZ_DOWN_RIGHT"},     {9, "PTZ_PAN_AUTO"},
    {10, "PTZ_ZOOM_ADD"},      {11, "PTZ_ZOOM_DEC"},
    {12, "PTZ_FOCUS_NEAR"},    {13, "PTZ_FOCUS_FAR"},
    {14, "PTZ_APERTURE_OPEN"}, {15, "PTZ_APERTURE_CLOSE"},
    {16, "PTZ_WIPER_PWRON"},   {17, "PTZ_FAN_PWRON"},
};

// Signal type -> signal-output code of the "Morvane AP" processor line.
const std::map<std::int32_t, std::int32_t>& SignalOutputMap() {
  // Not reversible: kArgb and kDrgb both give 2. Some entries, such as kVideo with 1 and kSdi with
  // 16, map a code to its own number.
  static const std::map<std::int32_t, std::int32_t> map{
      {sigtype::kUnknown, 0}, {sigtype::kVideo, 1}, {sigtype::kArgb, 2},  {sigtype::kDrgb, 2}, {sigtype::kQunda, 3},
      {sigtype::kIpVideo, 7}, {sigtype::kHdmi, 8},  {sigtype::kYPbPr, 9}, {sigtype::kSdi, 16},
  };
  return map;
}

}  // namespace

const ENUM_TEXT_MAP& ResourceTypeNames() {
  // The map is built on the first call, and the language guarantees that this happens once even if
  // several threads arrive together. The other accessors work the same way.
  static const ENUM_TEXT_MAP map = BuildEnumTextMap(kResourceTypeRows);
  return map;
}

const ENUM_TEXT_MAP& RootGroupOids() {
  static const ENUM_TEXT_MAP map = BuildEnumTextMap(kRootGroupRows);
  return map;
}

const ENUM_TEXT_MAP& SignalTypeNames() {
  // The text and code given beside the rows also form one of the rows, so "UNKNOWN" and 0 agree in
  // both places. The window, plan action and camera maps below keep to this too.
  static const ENUM_TEXT_MAP map(kSignalTypeRows, "UNKNOWN", sigtype::kUnknown);
  return map;
}

const ENUM_TEXT_MAP& WindowTypeNames() {
  static const ENUM_TEXT_MAP map(kWindowTypeRows, "WT_NONE", wndtype::kNone);
  return map;
}

const ENUM_TEXT_MAP& PlanActionNames() {
  static const ENUM_TEXT_MAP map(kPlanActionRows, "None", planaction::kNone);
  return map;
}

const ENUM_TEXT_MAP& WeekdayNames() {
  static const ENUM_TEXT_MAP map(kWeekdayRows, "", 0);
  return map;
}

const BOOL_TEXT_MAP& BoolNames() {
  static const BOOL_TEXT_MAP map(kBoolRows, "", 0);
  return map;
}

const ENUM_TEXT_MAP& CameraControlNames() {
  static const ENUM_TEXT_MAP map(kCameraControlRows, "PTZ_NONE", 0);
  return map;
}

const std::string& ResTypeToName(std::int32_t code) { return ResourceTypeNames().Text(code); }
std::int32_t ResTypeFromName(std::string_view name) { return ResourceTypeNames().CodeOf(name); }
// kDvr and kBhProcNDecollator have a type name but no row in this map, so a code known to
// ResTypeToName is not necessarily known here.
const std::string& GetTypeRootIdName(std::int32_t code) { return RootGroupOids().Text(code); }

const std::string& SignalTypeToText(std::int32_t code) { return SignalTypeNames().Text(code); }
// A listing converts a signal's type on every row, mostly as a row writes it: compared with the rows' texts
// (the length and the first letter first) before the map is asked.
std::int32_t SignalTypeFromText(std::string_view text) {
  for (std::size_t i = 0; i < kSignalTypeTexts.size(); ++i) {
    const std::string_view row = kSignalTypeTexts[i];  // never empty
    // Comparing sizes first also protects text[0]: rows are never empty, so an empty text fails
    // there. "DP" and "EP" have equal lengths and are told apart by the first letter.
    if (row.size() == text.size() && row[0] == text[0] && row == text) return kSignalTypeRows[i].code;
  }
  // Reached by texts that differ from every row in at least one byte, for example "hdmi" in small
  // letters; the map then decides.
  return SignalTypeNames().CodeOf(text);
}
const std::string& WindowTypeToText(std::int32_t code) { return WindowTypeNames().Text(code); }
std::int32_t WindowTypeFromText(std::string_view text) { return WindowTypeNames().CodeOf(text); }
const std::string& BoolToText(std::uint8_t value) { return BoolNames().Text(value); }
// As BoolNames().CodeOf(text) == 1, without hashing the text of every row a listing reads.
bool TextToBool(std::string_view text) { return text.size() == 4 && platform::EqualsNoCase(text, "true"); }

std::int32_t MapSignalTypeCode(std::int32_t code) {
  const auto& map = SignalOutputMap();
  auto found = map.find(code);
  // A code without an entry is returned unchanged: kHdmi (7) gives 8, while kAudio (19) stays 19.
  // The result alone therefore does not show whether a mapping took place.
  return found == map.end() ? code : found->second;
}

// Calling the accessor is enough to build the map. Once it exists, as after the initialiser below
// has run, a further call changes nothing.
void InitSignalTypeMap() { SignalOutputMap(); }

namespace {
// Build every vocabulary before main runs, in a fixed order, so that they outlive every singleton and
// are only read afterwards.
[[maybe_unused]] const bool kVocabulariesBuilt = [] {
  // Static objects are destroyed in the reverse order of their construction, so a map finished
  // here outlives any static object constructed later. A vocabulary without a call in this list
  // would be built at its first use, possibly after a singleton that still needs it at shut-down,
  // and would then be destroyed before that singleton.
  ResourceTypeNames();
  RootGroupOids();
  SignalTypeNames();
  WindowTypeNames();
  PlanActionNames();
  WeekdayNames();
  BoolNames();
  CommandIdNames();
  MessageIdNames();
  CameraControlNames();
  SignalOutputMap();
  // The value carries no information; the constant exists so that its initialiser runs.
  return true;
}();
}  // namespace
