// A TCP matrix that closes new connections at once, in the built zemb driven with the real pointer. While
// another control client holds it (it serves one at a time), no drop's command is logged as sent, and the
// status line names the matrix and why; once that client lets go and the matrix closes only every second new
// connection, every one of eight drops made 4 s apart switches it, each command once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "main_road_pointer.h"

namespace {

using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;
using ON_ACCEPT = sim::MatrixTcpSimulator::ON_ACCEPT;

// Another control computer's connection to the matrix, held until Close.
class OtherClient {
 public:
  explicit OtherClient(std::uint16_t port) {
    sockaddr_in matrix{};
    matrix.sin_family = AF_INET;
    matrix.sin_port = htons(port);
    matrix.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&matrix), sizeof matrix) == 0 &&
                 ::send(fd_, "hold", 4, MSG_NOSIGNAL) == 4;
  }
  ~OtherClient() { Close(); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
  bool Connected() const { return connected_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool connected_ = false;
};

class MatrixClosingNewConnections : public MainRoadPointer {
 protected:
  std::size_t Told(const std::string& text) const { return test_support::Occurrences(ZembErrors(), text); }
  // Signal n on the cell of matrix output n: its command.
  std::string Drop(int n) {
    DragSignalTo("cam" + std::to_string(n), Cell((n - 1) / kSide, (n - 1) % kSide).Centre());
    return std::to_string(n) + "V" + std::to_string(n) + ".";
  }
};

TEST_F(MatrixClosingNewConnections, NoCommandIsLoggedSentWhileItIsHeldAndEveryDropSwitchesItOnceItTakesOneInTwo) {
  WriteDebugConsoleOption();
  matrix.SetOnAccept(ON_ACCEPT::kCloseWhileOneIsOpen);
  OtherClient other(matrix.Port());
  ASSERT_TRUE(other.Connected());
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 60s));
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());

  constexpr int kHeldDrops = 3;
  for (int n = 1; n <= kHeldDrops; ++n) {
    SCOPED_TRACE("held, drop " + std::to_string(n));
    const std::string command = Drop(n);
    // The window opens; the matrix's command is told lost, once it went once more and was lost again.
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(failed): ") == static_cast<std::size_t>(n); }))
        << ZembErrors();
    EXPECT_TRUE(matrix.WaitForClosedAtAccept(static_cast<std::size_t>(2 * n), 60s));
  }
  EXPECT_EQ(matrix.ClosedAtAccept(), static_cast<std::size_t>(2 * kHeldDrops));
  EXPECT_EQ(Told("switch(ok)"), 0u) << ZembErrors();
  EXPECT_EQ(matrix.Log().Text(), "hold");
  const std::string notice = probe.Ask("notice");
  EXPECT_NE(notice.find("main (" + matrix.ControlString() + ")"), std::string::npos) << notice;
  EXPECT_NE(notice.find("the matrix closes new connections at once (another control client may be holding it)"),
            std::string::npos)
      << notice;
  Picture("matrix_held_by_another_client");

  // The other client lets go; the matrix now closes every second new connection, and one left idle for 3 s.
  other.Close();
  matrix.SetOnAccept(ON_ACCEPT::kCloseEverySecond);
  matrix.CloseWhenIdle(3s);
  std::string expected = "hold";
  constexpr int kDrops = 8;
  for (int i = 1; i <= kDrops; ++i) {
    const int n = kHeldDrops + i;
    SCOPED_TRACE("every second connection closed, drop " + std::to_string(n));
    const auto dropped = std::chrono::steady_clock::now();
    expected += Drop(n);
    ASSERT_TRUE(WaitForWindows(static_cast<std::size_t>(n))) << ZembErrors();
    EXPECT_TRUE(zemb_process::WaitUntil([&] { return matrix.Log().Text() == expected; })) << matrix.Log().Text();
    ASSERT_TRUE(zemb_process::WaitUntil([&] { return Told("switch(ok)") == static_cast<std::size_t>(i); }))
        << ZembErrors();
    // The next drop needs a new connection: this one's is closed for being idle.
    ASSERT_TRUE(matrix.WaitForIdleClosed(static_cast<std::size_t>(i), 120s));
    std::this_thread::sleep_until(dropped + 4s);
  }
  // The first drop's connection was served; each later one's first connection was closed at once.
  EXPECT_EQ(matrix.ClosedAtAccept(), static_cast<std::size_t>(2 * kHeldDrops + kDrops - 1));
  EXPECT_EQ(matrix.Log().Text(), expected);
  EXPECT_EQ(Told("switch(failed)"), static_cast<std::size_t>(kHeldDrops)) << ZembErrors();
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == "-"; })) << probe.Ask("notice");
}

}  // namespace
