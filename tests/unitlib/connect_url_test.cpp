/*
 * Checks ParseConnectUrl() field by field against a table of address texts, with parts left out in
 * some so that the defaults show too.
 */
#include <gtest/gtest.h>

#include "unitlib/connect_url.h"

namespace {

TEST(ConnectUrl, ParsesServiceAndUnitAddresses) {
  struct Case {
    const char* text;
    std::int32_t kind;
    // One bit per part the text gave: 0x01 kind, 0x02 host, 0x04 port, 0x20 COM, 0x40 setting. The
    // second row has no port, so it expects 0x01 + 0x02 + 0x20 + 0x40 = 0x63.
    std::uint8_t found;
    const char* host;
    std::uint16_t port;
    std::int32_t systemId;
    std::uint16_t messagePort;
    std::uint8_t serialPort;
    const char* setting;
  };
  // Hosts come back in upper case, and COM=260 keeps its low byte, 260 - 256 = 4. An unknown kind
  // finds nothing, so even its host stays at the default.
  const Case cases[] = {
      {"Hestra://10.0.0.5:6000/SYSID=3&MsgPort=6001", 0, 0x1F, "10.0.0.5", 6000, 3, 6001, 1, "115200,N,8,1"},
      {"kelto://192.168.1.2/com=4&setting=9600,n,8,1", 1, 0x63, "192.168.1.2", 5800, -1, 5801, 4, "9600,N,8,1"},
      {"Hestra:127.0.0.1", 0, 0x01, "127.0.0.1", 5800, -1, 5801, 1, "115200,N,8,1"},
      {"Kelto:anything", 1, 0x01, "127.0.0.1", 5962, -1, 5801, 1, "115200,N,8,1"},
      {"Hestra://127.0.0.1:5800", 0, 0x07, "127.0.0.1", 5800, -1, 5801, 1, "115200,N,8,1"},
      {"Kelto://Hestra/x", 0, 0x03, "HESTRA", 5800, -1, 5801, 1, "115200,N,8,1"},
      {"Kelto://127.0.0.1:5962", 1, 0x07, "127.0.0.1", 5962, -1, 5801, 1, "115200,N,8,1"},
      {"Kelto://h/COM=260", 1, 0x23, "H", 5800, -1, 5801, 4, "115200,N,8,1"},
      {"Quelt://10.0.0.1", 255, 0x00, "127.0.0.1", 5800, -1, 5801, 1, "115200,N,8,1"},
  };
  for (const Case& c : cases) {
    const CONNECT_URL url = ParseConnectUrl(c.text);
    EXPECT_EQ(url.kind, c.kind) << c.text;
    EXPECT_EQ(url.found, c.found) << c.text;
    EXPECT_EQ(url.host, c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
    EXPECT_EQ(url.systemId, c.systemId) << c.text;
    EXPECT_EQ(url.messagePort, c.messagePort) << c.text;
    EXPECT_EQ(url.serialPort, c.serialPort) << c.text;
    EXPECT_EQ(url.serialSetting, c.setting) << c.text;
  }
}

}  // namespace
