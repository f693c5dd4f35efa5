#pragma once
// The outcome of moving bytes over a device link (serial line, socket, test double), and the small
// interface that every byte transport offers.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

enum class LINK_STATUS : std::uint8_t {
  kOk,           // every byte requested went (or came)
  kTimeout,      // the deadline passed first; count says how far it got
  kClosed,       // the link is closed, hung up or was never open
  kSystemError,  // the system refused; error holds its errno
  kStopped,      // the program is ending: the wait ended at its stop (platform/ready_wait.h); count as kTimeout
};

struct LINK_RESULT {
  LINK_STATUS status = LINK_STATUS::kOk;
  std::size_t count = 0;  // bytes moved before the call ended
  int error = 0;          // errno for kSystemError, else 0

  bool Ok() const { return status == LINK_STATUS::kOk; }
};

class IByteLink {
 public:
  virtual ~IByteLink() = default;
  // Writes every byte, or stops at the timeout (kTimeout, count of what went) or on a failure.
  virtual LINK_RESULT Write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) = 0;
  // Fills into, or stops at the timeout (kTimeout, count of what came) or on a failure.
  virtual LINK_RESULT Read(std::span<std::uint8_t> into, std::chrono::milliseconds timeout) = 0;
};

}  // namespace platform
