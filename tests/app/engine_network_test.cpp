// The started program on an installation with working and broken devices: it keeps running, says what failed,
// and its sockets listen nowhere and reach only the configured device addresses.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/held_port.h"
#include "sim/hestra_service_sim.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "stored_installation.h"
#include "test_support.h"
#include "zemb_process.h"

namespace {

namespace fs = std::filesystem;
using stored_installation::SerialUnitLink;
using stored_installation::ServiceUnitLink;

// One inet socket line of /proc/<pid>/net/{tcp,udp}[6].
struct NET_SOCKET_LINE {
  std::string table;   // "tcp", "udp6", ...
  std::string local;   // "0100007F:1F90" as the kernel writes it
  std::string remote;
  std::string state;   // "0A" listening (TCP), "01" established, "07" unconnected (UDP)
  std::string inode;
};

// The socket inodes among the process's descriptors.
std::set<std::string> NetSocketInodes(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(fd.path(), linkError).string();
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  return inodes;
}

// The lines of the process's network namespace whose socket the process holds.
std::vector<NET_SOCKET_LINE> NetSocketsOf(pid_t pid) {
  const std::set<std::string> inodes = NetSocketInodes(pid);
  // The kernel writes these tables in pieces: while other programs open and close sockets between two pieces,
  // a line can come twice. A socket is its inode, so each is taken once.
  std::set<std::string> taken;
  std::vector<NET_SOCKET_LINE> found;
  for (const char* table : {"tcp", "tcp6", "udp", "udp6", "raw", "raw6"}) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      NET_SOCKET_LINE socket;
      socket.table = table;
      std::string slot, queues, timer, retransmits, uid, timeout;
      fields >> slot >> socket.local >> socket.remote >> socket.state >> queues >> timer >> retransmits >> uid >>
          timeout >> socket.inode;
      if (inodes.count(socket.inode) && taken.insert(socket.inode).second) found.push_back(socket);
    }
  }
  return found;
}

// Listening unix sockets of the process (flag __SO_ACCEPTCON in /proc/<pid>/net/unix).
std::vector<std::string> ListeningUnixSocketsOf(pid_t pid) {
  const std::set<std::string> inodes = NetSocketInodes(pid);
  std::vector<std::string> found;
  std::ifstream in("/proc/" + std::to_string(pid) + "/net/unix");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, refs, protocol, flags, type, state, inode, path;
    fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path;
    if (inodes.count(inode) && (std::stoul(flags, nullptr, 16) & 0x10000) != 0) found.push_back(line);
  }
  return found;
}

// The loopback address and port as the kernel writes them, in the IPv4 and the IPv4-mapped IPv6 forms.
std::set<std::string> LoopbackEndpointTexts(std::uint16_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", port);
  return {std::string("0100007F:") + text, std::string("0000000000000000FFFF00000100007F:") + text};
}

std::string DescribeNetSockets(const std::vector<NET_SOCKET_LINE>& sockets) {
  std::string text;
  for (const auto& s : sockets) text += s.table + " " + s.local + " -> " + s.remote + " state " + s.state + "\n";
  return text;
}

class EngineNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(data_);
  }

  test_support::TempFolder temp_;
  const fs::path work_ = temp_.Path() / "work";
  const fs::path data_ = temp_.Path() / "data";
};

}  // namespace

TEST_F(EngineNetworkTest, BrokenDevicesLeaveTheProgramRunningAndItsSocketsReachOnlyTheDevices) {
  sim::SerialUnitSimulator line;
  sim::MatrixTcpSimulator matrix;
  sim::HestraServiceSimulator service;
  service.SetAnswer(sim::HestraServiceSimulator::ANSWER::kSilent);
  asio::io_context io;
  asio::ip::tcp::socket refusingPort(io);  // held, so that no test beside this one is given it
  const std::uint16_t refusing = sim::HoldPort(refusingPort, 0);
  ASSERT_NE(refusing, 0);
  {
    stored_installation::StoredInstallation installation(work_);
    installation.AddUnitWall("hall", 2, 2, SerialUnitLink(251));
    installation.AddUnitWall("lost", 1, 2, SerialUnitLink(253));
    installation.AddUnitWall("far", 1, 2, ServiceUnitLink(7));
    installation.AddMatrix("main", "NetMatrix", matrix.ControlString());
    installation.AddMatrix("dead", "NetMatrix", "TCP://127.0.0.1:" + std::to_string(refusing));
    installation.WriteOptions({{"DEBUG", "DEBUG_CONSOLE"}, {"HESTRA", service.ServiceAddress()}});
  }
  const fs::path errFile = temp_.Path() / "stderr";
  const pid_t pid = zemb_process::SpawnZemb(
      work_, data_, {"ZEMB_COM251=" + line.SlavePath(), "ZEMB_COM253=" + (temp_.Path() / "no-such-line").string()},
      errFile);
  ASSERT_GT(pid, 0);
  int status = 0;
  bool ended = false;
  // Its window is up: the start is over.
  ASSERT_TRUE(zemb_process::WaitUntil([&] {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended || zemb_process::WindowShown(errFile);
  }));
  ASSERT_FALSE(ended) << test_support::ReadBytes(errFile);

  const std::vector<NET_SOCKET_LINE> sockets = NetSocketsOf(pid);
  const std::vector<std::string> unixListening = ListeningUnixSocketsOf(pid);
  std::set<std::string> devices = LoopbackEndpointTexts(matrix.Port());
  devices.merge(LoopbackEndpointTexts(service.Port()));
  devices.merge(LoopbackEndpointTexts(refusing));
  std::size_t reachingMatrix = 0;
  const std::set<std::string> matrixEndpoint = LoopbackEndpointTexts(matrix.Port());
  for (const NET_SOCKET_LINE& socket : sockets) {
    EXPECT_TRUE(socket.table == "tcp" || socket.table == "tcp6") << "not a device link: " << DescribeNetSockets({socket});
    EXPECT_NE(socket.state, "0A") << "listens: " << DescribeNetSockets({socket});
    if (matrixEndpoint.count(socket.remote)) ++reachingMatrix;
    if (!devices.count(socket.remote)) {
      ADD_FAILURE() << "reaches something that is not a configured device: " << DescribeNetSockets({socket});
    }
  }
  // The controller service's connection is closed once its registration failed; a matrix is connected
  // when first switched, not at start.
  EXPECT_EQ(reachingMatrix, 0u) << DescribeNetSockets(sockets);
  EXPECT_TRUE(unixListening.empty()) << (unixListening.empty() ? "" : unixListening.front());
  EXPECT_EQ(matrix.Connections(), 0u);
  EXPECT_EQ(service.Connections(), 1u);

  kill(pid, SIGTERM);
  if (!zemb_process::AwaitEnd(pid, status)) ADD_FAILURE() << "zemb did not end";
  const std::string err = test_support::ReadBytes(errFile);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  // Every step came up; the broken devices are named in the log.
  EXPECT_NE(err.find("\nCLORQReqDispatcher init elapsed time="), std::string::npos) << err;
  EXPECT_EQ(err.find(" failed(0x"), std::string::npos) << err;
  for (const std::string& failure :
       {std::string("display-unit library: COM253 cannot be opened: No such file or directory"),
        "display-unit library: registration refused or unanswered by controller system 7 at 127.0.0.1:" +
            std::to_string(service.Port())}) {
    EXPECT_NE(err.find(failure), std::string::npos) << failure << "\n" << err;
  }
}
