/*
 * Supplies the stock serial-service client, a plain holder of the host and port it was made with;
 * the reference Host returns lives no longer than the client.
 */
#include "unitlib/service_clients.h"

namespace {

class CServiceAddressClient final : public ISerialServiceClient {
 public:
  CServiceAddressClient(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}
  const std::string& Host() const override { return host_; }
  std::uint16_t Port() const override { return port_; }

 private:
  std::string host_;
  std::uint16_t port_;
};

}  // namespace

std::unique_ptr<ISerialServiceClient> MakeSerialServiceClient(const std::string& host, std::uint16_t port) {
  return std::make_unique<CServiceAddressClient>(host, port);
}
