/*
 * Converts windows, requests, roads and results between records and XML elements, with functions
 * nested as the data nests: walls hold requests, requests hold roads, roads hold ends and routing
 * steps. List functions pass XmlWriteList or XmlReadList the function for one element, and a
 * nested record gets a child archive made from its parent's. Type codes travel as vocabulary
 * texts. Reading uses XmlGetOrAddChild in places, so it can add empty elements to the parsed tree.
 * XmlReadWindow is the counterpart of XmlWriteWindow, not of XmlWriteWindowRecord, whose layout
 * differs.
 */
#include "core/window_xml.h"

#include "core/vocabularies.h"
#include "core/xml_keys.h"

namespace {

// A road's model, kept as it was when the element has no model attribute.
void ReadModel(const XML_ARCHIVE& archive, SharedText& model) {
  // Starting from the old text lets the assignment below run unconditionally: without the
  // attribute it puts the same model back.
  std::string text = model;
  XmlReadTextAttr(archive, MakeXmlField(xmlkey::model, text));
  model = std::move(text);
}

// The resource type goes out as an attribute and the signal type as a child element; ReadRoadEnd
// must look in the same places.
void WriteRoadEnd(const XML_ARCHIVE& archive, const SPATH_ROAD_END& end) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(end.type));
  XmlAppendTextChild(archive.node, xmlkey::channeloutput, SignalTypeToText(end.channeloutput));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::oid, end.oid));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::model, end.model.str()));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::channel, end.channel));
}

void ReadRoadEnd(const XML_ARCHIVE& archive, SPATH_ROAD_END& end) {
  // A missing attribute reads as "" and the result is assigned regardless, so type becomes 0
  // instead of keeping its earlier value.
  end.type = ResTypeFromName(archive.node.attribute(xmlkey::type).value());
  // A missing child is created first; its empty text then gives signal type 0.
  end.channeloutput = SignalTypeFromText(XmlElementTextView(XmlGetOrAddChild(archive.node, xmlkey::channeloutput)));
  XmlReadTextAttr(archive, MakeXmlField(xmlkey::oid, end.oid));
  ReadModel(archive, end.model);
  XmlReadUInt(archive, MakeXmlField(xmlkey::channel, end.channel));
}

// The element carries no step number: its place in the list is what keeps the signal order.
void WriteRouting(const XML_ARCHIVE& archive, const SPATH_ROUTING& step) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(step.type));
  XmlAppendTextChild(archive.node, xmlkey::inportoutput, SignalTypeToText(step.inportoutput));
  XmlAppendTextChild(archive.node, xmlkey::outportoutput, SignalTypeToText(step.outportoutput));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::oid, step.oid));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::model, step.model.str()));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::inport, step.inport));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::outport, step.outport));
}

void ReadRouting(const XML_ARCHIVE& archive, SPATH_ROUTING& step) {
  step.type = ResTypeFromName(archive.node.attribute(xmlkey::type).value());
  step.inportoutput = SignalTypeFromText(XmlElementTextView(XmlGetOrAddChild(archive.node, xmlkey::inportoutput)));
  step.outportoutput = SignalTypeFromText(XmlElementTextView(XmlGetOrAddChild(archive.node, xmlkey::outportoutput)));
  XmlReadTextAttr(archive, MakeXmlField(xmlkey::oid, step.oid));
  ReadModel(archive, step.model);
  XmlReadUInt(archive, MakeXmlField(xmlkey::inport, step.inport));
  XmlReadUInt(archive, MakeXmlField(xmlkey::outport, step.outport));
}

// Either one is enough: an end with a type and no OID is written, while an end with only a channel
// or a model is left out and lost on the round trip.
bool NamesSomething(const SPATH_ROAD_END& end) { return !end.oid.empty() || end.type != 0; }

void WriteRoad(const XML_ARCHIVE& archive, const SPATH_ROAD& road) {
  if (NamesSomething(road.dest)) WriteRoadEnd(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::dest)), road.dest);
  if (NamesSomething(road.src)) WriteRoadEnd(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::src)), road.src);
  if (!road.routing.empty()) XmlWriteList(archive, MakeXmlField(xmlkey::routing, road.routing), WriteRouting);
}

void ReadRoad(const XML_ARCHIVE& archive, SPATH_ROAD& road) {
  XmlReadList(archive, MakeXmlField(xmlkey::routing, road.routing), ReadRouting);
  // Ends are looked up by name, so their order in the XML does not matter. An end that WriteRoad
  // left out is added here as an empty element and reads as type 0, which marks it absent.
  ReadRoadEnd(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::dest)), road.dest);
  ReadRoadEnd(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::src)), road.src);
}

void WriteWallRequest(const XML_ARCHIVE& archive, const WALL_WND_REQUEST& wall) {
  XmlWriteTextAttr(archive, MakeXmlField("oid", wall.oid));
  // Taking the base type limits the item to what the caller asked for; engine fields such as
  // zorder, handle and failures are not written.
  XmlWriteList(archive, MakeXmlField("window", wall.window),
               [](const XML_ARCHIVE& item, const CREATE_WND_PARAM& request) { XmlWriteWindow(item, request); });
}

void ReadWallRequest(const XML_ARCHIVE& archive, WALL_WND_REQUEST& wall) {
  XmlReadTextAttr(archive, MakeXmlField("oid", wall.oid));
  // Only the base part is filled. In a new entry handle therefore keeps its default -1, which asks
  // for a new window id.
  XmlReadList(archive, MakeXmlField("window", wall.window),
              [](const XML_ARCHIVE& item, CREATE_WND_PARAM& request) { XmlReadWindow(item, request); });
}

}  // namespace

// left and top use the signed form so that a negative position, such as left = -200, can be
// expressed.
void XmlWriteRect(const XML_ARCHIVE& archive, const WND_RECT& rect) {
  XmlWriteInt(archive, MakeXmlField(xmlkey::left, rect.left));
  XmlWriteInt(archive, MakeXmlField(xmlkey::top, rect.top));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::width, rect.width));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::height, rect.height));
}

void XmlReadRect(const XML_ARCHIVE& archive, WND_RECT& rect) {
  XmlReadInt(archive, MakeXmlField(xmlkey::left, rect.left));
  XmlReadInt(archive, MakeXmlField(xmlkey::top, rect.top));
  XmlReadUInt(archive, MakeXmlField(xmlkey::width, rect.width));
  XmlReadUInt(archive, MakeXmlField(xmlkey::height, rect.height));
}

void XmlWriteWindowRecord(const XML_ARCHIVE& archive, const LORQ_BASE_WINDOW& window) {
  XmlAppendAttribute(archive.node, xmlkey::type, WindowTypeToText(window.type));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::paramfile, window.paramfile));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::groupid, window.groupid));
  // The rectangle gets an element of its own here, whereas XmlWriteWindow puts the four values
  // directly into the request's element.
  XmlWriteRect(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::wndrect)), window.wndrect);
  XmlWriteSpathRoadList(archive, MakeXmlField(xmlkey::spathroad, window.spathroad));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::WallDesktopmode, window.WallDesktopmode));
}

// The shared part goes through the base-class writer, so a change to XmlWriteWindowRecord alters
// both stored scene windows and the window copies in status trees.
void XmlWriteModeWindow(const XML_ARCHIVE& archive, const MODE_WINDOW& window) {
  XmlWriteWindowRecord(archive, window);
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::z_order, window.zorder));
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::loop, window.loop));
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::cube, window.cube));
}

// Keys and placement must match XmlReadWindow; a field added to only one of the two is lost on the
// round trip.
void XmlWriteWindow(const XML_ARCHIVE& archive, const CREATE_WND_PARAM& request) {
  XmlAppendAttribute(archive.node, xmlkey::type, WindowTypeToText(request.type));
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::index, request.index));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::style, request.style));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::groupid, request.groupid));
  XmlWriteRect(archive, request.wndrect);
  XmlWriteSpathRoadList(archive, MakeXmlField(xmlkey::spathroad, request.spathroad));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::WallDesktopmode, request.WallDesktopmode));
  XmlWriteBoolStream(archive, MakeXmlField(xmlkey::enable_mark, request.enablemark));
}

void XmlReadWindow(const XML_ARCHIVE& archive, CREATE_WND_PARAM& request) {
  // Without a type attribute this gives 0 (WT_NONE), overwriting whatever type the request held.
  request.type = WindowTypeFromText(archive.node.attribute(xmlkey::type).value());
  XmlReadHexOrDecAttr(archive, MakeXmlField(xmlkey::index, request.index));
  XmlReadUInt(archive, MakeXmlField(xmlkey::style, request.style));
  XmlReadTextField(archive, MakeXmlField(xmlkey::groupid, request.groupid));
  XmlReadRect(archive, request.wndrect);
  XmlReadSpathRoads(archive, MakeXmlField(xmlkey::spathroad, request.spathroad));
  XmlReadUInt(archive, MakeXmlField(xmlkey::WallDesktopmode, request.WallDesktopmode));
  XmlReadBoolStream(archive, MakeXmlField(xmlkey::enable_mark, request.enablemark));
}

void XmlWriteSpathRoadList(const XML_ARCHIVE& archive, XML_FIELD<const SPATH_ROAD_LIST> field) {
  XmlWriteList(archive, field, WriteRoad);
}

void XmlReadSpathRoads(const XML_ARCHIVE& archive, XML_FIELD<SPATH_ROAD_LIST> field) {
  XmlReadList(archive, field, ReadRoad);
}

void XmlWriteStatusEntry(const XML_ARCHIVE& archive, const WND_OPRESULT_INDEX& result) {
  // A missing index stands for 0, the field's default. Results made by AppendWndStatusResultOfWnd
  // leave it at 0 and so carry no index.
  if (result.index != 0) XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::index, result.index));
  XmlWriteUIntAttr(archive, MakeXmlField(xmlkey::handle, result.handle));
  // Both numbers of the pair travel as one 64-bit value in a single attribute.
  XmlAppendAttribute(archive.node, xmlkey::status, XmlUInt64Text(result.status.Value()));
}

// Passes itself as the writer for the children, so the element depth follows the item tree and the
// recursion ends at items without children.
void XmlWriteResultItem(const XML_ARCHIVE& archive, const RESULT_ITEM& item) {
  XmlWriteTextField(archive, MakeXmlField(xmlkey::action, item.name));
  XmlAppendTextChild(archive.node, xmlkey::status, XmlUInt64Text(item.result.Value()));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::oid, item.target));
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(item.targettype));
  XmlWriteList(archive, MakeXmlField(xmlkey::subroutine, item.children), XmlWriteResultItem);
}

void XmlWriteStatusTree(const XML_ARCHIVE& archive,
                        XML_FIELD<const std::vector<WND_OPRESULT_WINDOW_STATUSTREE>> field) {
  XmlWriteList(archive, field, [](const XML_ARCHIVE& item, const WND_OPRESULT_WINDOW_STATUSTREE& result) {
    // The status entry and the window copy share this item element, so an attribute added to
    // either writer must not reuse index, handle, status or type.
    XmlWriteStatusEntry(item, result);
    // The pointer is empty for results that carry no window. Only the base-class fields are
    // written, even when it points to a derived window.
    if (result.window) XmlWriteWindowRecord(item, *result.window);
    XmlWriteList(item, MakeXmlField(xmlkey::statustree, result.items), XmlWriteResultItem);
  });
}

void XmlWriteWindowRefList(const XML_ARCHIVE& archive, XML_FIELD<const std::vector<WALL_WND_REQUEST>> field) {
  XmlWriteList(archive, field, WriteWallRequest);
}

void XmlReadWindowRefList(const XML_ARCHIVE& archive, XML_FIELD<std::vector<WALL_WND_REQUEST>> field) {
  XmlReadList(archive, field, ReadWallRequest);
}

void XmlWritePairList(const XML_ARCHIVE& archive, const char* key, const std::string& text,
                      const std::vector<WALL_WND_REQUEST>& requests) {
  // One archive on the key's element serves both parts, which makes "first" and "second" siblings.
  // An element that already has this key is reused, so a second call with the same key writes into
  // it.
  const XML_ARCHIVE pair(archive, XmlGetOrAddChild(archive.node, key));
  XmlAppendTextChild(pair.node, "first", text);
  XmlWriteWindowRefList(pair, MakeXmlField("second", requests));
}
