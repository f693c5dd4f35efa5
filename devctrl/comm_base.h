#pragma once
// A comm port of the default controller: the link that carries a matrix's command bytes (local serial
// port, TCP connection or UDP datagrams), chosen by the device's control string.
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "platform/device_notice.h"

class CCommBase {
 public:
  // A fault still told for the port is withdrawn: the device is no longer driven through it.
  virtual ~CCommBase();
  // The matrix the port carries commands for: its faults are told to the operator under its OID. A port
  // of no device tells nothing. A fault told before is taken back, as the port is opened afresh.
  void SetDeviceOid(std::string oid);
  // Takes the port's settings from the whole control string and opens the link as far as its kind does.
  virtual bool Open(const std::string& controlString) = 0;
  // What became of the bytes of one send, heard once: whether they reached the device, as far as its link can
  // tell.
  using SENT_TELLER = std::function<void(bool sent)>;
  // Writes the bytes; true when every byte went.
  bool Send(std::span<const std::uint8_t> bytes) { return Send(bytes, {}); }
  // The same; told (when given) hears what became of them: at once, or, for a link that can tell only once time
  // has passed (TCP), after the pauses of the operator action that follow the write, at the latest at its end.
  virtual bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) = 0;
  // The host of a network port; empty for a serial port.
  virtual const std::string& GetAddress() const = 0;
  // The link as its faults name it ("COM3", "TCP://10.0.0.5:4001"); empty for a port of no link.
  virtual std::string LinkName() const { return {}; }
  // Tells that commands meant for the device were not sent, and why (the link itself may work): a failed
  // send until bytes pass in full again.
  void TellNotSent(const std::string& why) { TellDevice(LinkName(), platform::DeviceFault::kWriteFailed, why); }

 protected:
  // A fault of the link at port ("COM3", "TCP://10.0.0.5:4001"), or kNone once it works.
  void TellDevice(const std::string& port, platform::DeviceFault fault, std::string detail = {});
  // Faults told so far: bytes found to have arrived later than a fault was told tell no working again.
  std::uint64_t FaultsTold();

 private:
  void TakeBackFault();
  // Under toldMutex_.
  void Tell(const std::string& port, platform::DeviceFault fault, std::string detail) const;

  std::mutex toldMutex_;
  std::string deviceOid_;
  std::string toldPort_;  // the port of the fault told last, until it works again
  std::uint64_t faultsTold_ = 0;
};
