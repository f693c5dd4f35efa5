#pragma once
// Which store a key of the keyed texts addresses: matrix scripts, XML user-interface texts of one resource
// type, or custom data.
#include <cstdint>
#include <string_view>

enum class KeyedTextStore { kMatrixScript, kXmlUi, kCustomData };

struct KeyedTextRoute {
  KeyedTextStore store = KeyedTextStore::kCustomData;
  std::int32_t xmlUiType = 0;  // for kXmlUi: the resource type; 0 when the key names none
};

// A key containing "SCRIPT_MATRIX" (any case) addresses the matrix scripts; one beginning with "XML_UI."
// (any case) the XML texts of the type named after it ("IPVIDEO" for DVS devices, else a resource-type
// name); any other key the custom data.
KeyedTextRoute RouteKeyedTextKey(std::string_view key);
