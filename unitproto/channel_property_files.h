#pragma once
// Channel-property documents: the description of one unit input's parameters that a client shows, built
// from a template file of the library's configuration folder ("CubeSDK_XML") and filled with the input's
// current values. The writers never write to the folder and keep nothing between calls.
//
// Template (names exact):
//   <CubeChannelPropertyDesp>
//     <param> <item oid="key" ui="control kind" .../> ... </param>      first "param" only
//     <radiogroup> <any oid="ImageEnhance"/> <any oid="Gain"/> </radiogroup>   first "radiogroup" only
//   </CubeChannelPropertyDesp>
// Each "item" whose key the writer fills gets the attribute "value" (an existing one is replaced, so the
// document stays well-formed); with no signal on the input every item's "ui" becomes "readonly"; a radio
// group's value goes on its child of the group's key. Everything else passes through. The document is
// returned in one line: no declaration, no indentation, no line breaks.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unitproto/qeb_channel_values.h"
#include "unitproto/zuk3_channel_records.h"

// What one writer puts into its template.
struct CHANNEL_PROPERTY_FILL {
  std::string_view fileName;
  bool readOnly = false;
  std::vector<std::pair<std::string_view, std::string>> items;        // key, value text
  std::vector<std::pair<std::string_view, std::string>> radioGroups;  // key, value text, in order
};

// Loads folder/fileName, fills it and replaces xml with the printed document. False, xml untouched, when the
// template is missing, unreadable or not well-formed; a template lacking the root, "param" or "radiogroup"
// is printed with what could be filled.
bool WriteChannelPropertyDocument(const std::filesystem::path& folder, const CHANNEL_PROPERTY_FILL& fill,
                                  std::string& xml);

// The template of a third-generation input by group, board generation (0..5) and channel.
std::string_view Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP group, std::int32_t generation, std::int32_t channel);

// What each third-generation writer fills (the file chosen by Zuk3PropertyTemplate).
CHANNEL_PROPERTY_FILL Zuk3VideoPropertyFill(std::int32_t generation, const ZUK3_VIDEO_PARAM& record);
CHANNEL_PROPERTY_FILL Zuk3YcrcbPropertyFill(std::int32_t generation, const ZUK3_YCRCB_PARAM& record);
CHANNEL_PROPERTY_FILL Zuk3ArgbPropertyFill(std::int32_t generation, const ZUK3_ARGB_PARAM& record);
CHANNEL_PROPERTY_FILL Zuk3DrgbPropertyFill(std::int32_t generation, std::int32_t channel,
                                           const ZUK3_DRGB_PARAM& record);
CHANNEL_PROPERTY_FILL Zuk3HdmiPropertyFill(std::int32_t generation, std::int32_t channel,
                                           const ZUK3_HDMI_PARAM& record);
CHANNEL_PROPERTY_FILL Zuk3SdiPropertyFill(std::int32_t generation, std::int32_t channel, const ZUK3_SDI_PARAM& record);
// A service input's offsets, written unsigned.
CHANNEL_PROPERTY_FILL Zuk3OffsetsPropertyFill(const ZUK3_OFFSETS& offsets);

// What each LCD writer fills, by the group of the channel kind.
CHANNEL_PROPERTY_FILL QebPropertyFill(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values);
