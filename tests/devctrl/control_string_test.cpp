/*
 * Checks how a control string is taken apart into port kind, serial values or network peer, and
 * how one is built from a record's extra settings. The cases are plain calls with no shared state.
 */
#include <gtest/gtest.h>

#include "devctrl/control_string.h"

namespace {

TEST(ControlString, ThePrefixNamesThePortKindInAnyCase) {
  const std::pair<const char*, COMM_PORT_KIND> cases[] = {
      {"Kelto://0.0.0.0/COM=3&setting=9600", COMM_PORT_KIND::kSerial},
      {"KELTO://0.0.0.0/COM=3", COMM_PORT_KIND::kSerial},
      {"tcp://192.168.1.2:4001", COMM_PORT_KIND::kTcp},
      {"TCP://192.168.1.2:4001", COMM_PORT_KIND::kTcp},
      {"Udp://192.168.1.2:4001", COMM_PORT_KIND::kUdp},
      {"TCP:/192.168.1.2:4001", COMM_PORT_KIND::kNone},  // one slash only
      {"COM3", COMM_PORT_KIND::kNone},
      {"", COMM_PORT_KIND::kNone},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(CommPortKindOf(text), kind) << text;
}

// Keys match in any case, and a value runs to the next & or the end, so the commas in "9600,N,8,1"
// belong to it. A missing key gives an empty value, or 0 as the COM number.
TEST(ControlString, SerialValuesAreFoundByKeyNeverInsideAnotherWord) {
  const std::string text = "Kelto://0.0.0.0/COM=3&setting=9600,N,8,1";
  EXPECT_EQ(ControlStringValue(text, "COM"), "3");
  EXPECT_EQ(ControlStringValue(text, "SETTING"), "9600,N,8,1");
  EXPECT_EQ(ControlStringComNumber(text), 3);
  EXPECT_EQ(ControlStringComNumber("kelto://0.0.0.0/setting=9600&com=12"), 12);
  EXPECT_EQ(ControlStringComNumber("Kelto://0.0.0.0/XCOM=5&COM=6"), 6);
  EXPECT_EQ(ControlStringComNumber("Kelto://0.0.0.0/setting=9600"), 0);
  EXPECT_EQ(ControlStringValue("Kelto://0.0.0.0/COM=3", "SETTING"), "");
}

TEST(ControlString, NetworkPeersAreDottedAddressesAndPorts) {
  auto peer = ParseNetPeer("TCP://192.168.1.2:4001");
  EXPECT_EQ(peer.host, "192.168.1.2");
  EXPECT_EQ(peer.address, 0xC0A80102u);
  EXPECT_EQ(peer.port, 4001);
  peer = ParseNetPeer("UDP://10.0.0.1:5000/x");
  EXPECT_EQ(peer.address, 0x0A000001u);
  EXPECT_EQ(peer.port, 5000);
  peer = ParseNetPeer("TCP://matrix.local:4001");
  // A host name is kept as text, and its address stays 0 because it is not dotted numbers.
  EXPECT_EQ(peer.host, "matrix.local");
  EXPECT_EQ(peer.address, 0u);
  EXPECT_EQ(ParseNetPeer("TCP://10.0.0.1").port, 0);
  // 70000 does not fit in 16 bits and gives 0, the same as a missing port, rather than a wrapped
  // number.
  EXPECT_EQ(ParseNetPeer("TCP://10.0.0.1:70000").port, 0);
}

TEST(ControlString, TheExtraPortComesFromTheFirstRuleThatApplies) {
  const std::pair<TEXT_MAP, std::optional<std::string>> cases[] = {
      {{{"S.IPAddr", "0.0.0.0"}, {"S.NetPort", "4001"}, {"S.SerialPort", "COM2"}, {"S.BauRate", "9600"}},
       "Kelto://0.0.0.0/COM=2&setting=9600"},
      {{{"S.IPAddr", "10.0.0.5"}, {"S.NetPort", "4001"}, {"S.UIPAddr", "10.0.0.6"}, {"S.UNetPort", "5000"}},
       "TCP://10.0.0.5:4001"},
      {{{"S.UIPAddr", "10.0.0.6"}, {"S.UNetPort", "5000"}}, "UDP://10.0.0.6:5000"},
      {{{"S.SerialPort", "7"}, {"S.BauRate", "115200,N,8,1"}}, "Kelto://0.0.0.0/COM=7&setting=115200,N,8,1"},
      {{{"S.IPAddr", "10.0.0.5"}}, std::nullopt},
      {{{"S.SerialPort", "COM2"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [extra, expected] : cases) EXPECT_EQ(BuildExtraControlString(extra), expected);
}

}  // namespace
