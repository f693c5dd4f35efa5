#pragma once
// XML of windows, signal-path roads, window requests and the results of window operations. Writers take
// an archive on the element of the record (for a list entry: its "item"); readers fill what they find and
// leave the record's defaults for what is missing or malformed.
#include <string>
#include <vector>

#include "core/result_item.h"
#include "core/window_records.h"
#include "core/window_requests.h"
#include "core/xml_fields.h"

// Attribute "type", children "paramfile", "groupid", "wndrect", "spathroad", "WallDesktopmode".
void XmlWriteWindowRecord(const XML_ARCHIVE& archive, const LORQ_BASE_WINDOW& window);
// The window record, then the attributes "z-order", "loop" and "cube".
void XmlWriteModeWindow(const XML_ARCHIVE& archive, const MODE_WINDOW& window);

// Children "left", "top" (signed), "width", "height" (unsigned) directly in the archive's element.
void XmlWriteRect(const XML_ARCHIVE& archive, const WND_RECT& rect);
void XmlReadRect(const XML_ARCHIVE& archive, WND_RECT& rect);

// A request to open one window; reading fills only what the request form carries.
void XmlWriteWindow(const XML_ARCHIVE& archive, const CREATE_WND_PARAM& request);
void XmlReadWindow(const XML_ARCHIVE& archive, CREATE_WND_PARAM& request);

// A list of roads under the field's key, one "item" per road. An end is written only when it names
// something (an OID or a type), the routing only when it has steps.
void XmlWriteSpathRoadList(const XML_ARCHIVE& archive, XML_FIELD<const SPATH_ROAD_LIST> field);
void XmlReadSpathRoads(const XML_ARCHIVE& archive, XML_FIELD<SPATH_ROAD_LIST> field);

// The attributes of one window operation result: "index" (when not 0), "handle", "status".
void XmlWriteStatusEntry(const XML_ARCHIVE& archive, const WND_OPRESULT_INDEX& result);
// One "item" per result: its attributes, the window copy when there is one, and its "statustree".
void XmlWriteStatusTree(const XML_ARCHIVE& archive,
                        XML_FIELD<const std::vector<WND_OPRESULT_WINDOW_STATUSTREE>> field);
// Children "action", "status", "oid", attribute "type" and "subroutine" with the child items. The item's
// free text is not written.
void XmlWriteResultItem(const XML_ARCHIVE& archive, const RESULT_ITEM& item);

// Window requests per wall: one "item" per wall with the attribute "oid" and the requests under "window".
void XmlWriteWindowRefList(const XML_ARCHIVE& archive, XML_FIELD<const std::vector<WALL_WND_REQUEST>> field);
void XmlReadWindowRefList(const XML_ARCHIVE& archive, XML_FIELD<std::vector<WALL_WND_REQUEST>> field);
// Under the key: "first" holding text and "second" holding the request list's items.
void XmlWritePairList(const XML_ARCHIVE& archive, const char* key, const std::string& text,
                      const std::vector<WALL_WND_REQUEST>& requests);
