/*
 * Chooses a store from the key's text alone, testing for the script marker first, then the XML
 * prefix, and falling back to custom data.
 */
#include "server/keyed_text_key.h"

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/text.h"

namespace {
constexpr std::string_view kScriptMarker = "SCRIPT_MATRIX";
constexpr std::string_view kXmlUiPrefix = "XML_UI.";
constexpr std::string_view kIpVideoTypeText = "IPVIDEO";
}  // namespace

KeyedTextRoute RouteKeyedTextKey(std::string_view key) {
  // The marker may stand anywhere and wins over the prefix: "XML_UI.SCRIPT_MATRIX" goes to the
  // matrix scripts.
  if (platform::FindNoCase(key, kScriptMarker) != std::string_view::npos) return {KeyedTextStore::kMatrixScript, 0};
  if (key.size() < kXmlUiPrefix.size() || !platform::EqualsNoCase(key.substr(0, kXmlUiPrefix.size()), kXmlUiPrefix)) {
    return {KeyedTextStore::kCustomData, 0};
  }
  // Drops the seven prefix characters: "xml_ui.IpVideo" leaves "IpVideo", which gives the DVS
  // type.
  const std::string_view typeText = key.substr(kXmlUiPrefix.size());
  const std::int32_t type =
      platform::EqualsNoCase(typeText, kIpVideoTypeText) ? restype::kDvs : ResTypeFromName(typeText);
  return {KeyedTextStore::kXmlUi, type};
}
