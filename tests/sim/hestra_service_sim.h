#pragma once
// The controller service on a loopback socket. It reads length-prefixed frames, records each whole frame
// (without its prefix) tagged with its connection, and answers registration frames as told: with a status, a
// reply too short to hold one, a reply announcing no bytes or more than the link allows, by hanging up, or not
// at all. It can also refuse connections (nothing listens), and it counts the connections that ended.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_record.h"

namespace sim {

class HestraServiceSimulator {
 public:
  enum class ANSWER {
    kStatus,     // u32 status (see SetAnswer)
    kShort,      // a 3-byte reply
    kEmpty,      // a reply announcing 0 bytes
    kOversized,  // a reply announcing 0x500000 bytes
    kHangUp,     // the connection is closed
    kSilent,     // no answer; the connection stays open
  };
  HestraServiceSimulator();  // listening on 127.0.0.1, on a port the system chooses; answers status 0
  ~HestraServiceSimulator();
  HestraServiceSimulator(const HestraServiceSimulator&) = delete;
  HestraServiceSimulator& operator=(const HestraServiceSimulator&) = delete;

  std::uint16_t Port() const;
  // The library's controller-service address with this port as its message port.
  std::string ServiceAddress() const;
  void SetAnswer(ANSWER answer, std::int32_t status = 0);
  // Stops listening: connection attempts are refused from now on.
  void Refuse();
  // Closes every open connection (a client waiting for an answer sees the hang-up).
  void HangUpAll();

  const FrameLog& Log() const;
  std::size_t Connections() const;  // accepted so far
  // True as soon as at least count connections have ended (closed by the client, or hung up here).
  bool WaitForClosed(std::size_t count, std::chrono::milliseconds within) const;

 private:
  struct STATE;
  std::unique_ptr<STATE> state_;
};

}  // namespace sim
