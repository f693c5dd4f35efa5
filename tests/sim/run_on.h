#pragma once
// Runs a function on a simulator's own thread (the one running its io_context) and waits until it has run.
#include <asio.hpp>
#include <future>

namespace sim {

template <typename Fn>
void RunOn(asio::io_context& io, Fn fn) {
  std::promise<void> done;
  asio::post(io, [&] {
    fn();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace sim
