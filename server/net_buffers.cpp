#include "server/net_buffers.h"

#include <cstring>

#include "server/net_frame.h"

CHeartBuffer& CHeartBuffer::Instance() {
  // Never destroyed: a send still in flight when the process ends may hold it until the very last.
  static CHeartBuffer* const buffer = new CHeartBuffer();
  return *buffer;
}

CHeartBuffer::CHeartBuffer() { std::memcpy(bytes_, KeepAliveRecord().data(), sizeof bytes_); }
