// A helper program run as a child: this process keeps its deadlines whatever the child does, ends it and
// reaps it, gives it none of its descriptors, takes no SIGPIPE from it, and a child dies with the thread
// that started it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace {

using namespace std::chrono_literals;
using platform::ChildIo;
using platform::ChildProcess;

ChildProcess Fixture(const std::string& mode) {
  return ChildProcess(ZEMB_CHILD_FIXTURE, {std::to_string(getpid()), mode});
}

// A line the child wrote, without its end; empty when none came before the deadline.
std::string ReadLine(ChildProcess& child, std::chrono::seconds bound = 60s) {
  std::string line;
  const auto deadline = ChildProcess::Clock::now() + bound;
  std::uint8_t byte = 0;
  while (child.Read({&byte, 1}, deadline) == ChildIo::kDone && byte != '\n') line.push_back(static_cast<char>(byte));
  return line;
}

// The state letter of a process ("R", "S", "Z"), or empty when there is no such process.
std::string ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? std::string() : text.substr(close + 2, 1);
}

// Whether this process has a child with that pid (running or not yet reaped).
bool IsOwnChild(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 2));
  std::string state;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent == getpid();
}

// Whether something came on the child's link within a generous while.
bool WaitUntilLoud(const ChildProcess& child) {
  const auto giveUp = std::chrono::steady_clock::now() + 120s;
  while (child.Silent() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
  return !child.Silent();
}

TEST(ChildProcess, BytesGoBothWaysAndTheChildGetsNoOtherDescriptorOfThisProcess) {
  std::signal(SIGPIPE, SIG_DFL);  // a write to a dead child must not raise it
  // Open without close-on-exec, as a serial port or a library's file may be.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  {
    ChildProcess child = Fixture("fds");
    ASSERT_TRUE(child.Started()) << child.StartFailure();
    EXPECT_EQ(ReadLine(child), "0 1 2 3");
  }
  ::close(leaky);

  ChildProcess echo = Fixture("echo");
  const std::string text = "bytes both ways";
  const auto deadline = ChildProcess::Clock::now() + 60s;
  ASSERT_EQ(echo.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, deadline), ChildIo::kDone);
  std::string back(text.size(), '\0');
  ASSERT_EQ(echo.Read({reinterpret_cast<std::uint8_t*>(back.data()), back.size()}, deadline), ChildIo::kDone);
  EXPECT_EQ(back, text);

  const pid_t pid = echo.Pid();
  EXPECT_EQ(echo.End(), "died with signal 9 (Killed)");
  EXPECT_FALSE(echo.DiedOfFault()) << "killed from outside";
  EXPECT_FALSE(IsOwnChild(pid)) << "reaped";
  // Once ended, the link answers at once.
  std::uint8_t byte = 1;
  EXPECT_EQ(echo.Write({&byte, 1}, deadline), ChildIo::kEnded);
  EXPECT_EQ(echo.Read({&byte, 1}, deadline), ChildIo::kEnded);
}

TEST(ChildProcess, AChildThatDiesEndsTheReadAndSaysHowItEnded) {
  const struct {
    const char* mode;
    const char* ending;
    bool fault;
  } cases[] = {
      {"crash", "died with signal 4 (Illegal instruction)", true},
      {"exit3", "exited with code 3", false},
  };
  for (const auto& c : cases) {
    ChildProcess child = Fixture(c.mode);
    std::uint8_t byte = 0;
    EXPECT_EQ(child.Read({&byte, 1}, ChildProcess::Clock::now() + 120s), ChildIo::kEnded) << c.mode;
    // Writing to it raises no SIGPIPE.
    ChildIo written = ChildIo::kDone;
    for (int i = 0; i < 100 && written == ChildIo::kDone; ++i) {
      written = child.Write({&byte, 1}, ChildProcess::Clock::now() + 1s);
    }
    EXPECT_EQ(written, ChildIo::kEnded) << c.mode;
    EXPECT_EQ(child.End(), c.ending) << c.mode;
    EXPECT_EQ(child.DiedOfFault(), c.fault) << c.mode;
  }
}

TEST(ChildProcess, AChildThatHangsMeetsTheDeadlineAndEvenADeafOneIsEnded) {
  ChildProcess hanging = Fixture("hang");
  std::uint8_t byte = 0;
  EXPECT_EQ(hanging.Read({&byte, 1}, ChildProcess::Clock::now() + 50ms), ChildIo::kTimedOut);

  ChildProcess deaf = Fixture("ignore-term");
  ASSERT_EQ(ReadLine(deaf), "deaf");
  ::kill(deaf.Pid(), SIGTERM);
  const pid_t pid = deaf.Pid();
  EXPECT_EQ(deaf.End(), "died with signal 9 (Killed)");
  EXPECT_FALSE(IsOwnChild(pid));
}

TEST(ChildProcess, TheEndGraceHoldsWhileTheChildKeepsWriting) {
  pid_t pid = -1;
  std::atomic<bool> ended = false;
  std::thread ending([&] {
    {
      ChildProcess chatter = Fixture("chatter");
      std::uint8_t byte = 1;
      ASSERT_EQ(chatter.Read({&byte, 1}, ChildProcess::Clock::now() + 60s), ChildIo::kDone);
      pid = chatter.Pid();
    }
    ended = true;
  });
  // Without its deadline the close would read for as long as the child writes: for ever.
  const auto giveUp = std::chrono::steady_clock::now() + 120s;
  while (!ended && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(ended) << "the child was still being read";
  if (!ended && pid > 0) ::kill(pid, SIGKILL);
  ending.join();
  EXPECT_FALSE(IsOwnChild(pid)) << "killed and reaped";
}

TEST(ChildProcess, ASilentChildHasNothingOnItsLinkAndItsProcessorTimeCounts) {
  ChildProcess spinning = Fixture("spin");
  ASSERT_EQ(ReadLine(spinning), "spinning");
  EXPECT_TRUE(spinning.Silent());
  const auto before = spinning.ProcessorTime();
  ASSERT_TRUE(before.has_value());
  // However busy the machine, a spinning child's processor time grows.
  const auto giveUp = std::chrono::steady_clock::now() + 120s;
  while (spinning.ProcessorTime().value_or(0ns) <= *before + 10ms && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GT(spinning.ProcessorTime().value_or(0ns), *before + 10ms);
  spinning.End();

  // A child that died, or that wrote what nobody asked for, is no longer silent.
  ChildProcess exiting = Fixture("exit3");
  EXPECT_TRUE(WaitUntilLoud(exiting));
  EXPECT_FALSE(exiting.HasBytes()) << "only the end waits";
  ChildProcess writing = Fixture("fds");
  EXPECT_TRUE(WaitUntilLoud(writing));
  EXPECT_TRUE(writing.HasBytes());
  writing.End();
}

TEST(ChildProcess, ACancelFromAnotherThreadEndsTheWaitAndEveryLaterOne) {
  ChildProcess child = Fixture("hang");
  std::thread canceller([&] { child.Cancel(); });
  std::uint8_t byte = 0;
  EXPECT_EQ(child.Read({&byte, 1}, ChildProcess::Clock::now() + std::chrono::hours(1)), ChildIo::kCancelled);
  canceller.join();
  EXPECT_EQ(child.Read({&byte, 1}, ChildProcess::Clock::now() + std::chrono::hours(1)), ChildIo::kCancelled);
}

TEST(ChildProcess, ADestroyedChildIsReapedAndAChildDiesWithItsParent) {
  pid_t pid = -1;
  {
    ChildProcess child = Fixture("ignore-term");
    ASSERT_EQ(ReadLine(child), "deaf");
    pid = child.Pid();
  }
  EXPECT_FALSE(IsOwnChild(pid)) << "neither running nor a zombie of this process";

  // The fixture starts a helper of its own and ends without ending it: the helper goes with it.
  ChildProcess parent = Fixture("grandchild");
  const std::string grandchild = ReadLine(parent);
  ASSERT_FALSE(grandchild.empty());
  parent.End();
  const pid_t orphan = std::stoi(grandchild);
  // Gone, or a zombie its new parent has not reaped yet.
  const auto giveUp = std::chrono::steady_clock::now() + 120s;
  std::string state = ProcessState(orphan);
  while (!state.empty() && state != "Z" && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(20ms);
    state = ProcessState(orphan);
  }
  EXPECT_TRUE(state.empty() || state == "Z") << "the grandchild " << orphan << " outlived its parent: " << state;

  // A program that cannot be started says why.
  ChildProcess missing("/nonexistent/program", {});
  EXPECT_FALSE(missing.Started());
  EXPECT_EQ(missing.StartFailure(), "No such file or directory");
}

}  // namespace
