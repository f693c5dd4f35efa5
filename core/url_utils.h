#pragma once
// Device addresses (scheme "://" host [":" port] ["/" further text], e.g. "Hestra://127.0.0.1:5800/MsgPort=5801")
// and query texts (key "=" value ["&" key "=" value ...]). Positions are byte offsets into the given text.
#include <cstddef>
#include <string>
#include <string_view>

// The part before "://"; scheme is left unchanged when the address has none.
void GetUrlScheme(std::string_view address, std::string& scheme);
// The host: after "://" (or from the start) up to the first ":" or "/", or the end. An IPv6 literal in
// brackets ("[::1]:80") yields the address without the brackets.
void GetUrlHost(std::string_view address, std::string& host);
// The number after the ":" that directly follows the host, up to the next "/" (0 when it has no digits);
// defaultPort when the host is not followed by ":".
int GetUrlPort(std::string_view address, int defaultPort);
// Puts newHost in place of the host and keeps the rest; an IPv6 address is written in brackets.
void ReplaceUrlHost(std::string& address, std::string_view newHost);

// Finds "key=" (key without regard to case) at the start of text or after "&", "?" or "/", so that a key
// never matches inside a longer key or inside a value. start becomes the offset after the "=", end the
// offset of the next "&"; both stay -1 when the key is empty or not found, end stays -1 when no "&" follows.
void FindQueryValue(std::string_view key, std::string_view text, std::ptrdiff_t& start, std::ptrdiff_t& end);
// The text from start up to end (to the end of the text when end is -1); out is unchanged when start is -1.
void SubstrSpan(std::string_view text, std::ptrdiff_t start, std::ptrdiff_t end, std::string& out);
// The decimal value of that span (leading white space and a sign allowed, 0 without digits); number is
// unchanged when start is -1.
void ParseIntSpan(std::string_view text, std::ptrdiff_t start, std::ptrdiff_t end, int& number);
