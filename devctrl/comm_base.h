#pragma once
// A comm port of the default controller: the link that carries a matrix's command bytes (local serial
// port, TCP connection or UDP datagrams), chosen by the device's control string.
#include <cstdint>
#include <span>
#include <string>

class CCommBase {
 public:
  virtual ~CCommBase() = default;
  // Takes the port's settings from the whole control string and opens the link as far as its kind does.
  virtual bool Open(const std::string& controlString) = 0;
  // Writes the bytes; true when every byte went.
  virtual bool Send(std::span<const std::uint8_t> bytes) = 0;
  // The host of a network port; empty for a serial port.
  virtual const std::string& GetAddress() const = 0;
};
