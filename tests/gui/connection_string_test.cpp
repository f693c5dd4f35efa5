// Control strings of matrices: what the device dialog reads from them and builds back.
#include <gtest/gtest.h>

#include "gui/dialogs/connection_string.h"
#include "channel_fixtures.h"

namespace gui_test {
namespace {

// Parsing refuses nothing here. "garbage" comes out as a network address with port "0", and a
// wrong setting such as "fast" is kept as read. Judging the fields is left to the build step,
// which returns the error.
TEST(ConnectionStringTest, ParseAndBuildRoundTrip) {
  struct CASE {
    const char* stored;
    // In order: network flag, protocol, address, network port, serial port name, serial setting. A
    // serial link leaves the three network texts empty, and a network link leaves the two serial
    // ones empty. A missing network port reads as "0", a missing COM number as a bare "COM".
    CONNECTION_FIELDS fields;
    const char* rebuilt;  // nullptr: refused
    CONNECTION_ERROR error;
  } cases[] = {
      {"Kelto://127.0.0.1/COM=12&SETTING=38400,N,8,1", {false, "", "", "", "COM12", "38400,N,8,1"},
       "Kelto://127.0.0.1/COM=12&SETTING=38400,N,8,1", CONNECTION_ERROR::kNone},
      {"kelto://127.0.0.1/setting=9600,N,8,1&com=3", {false, "", "", "", "COM3", "9600,N,8,1"},
       "Kelto://127.0.0.1/COM=3&SETTING=9600,N,8,1", CONNECTION_ERROR::kNone},
      // Read as stored, but no line runs at 15200: the operator has to choose a rate that exists.
      {"Kelto://127.0.0.1/COM=2&SETTING=15200,N,8,1", {false, "", "", "", "COM2", "15200,N,8,1"}, nullptr,
       CONNECTION_ERROR::kSerialSetting},
      {"TCP://192.168.0.20:4001", {true, "TCP", "192.168.0.20", "4001", "", ""}, "TCP://192.168.0.20:4001",
       CONNECTION_ERROR::kNone},
      {"UDP://10.1.1.5:5000", {true, "UDP", "10.1.1.5", "5000", "", ""}, "UDP://10.1.1.5:5000",
       CONNECTION_ERROR::kNone},
      {"udp://10.1.1.5:5000", {true, "udp", "10.1.1.5", "5000", "", ""}, "udp://10.1.1.5:5000",
       CONNECTION_ERROR::kNone},
      {"Kelto://127.0.0.1/", {false, "", "", "", "COM", ""}, nullptr, CONNECTION_ERROR::kSerialPort},
      {"Kelto://127.0.0.1/COM=0&SETTING=9600", {false, "", "", "", "COM0", "9600"}, nullptr,
       CONNECTION_ERROR::kSerialPort},
      {"Kelto://127.0.0.1/COM=4", {false, "", "", "", "COM4", ""}, nullptr, CONNECTION_ERROR::kSerialSetting},
      {"Kelto://127.0.0.1/COM=4&SETTING=fast", {false, "", "", "", "COM4", "fast"}, nullptr,
       CONNECTION_ERROR::kSerialSetting},
      {"TCP://", {true, "TCP", "", "0", "", ""}, nullptr, CONNECTION_ERROR::kIpAddress},
      {"TCP://0.0.0.0:80", {true, "TCP", "0.0.0.0", "80", "", ""}, nullptr, CONNECTION_ERROR::kIpAddress},
      {"TCP://matrix.local:80", {true, "TCP", "matrix.local", "80", "", ""}, nullptr, CONNECTION_ERROR::kIpAddress},
      {"TCP://1.2.3.256:80", {true, "TCP", "1.2.3.256", "80", "", ""}, nullptr, CONNECTION_ERROR::kIpAddress},
      {"TCP://1.2.3.4", {true, "TCP", "1.2.3.4", "0", "", ""}, nullptr, CONNECTION_ERROR::kNetPort},
      {"garbage", {true, "", "garbage", "0", "", ""}, nullptr, CONNECTION_ERROR::kIpAddress},
  };
  for (const CASE& c : cases) {
    const CONNECTION_FIELDS fields = ParseConnectionString(c.stored);
    EXPECT_EQ(fields, c.fields) << c.stored;
    // A marker value, so that a refused build can be seen to leave the output string as it was.
    std::string built = "untouched";
    EXPECT_EQ(BuildConnectionString(fields, built), c.error) << c.stored;
    EXPECT_EQ(built, c.rebuilt ? c.rebuilt : "untouched") << c.stored;
  }
}

TEST(ConnectionStringTest, PortNamesAndChoices) {
  // The prefix has to be "COM" in capitals at the very start, with a number from 1 to 255 after
  // it. Text behind the digits is ignored, so "COM3x" is still 3.
  EXPECT_EQ(ParseComPortName("COM3"), 3);
  EXPECT_EQ(ParseComPortName("COM3x"), 3);
  EXPECT_EQ(ParseComPortName("COM255"), 255);
  for (const char* refused : {"com3", "PORT3", "COM", "COM0", "COM256", "COM-1", " COM3"}) {
    EXPECT_EQ(ParseComPortName(refused), std::nullopt) << refused;
  }
  EXPECT_EQ(SerialSettingChoices(),
            (std::vector<std::string>{"9600,N,8,1", "115200,N,8,1", "57600,N,8,1", "19200,N,8,1"}));
  // The offered settings have to pass the same check as typed ones, or the dialog could offer a
  // choice it then refuses.
  for (const std::string& setting : SerialSettingChoices()) EXPECT_TRUE(IsSerialSettingText(setting)) << setting;
  EXPECT_FALSE(IsSerialSettingText(""));
  FakePorts none;
  none.ports.clear();
  // With no port reported, the list falls back to COM1 up to COM16, so there is still something to
  // choose.
  const auto fallback = SerialPortChoices(&none);
  ASSERT_EQ(fallback.size(), 16u);
  EXPECT_EQ(fallback.front(), "COM1");
  EXPECT_EQ(fallback.back(), "COM16");
  FakePorts some;
  // Reported ports are passed on unchanged and in their own order.
  EXPECT_EQ(SerialPortChoices(&some), some.ports);
}

}  // namespace
}  // namespace gui_test
