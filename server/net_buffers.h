#pragma once
// The buffers the servers send: the one keep-alive answer and the replies to requests.
#include <string>

#include "server/socket_interfaces.h"

// The keep-alive record; one static object whose reference count does nothing.
class CHeartBuffer final : public IBuffer {
 public:
  static CHeartBuffer& Instance();
  std::int32_t AddRef() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::uint32_t Size() const override { return sizeof bytes_; }
  const std::uint8_t* Data() const override { return bytes_; }

 private:
  CHeartBuffer();
  std::uint8_t bytes_[32];
};

// A reply record (header and UTF-16LE payload) as it goes on the wire.
class CStringStreamBuffer final : public TRefCounted<IBuffer> {
 public:
  explicit CStringStreamBuffer(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(bytes_.size()); }
  const std::uint8_t* Data() const override { return reinterpret_cast<const std::uint8_t*>(bytes_.data()); }

 private:
  std::string bytes_;
};
