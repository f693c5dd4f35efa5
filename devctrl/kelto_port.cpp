/*
 * Writes bytes to a serial line whose open port is shared through COpenPortTable. The free
 * functions acquire, write and release a port; CKelto adds the operator action's limits and tells
 * the operator how the line fares. Send goes through Write, which opens the port again if needed,
 * writes within a bounded wait and, on failure, decides from the judged result whether to drop the
 * port and whom to tell.
 */
#include "devctrl/kelto_port.h"

#include <cerrno>
#include <chrono>

#include "core/code_page.h"
#include "devctrl/control_string.h"
#include "devctrl/devctrl_host.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "platform/ready_wait.h"
#include "platform/serial_device_path.h"
#include "platform/serial_port.h"
#include "unitlib/open_port_table.h"
#include "unitlib/serial_line_notice.h"

std::shared_ptr<platform::SerialPort> OpenRawSerialPort(int comNumber, std::string_view setting,
                                                        platform::SERIAL_OPEN_ERROR* error) {
  if (comNumber <= 0) {
    if (error) *error = {ENODEV};
    return nullptr;
  }
  auto port = COpenPortTable::Instance().Acquire(static_cast<unsigned>(comNumber), error);
  // A setting that cannot be applied is only logged, and the caller still gets the open port.
  if (port && !port->ApplyMode(setting)) {
    platform::DebugOutput(platform::ComPortName(static_cast<unsigned>(comNumber)) + ": the setting \"" + std::string(setting) +
                          "\" cannot be applied; the line keeps its settings");
  }
  return port;
}

platform::LINK_RESULT WriteRawSerialPort(const std::shared_ptr<platform::SerialPort>& port,
                                         std::span<const std::uint8_t> bytes,
                                         std::chrono::steady_clock::time_point deadline) {
  if (!port || !port->DiscardInput()) {
    COpenPortTable::Instance().Discard(port);
    return {platform::LINK_STATUS::kClosed, 0, 0};
  }
  // The time left is taken after the input is discarded, so that step uses up part of the same
  // deadline.
  return port->Write(bytes, platform::LeftUntil(deadline));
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
  // The old port goes before the new one is acquired. A failed open still returns true, since
  // Write tries again at the next send.
  ReleaseRawSerialPort(port_);
  OpenPort();
  return true;
}

void CKelto::OpenPort() {
  platform::SERIAL_OPEN_ERROR error;
  port_ = OpenRawSerialPort(comNumber_, setting_, &error);
  if (port_) return;
  TellDevice(LinkName(), platform::SerialOpenFault(error.error), SerialOpenDetail(comNumber_, error));
}

std::string CKelto::LinkName() const { return platform::ComPortName(static_cast<unsigned>(comNumber_)); }

bool CKelto::Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) {
  const bool sent = Write(bytes);
  if (told) told(sent);
  return sent;
}

bool CKelto::Write(std::span<const std::uint8_t> bytes) {
  auto action = DevCtrlAction();
  const std::string link = LinkName();
  // Checked before the port is touched, so a line already down in this action costs neither
  // another open nor another wait.
  if (action.Over() || action.IsLinkDown(link)) return false;
  // After a discard port_ still holds the closed port, so it is released before a new one is
  // acquired.
  if (!port_ || !port_->IsOpen()) {
    ReleaseRawSerialPort(port_);
    OpenPort();
    if (!port_) return false;
  }
  const auto line = port_->GetLine().value_or(platform::SERIAL_LINE{});
  platform::LINK_RESULT result;
  platform::FAILED_WAIT failure;
  {
    // A command that needs 500 ms on the line gets 3000 + 500 = 3500 ms, unless the action ends
    // sooner.
    const platform::DeviceWait wait(kSerialWriteAllowance +
                                    std::chrono::milliseconds(platform::TransmitMs(line, bytes.size())));
    result = WriteRawSerialPort(port_, bytes, wait.End());
    // Judged inside the block because the judgement needs the wait, which ends with it.
    if (!result.Ok()) failure = platform::JudgeFailedWait(result, wait, link);
  }
  if (result.Ok()) {
    TellDevice(link, platform::DeviceFault::kNone);
    return true;
  }
  // Closing and blaming are separate: a port may be dropped without the operator being told.
  if (failure.closePort) COpenPortTable::Instance().Discard(port_);
  if (failure.blame) {
    TellDevice(link, platform::DeviceFault::kHungUp,
               result.status == platform::LINK_STATUS::kTimeout
                   ? platform::WORDS{"the line takes no more bytes", "线路不再接收数据"}
                   : platform::WORDS{});
  }
  return false;
}
