#pragma once
// A loopback TCP port that refuses connections yet stays this process's: a socket bound to it that never
// listens. A port that is merely closed can be handed to a listener of another test running beside this one,
// whose program would then reach this test's simulator, or this test's program that one.
#include <asio.hpp>
#include <cstdint>

namespace sim {

// Binds holder to port on the loopback address (port 0: one the system picks); returns the port held, 0
// when none could be bound.
inline std::uint16_t HoldPort(asio::ip::tcp::socket& holder, std::uint16_t port) {
  asio::error_code ignored;
  holder.close(ignored);
  holder.open(asio::ip::tcp::v4(), ignored);
  holder.set_option(asio::socket_base::reuse_address(true), ignored);
  holder.bind({asio::ip::make_address("127.0.0.1"), port}, ignored);
  const asio::ip::tcp::endpoint bound = holder.local_endpoint(ignored);
  return ignored ? 0 : bound.port();
}

}  // namespace sim
