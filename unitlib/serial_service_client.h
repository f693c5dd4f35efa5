#pragma once
// The serial-port service client. It performs no I/O: while the library holds one, its serial transports
// reach the local COM ports; without one they answer that no client exists.
#include <cstdint>
#include <string>

struct KELTO_ADDRESS {
  std::string host = "127.0.0.1";
  std::int32_t port = 5962;
};

class CKeltoClient {
 public:
  explicit CKeltoClient(KELTO_ADDRESS address) : address_(std::move(address)) {}
  virtual ~CKeltoClient() = default;
  const KELTO_ADDRESS& Address() const { return address_; }

 private:
  KELTO_ADDRESS address_;
};

class CInnerClient : public CKeltoClient {
 public:
  using CKeltoClient::CKeltoClient;
};

// The library's one client: EnsureSerialClient creates it from address when none exists (an existing one
// is kept as it is); DestroySerialClient destroys it. Safe from any thread.
void EnsureSerialClient(const KELTO_ADDRESS& address);
void DestroySerialClient();
bool HasSerialClient();
