#pragma once
// The control string through which the device controller reaches a matrix, as the device dialog shows and
// builds it: serial "Kelto://127.0.0.1/COM=<n>&SETTING=<settings>" or network "<TCP|UDP>://<ip>:<port>";
// and the serial choices of the device and wall dialogs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui_text.h"

class ISerialPortNames;

// What the device and wall dialogs say of a serial port or settings text that does not read.
inline constexpr UI_TEXT_PAIR kComPortWrong{"无法识别串口，格式：COM[n]，如：\"COM1\"",
                                            "Can't recognize serial port，Format：COM[n],such as \"COM1\""};
inline constexpr UI_TEXT_PAIR kSettingWrong{"无法识别串口设置，格式如：9600,N,8,1",
                                            "Can't recognize comm.setting，format such as：9600,N,8,1"};

inline constexpr std::string_view kSerialScheme = "Kelto://";

// The dialog's fields of a control string.
struct CONNECTION_FIELDS {
  bool network = false;
  std::string protocol;  // the scheme as written; empty when the text has none
  std::string ip;
  std::string port;      // "%d" of the port number (0 when missing)
  std::string comPort;   // "COM" + the value of "COM"
  std::string setting;   // the value of "SETTING"

  friend bool operator==(const CONNECTION_FIELDS&, const CONNECTION_FIELDS&) = default;
};

enum class CONNECTION_ERROR { kNone, kIpAddress, kNetPort, kSerialPort, kSerialSetting };

// Serial when the text begins with "Kelto://" (any case), network otherwise.
CONNECTION_FIELDS ParseConnectionString(std::string_view text);
// The control string of the fields, or the first field that is wrong: an IP address that is empty,
// "0.0.0.0" or not a dotted IPv4 address; a network port that is empty, 0 or above 65535; a serial port
// that is not "COM<n>"; serial settings that do not parse.
CONNECTION_ERROR BuildConnectionString(const CONNECTION_FIELDS& fields, std::string& out);

// The number of a port text "COM<n>" (upper-case "COM", decimal digits; text after the number is
// ignored), when it names a port (1 to 255).
std::optional<int> ParseComPortName(std::string_view text);
// Non-empty serial settings such as "9600,N,8,1" that a line can take.
bool IsSerialSettingText(std::string_view text);
// "Kelto://127.0.0.1/COM=<n>&SETTING=<setting>".
std::string SerialLinkAddress(int comNumber, std::string_view setting);

// The ports the machine has, or COM1 to COM16 when it has none.
std::vector<std::string> SerialPortChoices(ISerialPortNames* ports);
// "9600,N,8,1", "115200,N,8,1", "57600,N,8,1", "19200,N,8,1".
const std::vector<std::string>& SerialSettingChoices();
// "TCP", "UDP".
const std::vector<std::string>& NetworkProtocolChoices();
