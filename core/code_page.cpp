/*
 * Wraps the platform's optional-returning conversions as a success flag plus an output.
 */
#include "core/code_page.h"

#include "platform/text.h"

bool WideToOem(std::string& out, std::string_view text) {
  auto converted = platform::Utf8ToLegacy(text);
  out = converted ? std::move(*converted) : std::string();
  return converted.has_value();
}

bool AnsiToWide(std::string& out, std::string_view legacy) {
  auto converted = platform::LegacyToUtf8(legacy);
  out = converted ? std::move(*converted) : std::string();
  return converted.has_value();
}

bool AppendAnsiAsWide(std::string_view legacy, std::ostream& out) {
  if (legacy.empty()) return true;
  auto converted = platform::LegacyToUtf8(legacy);
  // The whole text is converted before the stream is touched, so a failure leaves no partial
  // output in it.
  if (converted) out << *converted;
  return converted.has_value();
}
