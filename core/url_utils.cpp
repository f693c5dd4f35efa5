/*
 * Takes device addresses and query texts apart by byte offsets, without copying until a result is
 * stored. FindHost does the shared work for the host, port and replacement functions. For queries,
 * FindQueryValue yields a pair of offsets that the caller passes with the same text to SubstrSpan
 * or ParseIntSpan; a start of -1 makes these leave their output alone, so a default set beforehand
 * survives.
 */
#include "core/url_utils.h"

#include <algorithm>

#include "core/string_utils.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kSchemeSeparator = "://";

struct HostSpan {
  std::size_t begin = 0;  // first byte of the host (or of its opening bracket)
  std::size_t end = 0;    // first byte after the host (after the closing bracket)
  std::string_view host;  // without brackets
};

HostSpan FindHost(std::string_view address) {
  HostSpan span;
  std::size_t scheme = address.find(kSchemeSeparator);
  span.begin = scheme == std::string_view::npos ? 0 : scheme + kSchemeSeparator.size();
  if (span.begin < address.size() && address[span.begin] == '[') {
    std::size_t close = address.find(']', span.begin);
    // Without a closing bracket the text is read as a plain host, which ends at the first ":" or
    // "/".
    if (close != std::string_view::npos) {
      span.end = close + 1;
      span.host = address.substr(span.begin + 1, close - span.begin - 1);
      return span;
    }
  }
  span.end = address.find_first_of(":/", span.begin);
  if (span.end == std::string_view::npos) span.end = address.size();
  span.host = address.substr(span.begin, span.end - span.begin);
  return span;
}

// Clamps a -1-or-offset pair to the text.
std::string_view Span(std::string_view text, std::ptrdiff_t start, std::ptrdiff_t end) {
  // start must not be negative, as the cast would make it huge; both callers return early in that
  // case.
  std::size_t from = std::min(static_cast<std::size_t>(start), text.size());
  std::size_t to = end < 0 ? text.size() : std::min(static_cast<std::size_t>(end), text.size());
  return to > from ? text.substr(from, to - from) : std::string_view();
}

}  // namespace

void GetUrlScheme(std::string_view address, std::string& scheme) {
  std::size_t separator = address.find(kSchemeSeparator);
  if (separator != std::string_view::npos) scheme.assign(address.substr(0, separator));
}

void GetUrlHost(std::string_view address, std::string& host) { host.assign(FindHost(address).host); }

int GetUrlPort(std::string_view address, int defaultPort) {
  HostSpan span = FindHost(address);
  if (span.end >= address.size() || address[span.end] != ':') return defaultPort;
  std::string_view rest = address.substr(span.end + 1);
  return ParseLeadingInt(rest.substr(0, rest.find('/')));
}

void ReplaceUrlHost(std::string& address, std::string_view newHost) {
  HostSpan span = FindHost(address);
  std::string host(newHost);
  if (host.find(':') != std::string::npos && !host.starts_with('[')) host = "[" + host + "]";
  address.replace(span.begin, span.end - span.begin, host);
}

void FindQueryValue(std::string_view key, std::string_view text, std::ptrdiff_t& start, std::ptrdiff_t& end) {
  start = -1;
  end = -1;
  if (key.empty() || text.empty()) return;
  for (std::size_t at = platform::FindNoCase(text, key); at != std::string_view::npos;
       at = platform::FindNoCase(text, key, at + 1)) {
    bool keyStarts = at == 0 || text[at - 1] == '&' || text[at - 1] == '?' || text[at - 1] == '/';
    std::size_t equals = at + key.size();
    // A rejected hit only moves the search on by one byte. For "Port" in "MsgPort=1&Port=2", the
    // hit at 3 follows a "g" and is skipped; the hit at 10 follows "&", so start becomes 15 and
    // end stays -1.
    if (!keyStarts || equals >= text.size() || text[equals] != '=') continue;
    start = static_cast<std::ptrdiff_t>(equals + 1);
    std::size_t amp = text.find('&', equals + 1);
    if (amp != std::string_view::npos) end = static_cast<std::ptrdiff_t>(amp);
    return;
  }
}

void SubstrSpan(std::string_view text, std::ptrdiff_t start, std::ptrdiff_t end, std::string& out) {
  if (start < 0) return;
  out.assign(Span(text, start, end));
}

void ParseIntSpan(std::string_view text, std::ptrdiff_t start, std::ptrdiff_t end, int& number) {
  if (start < 0) return;
  number = ParseLeadingInt(Span(text, start, end));
}
