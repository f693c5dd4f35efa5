#pragma once
// The library's handles on its two services. The serial-service client performs no I/O: while it exists,
// the serial transports carry traffic. The controller-service link object and the per-system registration
// connections belong to the controller-service link; the library only keeps and releases them. Destroying
// a connection shuts it down and closes it.
#include <cstdint>
#include <memory>
#include <string>

#include "core/result_pair.h"

class ISerialServiceClient {
 public:
  virtual ~ISerialServiceClient() = default;
  virtual const std::string& Host() const = 0;
  virtual std::uint16_t Port() const = 0;
};

// The client the library makes unless the serial-port layer registers its own factory.
std::unique_ptr<ISerialServiceClient> MakeSerialServiceClient(const std::string& host, std::uint16_t port);
using SerialServiceClientFactory = std::unique_ptr<ISerialServiceClient> (*)(const std::string& host,
                                                                            std::uint16_t port);

class IHestraConnection {
 public:
  virtual ~IHestraConnection() = default;
};

// The controller-service link object. Nothing in this system creates one.
class IHestraLink : public IHestraConnection {
 public:
  // Builds the service request; without a live service {4, 0x30002}.
  virtual RESULT_PAIR QueryService() = 0;
  // Builds the system-list request; without a live service {0xFFFFFFFF, 0x30002}, name untouched.
  virtual RESULT_PAIR GetSystemName(std::uint32_t systemId, std::string& name) = 0;
};
