#include "unitlib/serial_port_layer.h"

#include <chrono>
#include <string>
#include <system_error>

#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "platform/ready_wait.h"
#include "platform/serial_device_path.h"
#include "platform/serial_port.h"
#include "unitlib/open_port_table.h"
#include "unitlib/serial_line_notice.h"

namespace zuk2 {
namespace {

constexpr std::size_t kReadAnyBytes = 1024;

std::string SystemText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string LinkFailureText(const char* step, const platform::LINK_RESULT& result) {
  if (result.status == platform::LINK_STATUS::kClosed) return std::string(step) + ": the line hung up";
  if (result.status == platform::LINK_STATUS::kTimeout) return std::string(step) + ": the line stalled";
  return std::string(step) + ": " + SystemText(result.error);
}

// Closed for every user and out of the table: the next use opens the device afresh.
void DiscardPort(PORT_RECORD& record) {
  COpenPortTable::Instance().Discard(record.port);
  record.port.reset();
}

// The port after a failure of its line.
void DropFailedPort(PORT_RECORD& record, std::string_view reason) {
  DiscardPort(record);
  ReportSerialPortFault(record, {{}, std::string(reason)});
}

bool IsOpen(const PORT_RECORD& record) { return record.port && record.port->IsOpen(); }

// The line as the operator action names it; a matrix on the same line shares the name.
std::string LinkName(const PORT_RECORD& record) { return platform::ComPortName(record.comNumber); }

// Nothing is written in an action that is over (the stop was asked for, or its waits used its time), nor to a
// line that stalled in it: its frames fail at once, and the line is not told again.
bool ActionRefusesLine(const platform::DeviceAction& action, const PORT_RECORD& record) {
  return action.Over() || action.IsLinkDown(LinkName(record));
}

}  // namespace

void ReportSerialPortFault(PORT_RECORD& record, const SERIAL_PORT_FAULT& fault) {
  if (fault.lineFailure.empty()) {
    ReportSerialLineOpenFailure(record.comNumber, fault.openError);
  } else {
    ReportSerialLineHungUp(record.comNumber);
  }
  if (record.faulted) return;
  record.faulted = true;
  const std::string reason = fault.lineFailure.empty()
                                 ? "cannot be opened: " + SystemText(fault.openError.error)
                                 : "failed (" + fault.lineFailure + "); it is opened again at its next use";
  platform::DebugOutput("display-unit library: COM" + std::to_string(record.comNumber) + " " + reason + "\n");
}

void ReportSerialPortWorks(PORT_RECORD& record) {
  ReportSerialLineWorks(record.comNumber);
  if (!record.faulted) return;
  record.faulted = false;
  platform::DebugOutput("display-unit library: COM" + std::to_string(record.comNumber) + " carries bytes again\n");
}

std::shared_ptr<PORT_RECORD> CPortMap::GetPort(std::uint16_t comNumber) {
  std::lock_guard lock(mutex_);
  auto& record = ports_[comNumber];
  if (!record) record = std::make_shared<PORT_RECORD>(comNumber);
  return record;
}

bool OpenSerialPort(PORT_RECORD& record) {
  std::lock_guard lock(record.lock);
  if (IsOpen(record)) return true;
  // A port another user found broken is closed already: let it go and open the number afresh.
  if (record.port) COpenPortTable::Instance().Release(record.port);
  platform::SERIAL_OPEN_ERROR error;
  record.port = COpenPortTable::Instance().Acquire(record.comNumber, &error);
  if (!record.port) {
    // Every use of a wall on a missing line tries it afresh.
    ReportSerialPortFault(record, {error, {}});
    return false;
  }
  record.timeouts = SERIAL_TIMEOUTS{};
  return true;
}

bool ConfigureSerialPort(PORT_RECORD& record, std::string_view setting) {
  std::lock_guard lock(record.lock);
  if (!IsOpen(record)) return false;
  if (record.port->ApplyMode(setting)) return true;
  // A setting that does not parse, or that the line refuses while it answers, leaves the port as it is.
  if (const int error = record.port->ProbeLine(); error != 0) {
    DropFailedPort(record, "setting the line: " + SystemText(error));
  }
  return false;
}

bool SetSerialTimeouts(PORT_RECORD& record, std::uint32_t t) {
  std::lock_guard lock(record.lock);
  if (!IsOpen(record)) return false;
  record.timeouts.readInterval = t;
  record.timeouts.readTotalConstant = t;
  record.timeouts.writeTotalConstant = t;
  return true;
}

bool CloseSerialPort(PORT_RECORD& record) {
  std::lock_guard lock(record.lock);
  if (record.users > 0) --record.users;
  if (record.users > 0) return false;
  if (record.port) COpenPortTable::Instance().Release(record.port);
  record.port.reset();
  return true;
}

int WriteSerialPort(PORT_RECORD& record, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(record.lock);
  // A write is a wait of the operator action under way on this thread, or of one of its own.
  platform::DeviceAction action;
  if (ActionRefusesLine(action, record)) return kSerialWriteFailed;
  if (!IsOpen(record)) return kSerialNotOpen;
  if (!record.port->DiscardInput()) {
    const int error = record.port->ProbeLine();
    DropFailedPort(record, std::string("discarding input: ") + (error != 0 ? SystemText(error) : "refused"));
    return kSerialWriteFailed;
  }
  if (bytes.empty()) return kSerialWriteOk;
  const auto line = record.port->GetLine().value_or(platform::SERIAL_LINE{});
  const auto allowance = std::chrono::milliseconds(record.timeouts.writeTotalConstant +
                                                   record.timeouts.writeTotalMultiplier * bytes.size() +
                                                   platform::TransmitMs(line, bytes.size()));
  platform::LINK_RESULT result;
  platform::FAILED_WAIT failure;
  {
    const platform::DeviceWait wait(allowance);
    result = record.port->Write(bytes, platform::LeftUntil(wait.End()));
    if (!result.Ok()) failure = platform::JudgeFailedWait(result, wait, LinkName(record));
  }
  if (result.Ok()) {
    ReportSerialPortWorks(record);
    return kSerialWriteOk;
  }
  if (failure.blame) {
    DropFailedPort(record, LinkFailureText("writing", result));
  } else if (failure.closePort) {
    // Part of a frame may be on the line, which is opened afresh at its next use; the line is not at fault.
    DiscardPort(record);
  }
  return kSerialWriteFailed;
}

int ReadSerialPort(PORT_RECORD& record, std::uint32_t t, std::vector<std::uint8_t>& buffer) {
  std::lock_guard lock(record.lock);
  const bool takeAny = buffer.empty();
  if (!SetSerialTimeouts(record, t)) {
    if (takeAny) buffer.clear();
    return kSerialReadFailed;
  }
  if (takeAny) buffer.resize(kReadAnyBytes);
  const auto result = record.port->Read(buffer, std::chrono::milliseconds(record.timeouts.readTotalConstant));
  using platform::LINK_STATUS;
  if (result.status == LINK_STATUS::kOk || result.status == LINK_STATUS::kTimeout ||
      result.status == LINK_STATUS::kStopped) {
    if (result.count > 0) ReportSerialPortWorks(record);
    if (takeAny) {
      buffer.resize(result.count);
      return result.count > 0 ? kSerialReadOk : kSerialReadNothing;
    }
    return result.status == LINK_STATUS::kOk ? kSerialReadOk : kSerialReadNothing;
  }
  if (takeAny) buffer.clear();
  DropFailedPort(record, LinkFailureText("reading", result));
  return kSerialReadFailed;
}

namespace {
// Opens (when closed) and configures the record; false when either fails.
bool PrepareRecord(PORT_RECORD& record, std::string_view setting) {
  return OpenSerialPort(record) && ConfigureSerialPort(record, setting);
}
}  // namespace

int OpenSerialPortByNumber(std::uint16_t comNumber, std::string_view setting) {
  const auto record = CPortMap::Instance().GetPort(comNumber);
  std::lock_guard lock(record->lock);
  ++record->users;
  return PrepareRecord(*record, setting) ? 0 : 1;
}

int SendSerialPortByNumber(std::uint16_t comNumber, std::span<const std::uint8_t> bytes, std::string_view setting) {
  const auto record = CPortMap::Instance().GetPort(comNumber);
  std::lock_guard lock(record->lock);
  platform::DeviceAction action;
  // A line refused in the action is not opened again for it.
  if (ActionRefusesLine(action, *record)) return kSerialWriteFailed;
  if (!PrepareRecord(*record, setting)) return kSerialNotOpen;
  return WriteSerialPort(*record, bytes);
}

int ReceiveSerialPortByNumber(std::uint16_t comNumber, std::vector<std::uint8_t>& buffer, std::string_view setting,
                              std::uint32_t t) {
  const auto record = CPortMap::Instance().GetPort(comNumber);
  std::lock_guard lock(record->lock);
  if (!PrepareRecord(*record, setting)) return kSerialReadFailed;
  return ReadSerialPort(*record, t, buffer);
}

}  // namespace zuk2
