#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/option_file.h"
#include "test_support.h"
#include "server/default_options.h"
#include "server/msg_broadcaster.h"
#include "server/net_addresses.h"
#include "server/req_dispatcher.h"
#include "server/server_component.h"
#include "server/server_init.h"
#include "server/socket_layer.h"

namespace {

// The TCP sockets of this process that listen, by their inode numbers.
std::set<std::string> OwnListeningSockets() {
  // The tables under /proc/net also list sockets of other processes, so the inodes behind this
  // process's descriptors are collected first.
  std::set<std::string> own;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor can be gone before its link is read; the error code makes that entry be skipped
    // instead of throwing.
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // For "socket:[12345]", 14 characters long, this takes 5 characters from position 8: 12345.
    if (!error && target.rfind("socket:[", 0) == 0) own.insert(target.substr(8, target.size() - 9));
  }
  std::set<std::string> listening;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      // State 0A is the kernel's code for a listening TCP socket.
      if (state == "0A" && own.count(inode)) listening.insert(inode);
    }
  }
  return listening;
}

class ServerSocketsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFile_ = GetOptionFilePath();
    SetOptionFilePath(dir_ / "SERVERCONFIG.xml");
  }
  void TearDown() override {
    ReleaseDefaultOptions();
    SetOptionFilePath(previousFile_);
  }
  test_support::TempFolder temp_;
  const std::filesystem::path dir_ = temp_.Path();
  std::filesystem::path previousFile_;
};

TEST_F(ServerSocketsTest, NothingListensAfterServerInitialisation) {
  {
    // The check sees a listener when there is one.
    CNetServer probe;
    std::ostringstream log;
    ASSERT_TRUE(probe.Listen("127.0.0.1", 0, log).Succeeded());
    EXPECT_EQ(OwnListeningSockets().size(), 1u);
  }
  // The probe's listener is gone with its scope, so a listener found later must come from the
  // start.
  ASSERT_TRUE(OwnListeningSockets().empty());

  ASSERT_EQ(InitSocketLayer(), SocketResult(socket_code::kOk));
  CStandInComponent controllers, finder, multiDevice, preview, walls, boards, resources;
  CLORQMsgBroadcaster& broadcaster = CLORQMsgBroadcaster::Instance();
  const ServerComponents components{controllers, finder,    multiDevice, preview, walls,
                                    boards,      resources, CLORQReqDispatcher::Instance(), broadcaster};
  ASSERT_FALSE(ServerInit(components).Failed());
  // The real dispatcher takes part here, and its step is what starts the broadcaster.
  EXPECT_TRUE(broadcaster.IsRunning());
  EXPECT_TRUE(CLORQReqDispatcher::Instance().MatchModeOption());
  EXPECT_TRUE(OwnListeningSockets().empty());
  EXPECT_TRUE(CLORQReqDispatcher::Instance().ListeningPorts().empty());
  EXPECT_TRUE(broadcaster.ListeningPorts().empty());
  ServerUninit(components);
  EXPECT_FALSE(broadcaster.IsRunning());
  EXPECT_TRUE(OwnListeningSockets().empty());
}

TEST(ServerAddresses, ListedAddressesDecideWhereTheServersListen) {
  using Addresses = std::multimap<std::string, int>;
  struct Case {
    std::set<std::string> values;
    Addresses expected;
  };
  const Case cases[] = {
      {{}, {{"127.0.0.1", 8989}}},
      {{"192.168.0.5:9000", "0.0.0.0:7000"}, {{"0.0.0.0", 7000}}},
      {{"10.0.0.1"}, {{"10.0.0.1", 8989}}},
      {{"tcp://10.0.0.2:9100", "10.0.0.3:9200"}, {{"10.0.0.2", 9100}, {"10.0.0.3", 9200}}},
      {{"10.0.0.1:9000", "10.0.0.1:9002"}, {{"10.0.0.1", 9000}, {"10.0.0.1", 9002}}},
      {{"10.0.0.1:99999", "10.0.0.1:65535", "10.0.0.1:", "10.0.0.1:0"}, {{"127.0.0.1", 8989}}},
      {{"10.0.0.1:65534", "10.0.0.9:abc"}, {{"10.0.0.1", 65534}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseServerAddresses(c.values), c.expected);
}

TEST(ServerAddresses, KeltoAddressGivesHostAndPort) {
  struct Case {
    const char* address;
    const char* host;
    int port;
  };
  // The scheme is optional, anything after the port is cut off, and a missing port becomes 5962.
  const Case cases[] = {
      {"Kelto://127.0.0.1:5962", "127.0.0.1", 5962},
      {"Kelto://10.1.1.1:6000/x", "10.1.1.1", 6000},
      {"Kelto://10.1.1.1", "10.1.1.1", 5962},
      {"10.1.1.2", "10.1.1.2", 5962},
  };
  for (const Case& c : cases) {
    std::string host;
    // Starts at 0, so an expected 5962 must have been written by the call.
    int port = 0;
    GetKeltoUrlPort(c.address, host, port);
    EXPECT_EQ(host, c.host) << c.address;
    EXPECT_EQ(port, c.port) << c.address;
  }
}

TEST_F(ServerSocketsTest, ServerAddressesComeFromTheOptionFile) {
  // The unnamed stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(dir_ / "SERVERCONFIG.xml")
      << "<?xml version=\"1.0\"?><serverconfig><config>"
         "<item oid=\"SERVERIP\"><serverip><item value=\"127.0.0.2:9100\"/><item value=\"127.0.0.1:9000\"/>"
         "<item value=\"127.0.0.1:9000\"/></serverip></item></config></serverconfig>";
  std::multimap<std::string, int> addresses;
  ReadServerAddresses(addresses);
  EXPECT_EQ(addresses, (std::multimap<std::string, int>{{"127.0.0.1", 9000}, {"127.0.0.2", 9100}}));
}

}  // namespace
