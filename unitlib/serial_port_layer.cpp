#include "unitlib/serial_port_layer.h"

#include <chrono>
#include <string>
#include <system_error>

#include "platform/debug_output.h"

#include "platform/serial_port.h"
#include "unitlib/open_port_table.h"
#include "unitlib/serial_line_notice.h"

namespace zuk2 {
namespace {

constexpr std::size_t kReadAnyBytes = 1024;

// The port after a failure of its line: closed for every user and out of the table.
void DropFailedPort(PORT_RECORD& record) {
  COpenPortTable::Instance().Discard(record.port);
  record.port.reset();
  ReportSerialLineHungUp(record.comNumber);
}

bool IsOpen(const PORT_RECORD& record) { return record.port && record.port->IsOpen(); }

}  // namespace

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
  int error = 0;
  record.port = COpenPortTable::Instance().Acquire(record.comNumber, &error);
  if (!record.port) {
    ReportSerialLineOpenFailure(record.comNumber, error);
    // Once until the port opens again: every use of a wall on a missing line tries it afresh.
    if (!record.openFailureReported) {
      platform::DebugOutput("display-unit library: COM" + std::to_string(record.comNumber) +
                            " cannot be opened: " +
                            std::error_code(error, std::generic_category()).message() + "\n");
      record.openFailureReported = true;
    }
    return false;
  }
  record.openFailureReported = false;
  ReportSerialLineWorks(record.comNumber);
  record.timeouts = SERIAL_TIMEOUTS{};
  return true;
}

bool ConfigureSerialPort(PORT_RECORD& record, std::string_view setting) {
  std::lock_guard lock(record.lock);
  return IsOpen(record) && record.port->ApplyMode(setting);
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
  if (!IsOpen(record)) return kSerialNotOpen;
  if (!record.port->DiscardInput()) {
    DropFailedPort(record);
    return kSerialWriteFailed;
  }
  if (bytes.empty()) return kSerialWriteOk;
  const auto line = record.port->GetLine().value_or(platform::SERIAL_LINE{});
  const auto timeout = std::chrono::milliseconds(record.timeouts.writeTotalConstant +
                                                 record.timeouts.writeTotalMultiplier * bytes.size() +
                                                 platform::TransmitMs(line, bytes.size()));
  if (record.port->Write(bytes, timeout).Ok()) return kSerialWriteOk;
  DropFailedPort(record);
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
  if (result.status == LINK_STATUS::kOk || result.status == LINK_STATUS::kTimeout) {
    if (takeAny) {
      buffer.resize(result.count);
      return result.count > 0 ? kSerialReadOk : kSerialReadNothing;
    }
    return result.status == LINK_STATUS::kOk ? kSerialReadOk : kSerialReadNothing;
  }
  if (takeAny) buffer.clear();
  DropFailedPort(record);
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
