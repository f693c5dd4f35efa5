#pragma once
// Matrix switchers on loopback sockets. The TCP simulator accepts connections and records what arrives on
// each, one frame per read or cut into the matrix's commands; it can greet each connection at its accept, answer
// each command (after an echo of it, or in two pieces) and reset the connection after its answer (or without one),
// close a connection that was idle for a while (as matrices and firewalls do), close new connections unread (while
// one is open, as a matrix that serves one control client at a time, every second one, or every one; at once or a
// while after their accept), read one command of each connection, answer it and close it, stop reading, refuse
// connections (nothing listens), never accept them (the accept queue is kept full, so a connect attempt waits
// until it times out), reset every open connection, or shut them for sending; and it can hold little in its kernel
// and read nothing meanwhile. The UDP simulator records each datagram.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/frame_cutter.h"
#include "sim/sim_record.h"

namespace sim {

class MatrixTcpSimulator {
 public:
  enum class MODE { kAccept, kRefuse, kNeverAccept };
  // What becomes of a connection once accepted: served, or closed with what came on it unread while another is
  // open, every second time, or every time (another client holds it, unseen).
  enum class ON_ACCEPT { kServe, kCloseWhileOneIsOpen, kCloseEverySecond, kCloseEvery };
  // Accepting on 127.0.0.1, on a port the system chooses. Without a finder every read is one frame; with
  // one, each connection's bytes are cut into its frames, however the reads bring them, and bytes that no
  // frame completes are recorded as they are once the connection ends or has been quiet for kRestWait.
  explicit MatrixTcpSimulator(FrameFinder finder = {});
  static constexpr std::chrono::milliseconds kRestWait{1000};
  ~MatrixTcpSimulator();
  MatrixTcpSimulator(const MatrixTcpSimulator&) = delete;
  MatrixTcpSimulator& operator=(const MatrixTcpSimulator&) = delete;

  std::uint16_t Port() const;
  std::string ControlString() const;  // "TCP://127.0.0.1:<port>"
  const FrameLog& Log() const;        // tagged with its connection
  void ClearLog();
  std::size_t Connections() const;    // accepted so far
  bool WaitForConnections(std::size_t count, std::chrono::milliseconds within) const;

  void SetMode(MODE mode);
  // Every open connection is closed with a reset.
  void ResetConnections();
  // Each frame that arrives from now on is answered with the bytes (none: no answer); with reset, the
  // connection is then reset (answered or not: a matrix that reads each command and resets).
  void SetAnswer(std::string answer, bool reset = false);
  // From now on answers (SetAnswer's and ReadOneCommand's) go after an echo of their command, and with a gap, in
  // two pieces: their first byte, and the rest gap later.
  void ShapeAnswers(bool echo, std::chrono::milliseconds gap = {});
  // From now on each connection is sent the bytes at its accept, whatever becomes of it (none: nothing).
  void SetGreeting(std::string greeting);
  // From now on (the count of the second starts afresh). One to be closed is closed once the first bytes came on
  // it (the client's command came before the close, as it mostly does), or, with closeAfter, that long after its
  // accept; nothing is read of it, and its kernel resets it for what came. In order, it is first shut for sending,
  // and closed once the client's kernel took that: the client sees the close in order before anything else.
  void SetOnAccept(ON_ACCEPT onAccept, std::chrono::milliseconds closeAfter = {}, bool inOrder = false);
  // From now on each served connection is read a byte at a time up to the first last byte: that command is
  // recorded, answered answerAfter later, and, once commands were read so (one by default), the connection closed
  // with nothing more read (its kernel resets it when more came).
  void ReadOneCommand(std::uint8_t last, std::string answer, std::chrono::milliseconds answerAfter,
                      std::size_t commands = 1);
  // Connections closed so far once they brought their commands (ReadOneCommand).
  std::size_t ClosedAfterCommands() const;
  // From now on each served connection is read whole again.
  void ReadEveryCommand();
  // True as soon as count connections were closed at their accept; false when within passes first.
  bool WaitForClosedAtAccept(std::size_t count, std::chrono::milliseconds within) const;
  std::size_t ClosedAtAccept() const;
  // Connections reset after a command so far.
  std::size_t ResetAfterAnswer() const;
  // From now on a connection that brings nothing for idle (from its accept or its last bytes) is closed in
  // order, as a matrix's idle time-out does; zero: never.
  void CloseWhenIdle(std::chrono::milliseconds idle);
  // True as soon as count connections were closed for being idle; false when within passes first.
  bool WaitForIdleClosed(std::size_t count, std::chrono::milliseconds within) const;
  // Connections stop reading (their buffers fill and the sender stalls) until ResumeReading, which reads what their
  // kernels hold, also of a connection the client has reset since.
  void StopReading();
  void ResumeReading();
  // Connections accepted from now on have a kernel receive buffer of about the bytes: one that reads nothing
  // acknowledges no more than it holds.
  void SetReceiveBuffer(int bytes);
  // Every open connection is shut for sending and kept (a half close): the client sees a close in order.
  void ShutConnectionsForSending();

 private:
  struct STATE;
  std::unique_ptr<STATE> state_;
};

class MatrixUdpSimulator {
 public:
  MatrixUdpSimulator();  // bound to 127.0.0.1, on a port the system chooses
  ~MatrixUdpSimulator();
  MatrixUdpSimulator(const MatrixUdpSimulator&) = delete;
  MatrixUdpSimulator& operator=(const MatrixUdpSimulator&) = delete;

  std::uint16_t Port() const;
  std::string ControlString() const;  // "UDP://127.0.0.1:<port>"
  const FrameLog& Log() const;        // one frame per datagram

 private:
  struct STATE;
  std::unique_ptr<STATE> state_;
};

}  // namespace sim
