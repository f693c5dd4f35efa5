#pragma once
// Conversions between the program's UTF-8 text and the legacy code page that older devices and files use.
#include <ostream>
#include <string>
#include <string_view>

// UTF-8 to the legacy code page. On text the code page cannot hold, out is cleared and false returned.
bool WideToOem(std::string& out, std::string_view text);
// Legacy code page to UTF-8, replacing out. On bytes that are not valid in the code page, out is cleared
// and false returned.
bool AnsiToWide(std::string& out, std::string_view legacy);
// Legacy code page to UTF-8, appended to out; empty input writes nothing. False (nothing written) on bytes
// that are not valid in the code page.
bool AppendAnsiAsWide(std::string_view legacy, std::ostream& out);
