#include "server/net_buffers.h"

#include "server/net_frame.h"

CHeartBuffer& CHeartBuffer::Instance() {
  static CHeartBuffer buffer;
  return buffer;
}

std::uint32_t CHeartBuffer::Size() const { return static_cast<std::uint32_t>(KeepAliveRecord().size()); }

const std::uint8_t* CHeartBuffer::Data() const {
  return reinterpret_cast<const std::uint8_t*>(KeepAliveRecord().data());
}
