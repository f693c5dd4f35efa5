/*
 * Turns a control URL into a CONNECT_URL whose fields keep their defaults unless the text supplies
 * them, with a bit in found for each part read. The service name decides the kind first, then the
 * host and port are cut from between "://" and the last slash, and the query after that slash is
 * searched only for the keys of that kind. The views used on the way point into url.text, so it
 * must not change during parsing.
 */
#include "unitlib/connect_url.h"

#include <optional>

#include "core/string_utils.h"
#include "platform/text.h"

namespace {

// The value after the first occurrence of key in the tail, up to the next "&".
std::optional<std::string_view> FindUrlQueryValue(std::string_view tail, std::string_view key) {
  const std::size_t at = tail.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view value = tail.substr(at + key.size());
  // The last value has no "&" after it; find then gives npos and substr keeps the rest.
  return value.substr(0, value.find('&'));
}

}  // namespace

CONNECT_URL ParseConnectUrl(std::string_view text) {
  CONNECT_URL url;
  url.text = platform::ToUpperAscii(text);
  const std::string_view upper = url.text;
  if (upper.find("HESTRA") != std::string_view::npos) {
    url.kind = link_kind::kControllerService;
  } else if (upper.find("KELTO") != std::string_view::npos) {
    url.kind = link_kind::kSerialService;
  } else {
    return url;
  }
  url.found = url_found::kScheme;

  const std::size_t scheme = upper.find("://");
  if (scheme == std::string_view::npos) {
    if (url.kind == link_kind::kSerialService) url.port = kDefaultSerialServicePort;
    return url;
  }
  const std::size_t lastSlash = upper.rfind('/');
  const std::size_t authorityStart = scheme + 3;
  const std::size_t authorityEnd = lastSlash < authorityStart ? upper.size() : lastSlash;
  const std::string_view authority = upper.substr(authorityStart, authorityEnd - authorityStart);
  const std::size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    url.port = static_cast<std::uint16_t>(ParseLeadingInt(authority.substr(colon + 1)));
    url.found |= url_found::kPort;
  }
  // With no colon, the count is npos and the whole authority becomes the host.
  url.host = std::string(authority.substr(0, colon));
  url.found |= url_found::kHost;

  const std::string_view tail = upper.substr(lastSlash + 1);
  if (url.kind == link_kind::kControllerService) {
    if (auto value = FindUrlQueryValue(tail, "SYSID=")) {
      url.systemId = ParseLeadingInt(*value);
      url.found |= url_found::kSystemId;
    }
    if (auto value = FindUrlQueryValue(tail, "MSGPORT=")) {
      url.messagePort = static_cast<std::uint16_t>(ParseLeadingInt(*value));
      url.found |= url_found::kMessagePort;
    }
  } else {
    if (auto value = FindUrlQueryValue(tail, "COM=")) {
      url.serialPort = static_cast<std::uint8_t>(ParseLeadingInt(*value));
      url.found |= url_found::kSerialPort;
    }
    if (auto value = FindUrlQueryValue(tail, "SETTING=")) {
      url.serialSetting = std::string(*value);
      url.found |= url_found::kSerialSetting;
    }
  }
  return url;
}
