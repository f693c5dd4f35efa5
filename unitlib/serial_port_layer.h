#pragma once
// The library's local COM ports: one port record per COM number (never deleted), each holding its share of
// the process-wide open port (COpenPortTable), the count of the walls that use it and the time-outs of its
// next operations; and the by-number entries that the serial transport and the wall table call.
// Each record has its own lock: the by-number entries hold it for their whole open-configure-write (or
// read) sequence, so commands of two threads on one port never interleave.
// A port whose line fails (a write, a read, discarding input or setting the line fails; a hung-up line
// fails them all) is closed for every user at once, and the next operation on the number opens the device
// again: a line that drops out and comes back is used again without the walls on it being touched. Each
// episode is logged once: ReportSerialPortFault when it starts, ReportSerialPortWorks when bytes pass on the
// line again (a port that opens says nothing of the line: a unit that takes no byte is reopened at every use).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/singleton.h"
#include "platform/serial_port.h"

namespace zuk2 {

// Time-outs in milliseconds, as the Windows port time-outs name them. Reads wait at most the read total
// constant; a write may take the write total constant plus the time the line needs for its bytes.
struct SERIAL_TIMEOUTS {
  std::uint32_t readInterval = 0;
  std::uint32_t readTotalMultiplier = 0;
  std::uint32_t readTotalConstant = 0;
  std::uint32_t writeTotalMultiplier = 0;
  std::uint32_t writeTotalConstant = 3000;

  friend bool operator==(const SERIAL_TIMEOUTS&, const SERIAL_TIMEOUTS&) = default;
};

struct PORT_RECORD {
  explicit PORT_RECORD(std::uint16_t number) : comNumber(number) {}
  const std::uint16_t comNumber;
  SERIAL_TIMEOUTS timeouts;
  std::shared_ptr<platform::SerialPort> port;  // null while closed
  unsigned users = 0;                          // walls that opened the number and have not closed it
  bool faulted = false;                        // a fault was reported and no byte has passed since
  std::recursive_mutex lock;
};

class CPortMap : public CSingleton<CPortMap> {
 public:
  // The record of the number, created (closed) on first use.
  std::shared_ptr<PORT_RECORD> GetPort(std::uint16_t comNumber);

 private:
  friend class CSingleton<CPortMap>;
  CPortMap() = default;
  std::mutex mutex_;
  std::map<std::uint16_t, std::shared_ptr<PORT_RECORD>> ports_;
};

// Result codes of the write entries.
inline constexpr int kSerialWriteOk = 0;
inline constexpr int kSerialWriteFailed = 1;  // the port is closed now; the next use opens it again
inline constexpr int kSerialNotOpen = 2;      // no open port (opening or configuring failed)
// Result codes of the read entries.
inline constexpr int kSerialReadOk = 0;
inline constexpr int kSerialReadFailed = 1;
inline constexpr int kSerialReadNothing = 3;  // the time-out passed before the bytes came

// Why a COM port is not usable: it cannot be opened, or its line failed while open.
struct SERIAL_PORT_FAULT {
  platform::SERIAL_OPEN_ERROR openError;  // why the open failed
  std::string lineFailure;  // what failed on the open line ("writing: the line hung up"); empty for an open
};
// The one place where a fault of a COM port is told, on every failure: the walls on the line get their device
// notice (serial_line_notice.h, which passes on changes only), and the log gets one line naming the port and
// the reason when the fault is new (bytes passed since the last one, or the port was never tried).
void ReportSerialPortFault(PORT_RECORD& record, const SERIAL_PORT_FAULT& fault);
// The one place where its recovery is told, each time bytes pass (written in full, or read): the notices,
// and one log line when a fault had been told.
void ReportSerialPortWorks(PORT_RECORD& record);

// Opens the record's port when it is closed (the time-outs are reset: no read wait, 3000 ms per write).
// False when the device cannot be opened; nothing stays recorded, so the next call tries again.
bool OpenSerialPort(PORT_RECORD& record);
// Applies a mode string ("115200,N,8,1") over the line's settings as last read or set; the line is
// written only when they change, so an unchanged setting makes no call to the port. Empty text: true. False
// when closed, for a text that does not parse or a setting the line refuses (settings unchanged), and when
// the line has failed (the port is then closed as after a failed write).
bool ConfigureSerialPort(PORT_RECORD& record, std::string_view setting);
// Read interval, read total constant and write total constant all become t (milliseconds). False when closed.
bool SetSerialTimeouts(PORT_RECORD& record, std::uint32_t t);
// One user of the number less (call it once for each OpenSerialPortByNumber, whether or not the port is
// open now). While users remain: false, the port stays. At the last: the record lets its port go (closed
// when no matrix shares it) and true.
bool CloseSerialPort(PORT_RECORD& record);
// Discards pending input (never output still queued), then writes every byte: kSerialWriteOk. The write is a
// wait of the operator action under way, and a failed one is judged as on every link
// (platform::JudgeFailedWait): one that fails or stalls past the write time-out closes the port for everyone
// and takes it out of the open-port table, and is told; one that the action's end cut short closes it too, and
// tells nothing: kSerialWriteFailed. No open port: kSerialNotOpen. Empty data: kSerialWriteOk after the discard.
int WriteSerialPort(PORT_RECORD& record, std::span<const std::uint8_t> bytes);
// Sets the time-outs to t, then: a buffer of n > 0 bytes is filled (kSerialReadOk) unless the time-out
// passes first (kSerialReadNothing); an empty buffer gets what arrives within the time-out, at most 1024
// bytes (kSerialReadOk; kSerialReadNothing when nothing came). kSerialReadFailed when closed or on a
// failure of the line (the buffer is then emptied when it was passed empty).
int ReadSerialPort(PORT_RECORD& record, std::uint32_t t, std::vector<std::uint8_t>& buffer);

// The by-number entries: each takes the record, opens it when closed and configures it with the setting.
// OpenSerialPortByNumber also counts one user of the number (see CloseSerialPort): 0, or 1 when opening or
// configuring failed.
int OpenSerialPortByNumber(std::uint16_t comNumber, std::string_view setting);
// WriteSerialPort's code, or kSerialNotOpen when opening or configuring failed.
int SendSerialPortByNumber(std::uint16_t comNumber, std::span<const std::uint8_t> bytes, std::string_view setting);
// ReadSerialPort's code, or kSerialReadFailed when opening or configuring failed.
int ReceiveSerialPortByNumber(std::uint16_t comNumber, std::vector<std::uint8_t>& buffer, std::string_view setting,
                              std::uint32_t t);

}  // namespace zuk2
