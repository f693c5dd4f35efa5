#pragma once
// A network of the test process's own, whose loopback the test takes down and brings up again as a matrix's cable
// is pulled and put back: what the process, and the programs it starts afterwards, sent over 127.0.0.1 then goes
// nowhere, and no close or reset comes. Entered by the thread that makes it (the test's), before it starts the
// simulators and programs that are to share it; a process that may not make one (neither root nor allowed a user
// namespace) is told why, and the test is skipped.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace test_support {

class PrivateNetwork {
 public:
  PrivateNetwork() {
    if (::unshare(CLONE_NEWNET) != 0 && !EnterAsUser()) {
      why_ = std::string("no network namespace of its own: ") + std::strerror(errno);
      return;
    }
    if (!SetLoopback(true)) why_ = std::string("its loopback does not come up: ") + std::strerror(errno);
  }
  PrivateNetwork(const PrivateNetwork&) = delete;
  PrivateNetwork& operator=(const PrivateNetwork&) = delete;

  // Empty once it is entered with its loopback up; else why not.
  const std::string& Why() const { return why_; }
  // The cable pulled (false) or put back (true).
  static bool SetLoopback(bool up) {
    const platform::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(socket.get(), SIOCGIFFLAGS, &request) != 0) return false;
    if (up) {
      request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    } else {
      request.ifr_flags = static_cast<short>(request.ifr_flags & ~IFF_UP);
    }
    return ::ioctl(socket.get(), SIOCSIFFLAGS, &request) == 0;
  }
  // The sockets of the network (the test's and its programs') that hold bytes for the peer's port: what the kernel
  // would still send the peer once the cable is back.
  static std::size_t HoldingBytesFor(std::uint16_t port) {
    char peerPort[8];
    std::snprintf(peerPort, sizeof peerPort, ":%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    std::size_t holding = 0;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      fields >> slot >> local >> remote >> state >> queues;
      if (remote.ends_with(peerPort) && queues.rfind("00000000:", 0) != 0) ++holding;
    }
    return holding;
  }
  // The client ports of the connections that the server's port holds established in the network: a matrix's that
  // still stands after its client's reset was lost with the cable among them.
  static std::vector<std::uint16_t> ClientsOf(std::uint16_t port) {
    char serverPort[8];
    std::snprintf(serverPort, sizeof serverPort, ":%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    std::vector<std::uint16_t> clients;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const std::size_t colon = remote.rfind(':');
      if (!local.ends_with(serverPort) || state != "01" || colon == std::string::npos) continue;
      clients.push_back(static_cast<std::uint16_t>(std::stoul(remote.substr(colon + 1), nullptr, 16)));
    }
    return clients;
  }
  // The keepalive probes the network's connections sent so far (the system's count of the network); -1 when the
  // system counts none.
  static long KeepAliveProbesSent() {
    std::ifstream table("/proc/net/netstat");
    std::string names, values;
    while (std::getline(table, names) && std::getline(table, values)) {
      if (names.rfind("TcpExt:", 0) != 0) continue;
      std::istringstream name(names), value(values);
      std::string key, number;
      while (name >> key && value >> number) {
        if (key == "TCPKeepAlive") return std::stol(number);
      }
    }
    return -1;
  }

 private:
  // Without root: a user namespace in which this user is root, and the network namespace within it.
  static bool EnterAsUser() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    const auto write = [](const char* file, const std::string& text) {
      std::ofstream out(file);
      out << text;
      return static_cast<bool>(out.flush());
    };
    return write("/proc/self/setgroups", "deny") && write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }

  std::string why_;
};

}  // namespace test_support
