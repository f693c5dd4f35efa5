#pragma once
// The default controller's local serial port ("Kelto://0.0.0.0/COM=3&setting=9600"), on the process-wide
// open-port table that the display-unit library shares.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "devctrl/comm_base.h"

namespace platform {
class SerialPort;
}

// The open port of the number with one user more, configured with the mode string (an empty one leaves
// the line as it is; one that does not parse is reported and leaves it too). Null when the device cannot
// be opened (*error is then its errno): nothing is recorded, so the next open tries again.
std::shared_ptr<platform::SerialPort> OpenRawSerialPort(int comNumber, std::string_view setting, int* error = nullptr);
// Discards pending input, then writes every byte within 3 seconds plus the line's transmit time. The count
// written; a port whose write fails is closed and leaves the open-port table.
std::size_t WriteRawSerialPort(const std::shared_ptr<platform::SerialPort>& port, std::span<const std::uint8_t> bytes);
// One user less; the port closes with its last user.
void ReleaseRawSerialPort(std::shared_ptr<platform::SerialPort>& port);

class CKelto : public CCommBase {
 public:
  CKelto() = default;
  ~CKelto() override;
  // Reads "COM" and "SETTING" from the control string, lets a held port go and opens the new one. True.
  bool Open(const std::string& controlString) override;
  // Opens the port again first when it could not be opened before or failed since.
  bool Send(std::span<const std::uint8_t> bytes) override;
  const std::string& GetAddress() const override { return address_; }

  int ComNumber() const { return comNumber_; }
  const std::string& Setting() const { return setting_; }

 private:
  // Opens the port of the number; a failure is told to the operator.
  void OpenPort();

  int comNumber_ = 0;
  std::string setting_;
  std::string address_;  // always empty
  std::shared_ptr<platform::SerialPort> port_;
};
