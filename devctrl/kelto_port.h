#pragma once
// The default controller's local serial port ("Kelto://0.0.0.0/COM=3&setting=9600"), on the process-wide
// open-port table that the display-unit library shares. A write is bounded by its own allowance and by the
// operator action it serves, and a failed one is judged as on every link (platform::JudgeFailedWait): one that
// times out fails the rest of that action's sends to the line at once.
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "devctrl/comm_base.h"
#include "platform/byte_link.h"

namespace platform {
class SerialPort;
struct SERIAL_OPEN_ERROR;
}

// The open port of the number with one user more, configured with the mode string (an empty one leaves
// the line as it is; one that does not parse is reported and leaves it too). Null when the device cannot
// be opened (*error is then its errno): nothing is recorded, so the next open tries again.
std::shared_ptr<platform::SerialPort> OpenRawSerialPort(int comNumber, std::string_view setting,
                                                        platform::SERIAL_OPEN_ERROR* error = nullptr);
// Writing a command may take this long beyond the line's transmit time.
inline constexpr std::chrono::milliseconds kSerialWriteAllowance{3000};
// Discards pending input, then writes every byte by the deadline. A port whose input cannot be discarded is
// closed and leaves the open-port table (kClosed); what a failed write makes of the port is the caller's.
platform::LINK_RESULT WriteRawSerialPort(const std::shared_ptr<platform::SerialPort>& port,
                                         std::span<const std::uint8_t> bytes,
                                         std::chrono::steady_clock::time_point deadline);
// One user less; the port closes with its last user.
void ReleaseRawSerialPort(std::shared_ptr<platform::SerialPort>& port);

class CKelto : public CCommBase {
 public:
  CKelto() = default;
  ~CKelto() override;
  // Reads "COM" and "SETTING" from the control string, lets a held port go and opens the new one. True.
  bool Open(const std::string& controlString) override;
  // Opens the port again first when it could not be opened before or failed since. False at once when the
  // line failed before in the same operator action, or the action's time is used up or the stop asked for.
  using CCommBase::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override;
  const std::string& GetAddress() const override { return address_; }
  std::string LinkName() const override;

  int ComNumber() const { return comNumber_; }
  const std::string& Setting() const { return setting_; }

 private:
  // Opens the port of the number; a failure is told to the operator.
  void OpenPort();
  bool Write(std::span<const std::uint8_t> bytes);

  int comNumber_ = 0;
  std::string setting_;
  std::string address_;  // always empty
  std::shared_ptr<platform::SerialPort> port_;
};
