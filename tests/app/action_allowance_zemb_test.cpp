// The built zemb, driven with the real pointer, holds its window for one allowance of the matrices that do not answer
// in one operator action, whatever walls and connections it spans: a scene recalled from the scene tree with a window
// on each of two walls whose matrices take no connection, and a scene through a rack of six matrices switched off,
// five on kept connections and one needing a new connect. What is designed is checked as the system shows it: the
// connects of the scene's matrices are under way together (the system's table of connections), the kept connections
// are probed as the recall begins (the system's count of probes); and the window answers again within one allowance
// beyond a recall on matrices that answer, not two. Each matrix is told its own line, and once they come back none
// reads anything told not sent; the next recall switches them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "allowance_stores.h"
#include "main_road_pointer.h"
#include "private_network.h"

namespace action_allowance_zemb_test {

using main_road_pointer::Clock;
using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;
using sim::MatrixTcpSimulator;

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// The inodes of the sockets process pid has open.
std::set<std::string> SocketsOf(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code unread;
    const std::string target = std::filesystem::read_symlink(fd.path(), unread).string();
    if (!unread && target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
  }
  return inodes;
}

// Whether zemb's connect to the port is under way (a socket of its in SYN_SENT towards it, in the system's table):
// the simulator's own sockets that keep its accept queue full wait in that state too.
bool Connecting(pid_t zemb, std::uint16_t port) {
  char peer[8];
  std::snprintf(peer, sizeof peer, ":%04X", port);
  const std::set<std::string> sockets = SocketsOf(zemb);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (remote.ends_with(peer) && state == "02" && sockets.count(inode)) return true;
  }
  return false;
}

// Whether zemb's connects to all the matrices are under way at one moment.
bool AllConnecting(pid_t zemb, const std::vector<MatrixTcpSimulator*>& matrices) {
  for (const MatrixTcpSimulator* matrix : matrices) {
    if (!Connecting(zemb, matrix->Port())) return false;
  }
  return true;
}

// A recall from the scene tree and the window's answer after it, once began said the action is under way.
class AllowanceFixture : public MainRoadPointer {
 protected:
  Clock::duration RecallHolds(const std::string& scene, const std::function<bool()>& began) {
    const auto start = Clock::now();
    RecallScene(scene);
    EXPECT_TRUE(zemb_process::WaitUntil(began)) << ZembErrors();
    EXPECT_FALSE(probe.Ask("grid").empty()) << "the window answers";
    return Clock::now() - start;
  }
  // True once each matrix read a command more than it had read when this was called.
  static std::function<bool()> EachReadMore(const std::vector<MatrixTcpSimulator*>& matrices) {
    std::vector<std::size_t> before;
    for (const MatrixTcpSimulator* m : matrices) before.push_back(m->Log().Text().size());
    return [matrices, before] {
      for (std::size_t i = 0; i < matrices.size(); ++i) {
        if (matrices[i]->Log().Text().size() < before[i] + 4) return false;
      }
      return true;
    };
  }
  // The line of the matrix of that name on the link, in the status bar.
  std::string MatrixLine(const std::string& name, const MatrixTcpSimulator& matrix) {
    return "矩阵 " + name + " (" + matrix.ControlString() + "): ";
  }
  bool NoticeHas(const std::string& text) {
    return zemb_process::WaitUntil([&] { return probe.Ask("notice").find(text) != std::string::npos; });
  }
  // A second allowance would be 2 s more than one.
  static constexpr auto kBeyondHealthy = 3s;
};

constexpr char kTimedOut[] = "未发送：无法连接（连接超时）)";
constexpr char kUnacknowledged[] = "未发送：矩阵在 2 秒内未确认收到命令：请检查矩阵是否开机、网线是否连接)";
constexpr char kWorksAgain[] = "已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号";

// The main road's wall and matrix, and the second wall with its own matrix "other"; the scene "both" has a window on
// each. The matrices' scripts keep the seeded pacing.
class TwoWallsOff : public AllowanceFixture {
 protected:
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    ASSERT_TRUE(allowance_stores::StoreSecondWall(file, other.ControlString()));
    ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *allowance_stores::TwoWallScene("both")));
    moreSettings.push_back("ZEMB_COM" + std::to_string(allowance_stores::kSecondCom) + "=" + secondUnits.SlavePath());
  }
  MatrixTcpSimulator other;
  sim::SerialUnitSimulator secondUnits{sim::FixedLengthFrames(6)};
};

TEST_F(TwoWallsOff, ASceneWithAWindowOnEachWallHoldsTheWindowForOneAllowanceAtEveryRecall) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  const std::vector<MatrixTcpSimulator*> matrices{&matrix, &other};
  RecallHolds("both", EachReadMore(matrices));
  // The second recall on matrices that answer, the first's connects made: what the window takes without a wait.
  const Clock::duration taking = RecallHolds("both", EachReadMore(matrices));

  // The rack is switched off: the connections go, and new ones are not answered.
  for (MatrixTcpSimulator* m : matrices) {
    m->SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
    m->ResetConnections();
  }
  std::vector<std::string> read;
  for (MatrixTcpSimulator* m : matrices) read.push_back(m->Log().Text());
  for (const char* recall : {"first recall", "second recall"}) {
    SCOPED_TRACE(recall);
    // Both connects under way at once: begun together, before the first wall's switch.
    const Clock::duration held = RecallHolds("both", [&] { return AllConnecting(pid_, matrices); });
    EXPECT_LT(held, taking + kBeyondHealthy) << Ms(held) << " ms held, " << Ms(taking) << " ms on matrices that answer";
    EXPECT_TRUE(NoticeHas(MatrixLine("main", matrix))) << probe.Ask("notice");
    EXPECT_TRUE(zemb_process::WaitUntil([&] {
      const std::string notice = probe.Ask("notice");
      return notice.find(MatrixLine("main", matrix)) != std::string::npos &&
             notice.find(MatrixLine("other", other)) != std::string::npos &&
             test_support::Occurrences(notice, kTimedOut) == 2;
    })) << probe.Ask("notice");
  }

  // Back: nothing of the recalls while off reaches them, and the next recall switches each.
  for (MatrixTcpSimulator* m : matrices) m->SetMode(MatrixTcpSimulator::MODE::kAccept);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(matrix.Log().Text(), read[0]);
  EXPECT_EQ(other.Log().Text(), read[1]);
  RecallHolds("both", EachReadMore(matrices));
  EXPECT_TRUE(NoticeHas(MatrixLine("main", matrix) + kWorksAgain)) << probe.Ask("notice");
  EXPECT_TRUE(NoticeHas(MatrixLine("other", other) + kWorksAgain)) << probe.Ask("notice");

  // Off again, the stop ends the shared wait.
  for (MatrixTcpSimulator* m : matrices) {
    m->SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
    m->ResetConnections();
  }
  RecallScene("both");
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return AllConnecting(pid_, matrices); })) << ZembErrors();
  ASSERT_NO_FATAL_FAILURE(ExpectStopWithinBound());
}

// Entered before the fixture's display, simulators and zemb, which share its network.
struct EnteredPrivateNetwork {
  test_support::PrivateNetwork network;
};

// The rack of six matrices in a chain in front of the wall ("main" and "rack1" to "rack5"); the scene "rack" has
// one window through all of them. The parameter: the matrix that needs the new connect is the one the window switches
// first ("main"), else the one it switches last ("rack5").
class RackOff : public EnteredPrivateNetwork, public AllowanceFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!network.Why().empty()) GTEST_SKIP() << network.Why();
    AllowanceFixture::SetUp();
  }
  void StoreInstallation(const std::string& file) override {
    ASSERT_TRUE(MainRoadInstallation::StoreRecords(file, matrix.ControlString(), "Creator"));
    std::vector<std::string> controls;
    for (auto& m : front) controls.push_back(m.ControlString());
    ASSERT_TRUE(allowance_stores::AddMatrixRack(file, controls));
    ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *allowance_stores::RackScene("rack")));
  }
  std::vector<MatrixTcpSimulator*> Matrices() {
    std::vector<MatrixTcpSimulator*> all{&matrix};
    for (auto& m : front) all.push_back(&m);
    return all;
  }
  static std::string Name(std::size_t i) { return i == 0 ? "main" : "rack" + std::to_string(i); }

  MatrixTcpSimulator front[5];
};

TEST_P(RackOff, ASceneThroughItHoldsTheWindowForOneAllowanceAtEveryRecall) {
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  const std::vector<MatrixTcpSimulator*> matrices = Matrices();
  RecallHolds("rack", EachReadMore(matrices));
  const Clock::duration taking = RecallHolds("rack", EachReadMore(matrices));

  // The matrix that needs the new connect closed its idle connection; the others keep theirs. Then the rack is
  // switched off, and left idle a while, as between operator actions.
  const std::size_t fresh = GetParam() ? 0 : matrices.size() - 1;
  matrices[fresh]->CloseWhenIdle(50ms);
  ASSERT_TRUE(matrices[fresh]->WaitForIdleClosed(1, 30s));
  matrices[fresh]->CloseWhenIdle(0ms);
  std::vector<std::string> read;
  for (MatrixTcpSimulator* m : matrices) read.push_back(m->Log().Text());
  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  std::this_thread::sleep_for(1100ms);

  // The first recall asks the five kept connections whether their matrices are there as it begins the new connect:
  // where that matrix is switched first, the others' commands are written only once its connect gave up, and what
  // they owe is owed since the probes.
  const long probes = test_support::PrivateNetwork::KeepAliveProbesSent();
  Clock::duration held = RecallHolds("rack", [&] { return Connecting(pid_, matrices[fresh]->Port()); });
  EXPECT_LT(held, taking + kBeyondHealthy) << Ms(held) << " ms held, " << Ms(taking) << " ms on matrices that answer";
  if (fresh == 0) {
    EXPECT_EQ(test_support::PrivateNetwork::KeepAliveProbesSent() - probes, 5) << "each kept connection asked once";
  }
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    EXPECT_TRUE(NoticeHas(MatrixLine(Name(i), *matrices[i]))) << Name(i);
  }
  EXPECT_TRUE(zemb_process::WaitUntil([&] {
    const std::string notice = probe.Ask("notice");
    return test_support::Occurrences(notice, kTimedOut) == 1 && test_support::Occurrences(notice, kUnacknowledged) == 5;
  })) << probe.Ask("notice");

  // Every later recall while it stays off connects all six anew, together.
  held = RecallHolds("rack", [&] { return AllConnecting(pid_, matrices); });
  EXPECT_LT(held, taking + kBeyondHealthy) << Ms(held) << " ms held, " << Ms(taking) << " ms on matrices that answer";
  EXPECT_TRUE(zemb_process::WaitUntil(
      [&] { return test_support::Occurrences(probe.Ask("notice"), kTimedOut) == matrices.size(); }))
      << probe.Ask("notice");

  // Back: the system holds nothing for them and none reads anything told not sent; the next recall switches each.
  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
  std::this_thread::sleep_for(1s);
  for (std::size_t i = 0; i < matrices.size(); ++i) EXPECT_EQ(matrices[i]->Log().Text(), read[i]) << Name(i);
  RecallHolds("rack", EachReadMore(matrices));
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    EXPECT_TRUE(NoticeHas(MatrixLine(Name(i), *matrices[i]) + kWorksAgain)) << Name(i) << "\n" << probe.Ask("notice");
  }
}

INSTANTIATE_TEST_SUITE_P(MatrixThatNeedsTheConnect, RackOff, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("SwitchedFirst") : std::string("SwitchedLast");
                         });

}  // namespace action_allowance_zemb_test
