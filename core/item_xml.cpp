/*
 * Turns the small list entries of resource records into XML, and reads desktop entries back. Each
 * writer fills the element its archive stands on. Lists hand a writer one element per entry, and
 * writers nest by being passed to XmlWriteList, as a processor block does with its displays. Where
 * a writer needs a level of its own, it makes the child first and builds a new archive on it.
 * Nothing is remembered between calls, so the output depends only on the arguments.
 */
#include "core/item_xml.h"

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/window_xml.h"
#include "core/xml_keys.h"

namespace {

// The part that input and output ports share. Both port writers pass their own record here first
// and then add what is special to their direction.
void WriteChannelBase(const XML_ARCHIVE& archive, const SPATH_BASE_CHANNEL& port) {
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::logicno, port.logicno));
  // An empty description is skipped here, while the other text fields in these writers are handed
  // on without such a test.
  if (!port.desc.empty()) XmlWriteTextAttr(archive, MakeXmlField(xmlkey::desc, port.desc));
  // The supported kinds are bare codes, so the lambda turns each into one item with the signal
  // text in "output".
  XmlWriteList(archive, MakeXmlField(xmlkey::support, port.support), [](const XML_ARCHIVE& item, std::int32_t kind) {
    XmlAppendAttribute(item.node, xmlkey::output, SignalTypeToText(kind));
  });
}

void WriteHeadwater(const XML_ARCHIVE& archive, const SPATH_HEADWATER& source) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(source.type));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::oid, source.oid));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::channel, source.channel));
}

void WriteDecollatorWindow(const XML_ARCHIVE& archive, const DECOLLATOR_WINDOW& window) {
  XmlWriteUInt(archive, MakeXmlField(xmlkey::inport, window.inport));
  // XmlWriteRect fills the element it is given, so the rectangle gets a child of its own. Passing
  // the window's archive directly would mix its values with "inport".
  XmlWriteRect(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::wndrect)), window.wndrect);
}

}  // namespace

void XmlWriteModeWndData(const XML_ARCHIVE& archive, const MODE_WND_DATA& data) {
  XmlWriteList(archive, MakeXmlField(xmlkey::window, data.window), XmlWriteModeWindow);
  // The entries are plain codes without a writer of their own; each gives an item that carries
  // only the type text.
  XmlWriteList(archive, MakeXmlField(xmlkey::closedwndtype, data.closedwndtype),
               [](const XML_ARCHIVE& item, std::int32_t type) {
                 XmlAppendAttribute(item.node, xmlkey::type, WindowTypeToText(type));
               });
  // Each rectangle fills its list item directly, without the "wndrect" level that a decollator
  // window has.
  XmlWriteList(archive, MakeXmlField(xmlkey::cleararea, data.cleararea), XmlWriteRect);
  XmlWriteCubeDesktop(archive, MakeXmlField(xmlkey::CubeDesktop, data.CubeDesktop));
  XmlWriteNumberSet(archive, MakeXmlField(xmlkey::ModeMDeviceVideoClose, data.ModeMDeviceVideoClose));
  XmlWriteNumberSet(archive, MakeXmlField(xmlkey::ModeMDeviceAudioClose, data.ModeMDeviceAudioClose));
}

void XmlWriteSubwallItem(const XML_ARCHIVE& archive, const MODE_SUBWALL_ITEM& item) {
  // The item is passed as plain window data, so a further wall has the same children as the main
  // one. Adding "wallid" afterwards is harmless, because an attribute belongs to the start tag
  // whatever children exist.
  XmlWriteModeWndData(archive, item);
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::wallid, item.wallid));
}

// Must stay the mirror of XmlReadDesktopList: the same three keys with the same signedness. A
// desktop of -1 keeps its sign, whereas the coordinates go through the unsigned helpers.
void XmlWriteCubeDesktop(const XML_ARCHIVE& archive, XML_FIELD<const std::vector<CUBE_DESKTOP>> field) {
  XmlWriteList(archive, field, [](const XML_ARCHIVE& item, const CUBE_DESKTOP& entry) {
    XmlWriteUIntAttr(item, MakeXmlField(xmlkey::x, entry.position.x));
    XmlWriteUIntAttr(item, MakeXmlField(xmlkey::y, entry.position.y));
    XmlWriteIntAttr(item, MakeXmlField(xmlkey::desktop, entry.desktop));
  });
}

void XmlReadDesktopList(const XML_ARCHIVE& archive, XML_FIELD<std::vector<CUBE_DESKTOP>> field) {
  // Fills the entry that XmlReadList supplies; a change of key or number kind here has to be made
  // in XmlWriteCubeDesktop too.
  XmlReadList(archive, field, [](const XML_ARCHIVE& item, CUBE_DESKTOP& entry) {
    XmlReadUIntAttr(item, MakeXmlField(xmlkey::x, entry.position.x));
    XmlReadUIntAttr(item, MakeXmlField(xmlkey::y, entry.position.y));
    XmlReadIntAttr(item, MakeXmlField(xmlkey::desktop, entry.desktop));
  });
}

void XmlWriteWeekday(const XML_ARCHIVE& archive, std::int32_t day) {
  XmlAppendAttribute(archive.node, xmlkey::day, WeekdayNames().Text(day));
}

void XmlWritePlanStep(const XML_ARCHIVE& archive, const PLAN_STEP& step) {
  XmlAppendAttribute(archive.node, xmlkey::action, PlanActionNames().Text(step.action));
  // The action decides which field counts and under which key. The one field target serves two
  // purposes: with the text "a1", ApplyMode writes modeid="a1" and PowerOff writes wallid="a1".
  switch (step.action) {
    case planaction::kDelay:
      XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::milliseconds, step.milliseconds));
      break;
    case planaction::kApplyMode:
      XmlWriteTextAttr(archive, MakeXmlField(xmlkey::modeid, step.target));
      break;
    case planaction::kPowerOn:
    case planaction::kPowerOff:
      XmlWriteTextAttr(archive, MakeXmlField(xmlkey::wallid, step.target));
      break;
    // Another action has no parameter in the XML: whatever milliseconds and target hold is left
    // out.
    default:
      break;
  }
}

void XmlWriteLspItem(const XML_ARCHIVE& archive, const WALL_LSP_ITEM& item) {
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::oid, item.oid));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::index, item.index));
}

void XmlWriteProItem(const XML_ARCHIVE& archive, const WALL_PRO_ITEM& item) {
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::oid, item.oid));
  // A block covers a range of the grid and needs two corners, where an LSP item has a single
  // index.
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::beginindex, item.beginindex));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::endindex, item.endindex));
  // A second list level: each display becomes an item inside the block's own item.
  XmlWriteList(archive, MakeXmlField(xmlkey::display, item.display), XmlWriteDisplayItem);
}

void XmlWriteDisplayItem(const XML_ARCHIVE& archive, const PRO_DISPLAY_ITEM& item) {
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::ip, item.ip));
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::slot, item.slot));
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::channel, item.channel));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::cube, item.cube));
}

// The entry is a bare string, so this gives it the shape of a list item writer.
void XmlWriteCollectEntry(const XML_ARCHIVE& archive, const std::string& ip) {
  XmlAppendAttribute(archive.node, xmlkey::ip, ip);
}

void XmlWriteInputPort(const XML_ARCHIVE& archive, const SPATH_INPUT_DYNAMIC& port) {
  WriteChannelBase(archive, port);
  XmlWriteIntAttr(archive, MakeXmlField(xmlkey::output_count, port.outputcount));
  XmlWriteList(archive, MakeXmlField(xmlkey::headwater, port.headwater), WriteHeadwater);
}

void XmlWriteOutputPort(const XML_ARCHIVE& archive, const SPATH_OUTPUT_STATIC& port) {
  WriteChannelBase(archive, port);
  // The inputs are written as numbers, unlike the supported kinds in WriteChannelBase, which
  // become text.
  XmlWriteNumberSet(archive, MakeXmlField(xmlkey::availableinput, port.availableinput));
}

void XmlWriteOutputType(const XML_ARCHIVE& archive, std::int32_t signalType) {
  // An "output" child that already exists is filled; a second one is not added beside it.
  XmlAppendAttribute(XmlGetOrAddChild(archive.node, xmlkey::output), xmlkey::output, SignalTypeToText(signalType));
}

void XmlWriteDecollatorItem(const XML_ARCHIVE& archive, const DECOLLATOR_ITEM& item) {
  XmlWriteUInt(archive, MakeXmlField(xmlkey::row, item.row));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::column, item.column));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::outport, item.outport));
  // Each window goes through WriteDecollatorWindow, which adds one more level for its rectangle.
  XmlWriteList(archive, MakeXmlField(xmlkey::window, item.window), WriteDecollatorWindow);
}

void XmlWriteDevicePosition(const XML_ARCHIVE& archive, const MDEVICE_POS_ITEM& item) {
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::oid, item.oid));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::beginindex, item.beginindex));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::endindex, item.endindex));
}

// Also the item writer for the areas of a wall right. The four bounds are written as stored,
// without checking that start comes before end.
void XmlWriteWallArea(const XML_ARCHIVE& archive, const WALL_AREA& area) {
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::wallid, area.wallid));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::startrow, area.startrow));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::startcol, area.startcol));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::endrow, area.endrow));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::endcol, area.endcol));
}
