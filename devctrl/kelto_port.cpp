#include "devctrl/kelto_port.h"

#include <cerrno>
#include <chrono>

#include "core/code_page.h"
#include "devctrl/control_string.h"
#include "platform/debug_output.h"
#include "platform/serial_port.h"
#include "unitlib/open_port_table.h"

namespace {
constexpr std::chrono::milliseconds kWriteAllowance{3000};
}

std::shared_ptr<platform::SerialPort> OpenRawSerialPort(int comNumber, std::string_view setting, int* error) {
  if (comNumber <= 0) {
    if (error) *error = ENODEV;
    return nullptr;
  }
  auto port = COpenPortTable::Instance().Acquire(static_cast<unsigned>(comNumber), error);
  if (port && !port->ApplyMode(setting)) {
    platform::DebugOutput("COM" + std::to_string(comNumber) + ": the setting \"" + std::string(setting) +
                          "\" cannot be applied; the line keeps its settings");
  }
  return port;
}

std::size_t WriteRawSerialPort(const std::shared_ptr<platform::SerialPort>& port, std::span<const std::uint8_t> bytes) {
  if (!port || !port->DiscardInput()) {
    COpenPortTable::Instance().Discard(port);
    return 0;
  }
  const auto line = port->GetLine().value_or(platform::SERIAL_LINE{});
  const auto timeout = kWriteAllowance + std::chrono::milliseconds(platform::TransmitMs(line, bytes.size()));
  const auto result = port->Write(bytes, timeout);
  if (!result.Ok()) COpenPortTable::Instance().Discard(port);
  return result.count;
}

void ReleaseRawSerialPort(std::shared_ptr<platform::SerialPort>& port) {
  if (port) COpenPortTable::Instance().Release(port);
  port.reset();
}

CKelto::~CKelto() { ReleaseRawSerialPort(port_); }

bool CKelto::Open(const std::string& controlString) {
  comNumber_ = ControlStringComNumber(controlString);
  // Mode strings are ASCII; a text the legacy code page cannot hold would not parse either way.
  if (!WideToOem(setting_, ControlStringValue(controlString, "SETTING"))) setting_.clear();
  ReleaseRawSerialPort(port_);
  OpenPort();
  return true;
}

void CKelto::OpenPort() {
  int error = 0;
  port_ = OpenRawSerialPort(comNumber_, setting_, &error);
  if (port_) return;
  TellDevice("COM" + std::to_string(comNumber_), platform::SerialOpenFault(error),
             error != 0 ? platform::ErrorText(error) : std::string());
}

bool CKelto::Send(std::span<const std::uint8_t> bytes) {
  if (!port_ || !port_->IsOpen()) {
    ReleaseRawSerialPort(port_);
    OpenPort();
    if (!port_) return false;
  }
  if (WriteRawSerialPort(port_, bytes) != bytes.size()) {
    TellDevice("COM" + std::to_string(comNumber_), platform::DeviceFault::kHungUp);
    return false;
  }
  TellDevice("COM" + std::to_string(comNumber_), platform::DeviceFault::kNone);
  return true;
}
