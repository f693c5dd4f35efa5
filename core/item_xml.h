#pragma once
// XML of the small items that resource records carry in lists: scene window data and slave walls, plan
// weekdays and steps, wall units and processor blocks, processor outputs, device ports, decollator
// outputs, layout positions and wall areas. Each per-item writer fills one "item" element; lists of them
// are written with XmlWriteList.
#include <cstdint>
#include <string>
#include <vector>

#include "core/channel_records.h"
#include "core/resource_items.h"
#include "core/rights_records.h"
#include "core/window_records.h"
#include "core/xml_fields.h"

// Children "window", "closedwndtype", "cleararea", "CubeDesktop", "ModeMDeviceVideoClose" and
// "ModeMDeviceAudioClose", written into the archive's element.
void XmlWriteModeWndData(const XML_ARCHIVE& archive, const MODE_WND_DATA& data);
// The window data of a further wall, then its attribute "wallid".
void XmlWriteSubwallItem(const XML_ARCHIVE& archive, const MODE_SUBWALL_ITEM& item);

// Desktop entries: attributes "x", "y" (unsigned) and "desktop" (signed).
void XmlWriteCubeDesktop(const XML_ARCHIVE& archive, XML_FIELD<const std::vector<CUBE_DESKTOP>> field);
void XmlReadDesktopList(const XML_ARCHIVE& archive, XML_FIELD<std::vector<CUBE_DESKTOP>> field);

// Attribute "day" with the weekday text.
void XmlWriteWeekday(const XML_ARCHIVE& archive, std::int32_t day);
// Attribute "action", then "milliseconds" for Delay, "modeid" for ApplyMode, "wallid" for PowerOn/PowerOff.
void XmlWritePlanStep(const XML_ARCHIVE& archive, const PLAN_STEP& step);

void XmlWriteLspItem(const XML_ARCHIVE& archive, const WALL_LSP_ITEM& item);
void XmlWriteProItem(const XML_ARCHIVE& archive, const WALL_PRO_ITEM& item);
void XmlWriteDisplayItem(const XML_ARCHIVE& archive, const PRO_DISPLAY_ITEM& item);
// Attribute "ip".
void XmlWriteCollectEntry(const XML_ARCHIVE& archive, const std::string& ip);

void XmlWriteInputPort(const XML_ARCHIVE& archive, const SPATH_INPUT_DYNAMIC& port);
void XmlWriteOutputPort(const XML_ARCHIVE& archive, const SPATH_OUTPUT_STATIC& port);
// A generic device's "output": element "output" with the signal-type text in its attribute "output".
void XmlWriteOutputType(const XML_ARCHIVE& archive, std::int32_t signalType);

void XmlWriteDecollatorItem(const XML_ARCHIVE& archive, const DECOLLATOR_ITEM& item);
void XmlWriteDevicePosition(const XML_ARCHIVE& archive, const MDEVICE_POS_ITEM& item);
// Attribute "wallid", then "startrow", "startcol", "endrow", "endcol".
void XmlWriteWallArea(const XML_ARCHIVE& archive, const WALL_AREA& area);
