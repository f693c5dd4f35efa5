/*
 * Checks the helpers that split device addresses into scheme, host and port, swap the host, and
 * find values inside key=value text. The address tests run each row through several getters, so
 * the parts must agree on where the host ends. FindQueryValue yields a start and an end offset,
 * and SubstrSpan and ParseIntSpan take such a pair, with a start of -1 meaning that there is
 * nothing to read.
 */
#include "core/url_utils.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
  const char* address;
  const char* scheme;  // expected; "(unchanged)" when the address has none
  const char* host;
  int port;  // with default 7
};

TEST(UrlUtils, TakesAddressesApart) {
  const UrlCase cases[] = {
      {"Kelto://127.0.0.1:5962", "Kelto", "127.0.0.1", 5962},
      {"Hestra://127.0.0.1:5800/MsgPort=5801", "Hestra", "127.0.0.1", 5800},
      {"Kelto://127.0.0.1/COM=3", "Kelto", "127.0.0.1", 7},
      {"COM3", "(unchanged)", "COM3", 7},
      {"127.0.0.1:80", "(unchanged)", "127.0.0.1", 80},
      {"rtsp://127.0.0.1:8554/lorq", "rtsp", "127.0.0.1", 8554},
      // a ":" in the path is not a port
      {"rtsp://camera/live/a:b", "rtsp", "camera", 7},
      {"rtsp://camera/x?t=10:20", "rtsp", "camera", 7},
      {"Kelto://host:/p", "Kelto", "host", 0},
      {"Kelto://host:abc", "Kelto", "host", 0},
      {"Kelto://", "Kelto", "", 7},
      {"", "(unchanged)", "", 7},
      {"://host:9", "", "host", 9},
      {"Hestra://[::1]:5800/MsgPort=5801", "Hestra", "::1", 5800},
      {"Hestra://[fe80::1%eth0]/x", "Hestra", "fe80::1%eth0", 7},
      {"[2001:db8::5]", "(unchanged)", "2001:db8::5", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // The preset tells an address without a scheme, which leaves the string alone, from
    // "://host:9", which sets it to empty.
    std::string scheme = "(unchanged)";
    GetUrlScheme(c.address, scheme);
    EXPECT_EQ(scheme, c.scheme);
    std::string host = "(preset)";
    GetUrlHost(c.address, host);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(GetUrlPort(c.address, 7), c.port);
  }
}

// Brackets follow the new host, not the old one: they go when IPv4 replaces [::1], are added
// around a bare ::1, and are not doubled around [::2].
TEST(UrlUtils, ReplacesOnlyTheHost) {
  struct Case {
    const char* address;
    const char* newHost;
    const char* expected;
  } const cases[] = {
      {"Kelto://127.0.0.1:5962", "10.0.0.2", "Kelto://10.0.0.2:5962"},
      {"Hestra://127.0.0.1:5800/MsgPort=5801", "h", "Hestra://h:5800/MsgPort=5801"},
      {"Kelto://127.0.0.1", "10.0.0.2", "Kelto://10.0.0.2"},
      {"COM3", "COM4", "COM4"},
      {"rtsp://cam/a:b", "other", "rtsp://other/a:b"},
      {"Hestra://[::1]:5800", "10.0.0.2", "Hestra://10.0.0.2:5800"},
      {"Hestra://127.0.0.1:5800", "::1", "Hestra://[::1]:5800"},
      {"Hestra://127.0.0.1:5800", "[::2]", "Hestra://[::2]:5800"},
  };
  for (const auto& c : cases) {
    std::string address = c.address;
    ReplaceUrlHost(address, c.newHost);
    EXPECT_EQ(address, c.expected) << c.address;
  }
}

// In "&l=5&t=6" the value of l starts at 3, just after "=", and ends before the "&" at 4. An end
// of -1 means the value runs to the end of the text.
TEST(UrlUtils, FindsQueryValuesOnlyForWholeKeys) {
  struct Case {
    const char* key;
    const char* text;
    std::ptrdiff_t start, end;
  } const cases[] = {
      {"l", "&l=5&t=6", 3, 4},
      {"t", "&l=5&t=6", 7, -1},
      {"L", "&l=5&t=6", 3, 4},                 // key without regard to case
      {"l", "l=5", 2, -1},                     // at the start
      {"channel", "CollectChannel=3&channel=4", 25, -1},  // not inside a longer key
      {"channel", "name=channel=9&channel=2", 23, -1},    // not inside a value
      {"MsgPort", "Hestra://127.0.0.1:5800/MsgPort=5801", 32, -1},
      {"a", "?a=1", 3, -1},
      {"l", "&l", -1, -1},                     // no "=" after the key
      {"l", "&l 5", -1, -1},
      {"x", "&l=5", -1, -1},
      {"", "&l=5", -1, -1},
      {"l", "", -1, -1},
      {"l", "&l=", 3, -1},                     // an empty value at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " in " + c.text);
    // The 99s show that both offsets are written even when the key is not found.
    std::ptrdiff_t start = 99, end = 99;
    FindQueryValue(c.key, c.text, start, end);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST(UrlUtils, ReadsSpans) {
  const std::string text = "&l=5&t=-16x";
  std::string out = "keep";
  // A start of -1 keeps the caller's value, so a default set beforehand survives a missing key.
  SubstrSpan(text, -1, 4, out);
  EXPECT_EQ(out, "keep");
  SubstrSpan(text, 3, 4, out);
  EXPECT_EQ(out, "5");
  SubstrSpan(text, 7, -1, out);
  EXPECT_EQ(out, "-16x");
  SubstrSpan(text, 50, -1, out);  // beyond the text
  EXPECT_EQ(out, "");
  SubstrSpan(text, 4, 2, out);  // end before start
  EXPECT_EQ(out, "");

  int number = 42;
  ParseIntSpan(text, -1, -1, number);
  EXPECT_EQ(number, 42);
  // Parsing stops at the first character that is not part of the number, so "-16x" gives -16.
  ParseIntSpan(text, 7, -1, number);
  EXPECT_EQ(number, -16);
  ParseIntSpan(text, 3, 4, number);
  EXPECT_EQ(number, 5);
  ParseIntSpan(text, 4, 5, number);  // no digits
  EXPECT_EQ(number, 0);
}

}  // namespace
