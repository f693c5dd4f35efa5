// When the process has no descriptor left, what needs one fails with the system's reason, told where the
// operator sees it, and nothing throws: a TCP matrix's connection, a matrix model's script process; and
// once descriptors are free again, both work. A matrix on UDP needs none of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "bad_matrix_scripts.h"
#include "devctrl/matrix_script_process.h"
#include "devctrl/tcp_port.h"
#include "devctrl/udp_port.h"
#include "devctrl_fixtures.h"
#include "sim/matrix_net_sim.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using platform::DEVICE_NOTICE;
using platform::DeviceFault;
using platform::DeviceKind;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// The sanitizers' check of a virtual call opens a pipe to see whether memory can be read, and reports a fault
// when it cannot.
constexpr const char* kNeedsDescriptors = "the sanitizers need descriptors of their own to check a call";

// While it lives, the process may open no more descriptors than those given: its soft limit is the number
// above the lowest free ones, however earlier cases left holes among the open descriptors.
class NoDescriptorsLeft {
 public:
  explicit NoDescriptorsLeft(int more = 0) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    std::vector<int> free;
    for (int i = 0; i <= more; ++i) free.push_back(::dup(0));
    for (const int fd : free) ::close(fd);
    rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(free.back());
    ::setrlimit(RLIMIT_NOFILE, &limited);
  }
  ~NoDescriptorsLeft() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
  NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

 private:
  rlimit saved_{};
};

// While it lives, every descriptor number below the given one is open, so that a soft limit just above the
// lowest free number leaves a reserve of several.
class LowNumbersTaken {
 public:
  explicit LowNumbersTaken(int below) {
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < below;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
      taken_.push_back(fd);
    }
  }
  ~LowNumbersTaken() {
    for (const int fd : taken_) ::close(fd);
  }
  LowNumbersTaken(const LowNumbersTaken&) = delete;
  LowNumbersTaken& operator=(const LowNumbersTaken&) = delete;

 private:
  std::vector<int> taken_;
};

TEST(DescriptorExhaustion, ATcpMatrixAndAScriptProcessFailWithTheReasonAndWorkOnceDescriptorsAreFree) {
  if (kSanitized) GTEST_SKIP() << kNeedsDescriptors;
  const std::string script = bad_matrix_scripts::MakeCode("code = 'S';");
  test_support::DeviceNoticeCapture notices;
  sim::MatrixTcpSimulator matrix;
  TCP_TIMING timing;
  timing.connect = 60s;
  // Made as an attach makes it.
  CTCP link(timing);
  link.SetDeviceOid("ZEMB_MATRIX.starved");
  CMatrixScriptProcess process;
  MATRIX_SCRIPT_BUILD built;
  const std::string command = "1V1.";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
  link.Open(matrix.ControlString());
  {
    const NoDescriptorsLeft none;
    EXPECT_FALSE(link.Send(bytes));
    built = process.Build(1, script, MATRIX_SCRIPT_LIMITS{});
  }
  const std::string port = "TCP://127.0.0.1:" + std::to_string(matrix.Port());
  EXPECT_EQ(notices.Take(), (std::vector<DEVICE_NOTICE>{{DeviceKind::kMatrix, "ZEMB_MATRIX.starved", port,
                                                         DeviceFault::kCannotConnect, "Too many open files", false,
                                                         "打开的文件过多"}}));
  EXPECT_EQ(built.failure, "the script process " + MatrixScriptHostProgram().string() +
                               " could not be started: Too many open files");
  EXPECT_TRUE(built.transient);

  EXPECT_TRUE(link.Send(bytes));
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 60s));
  EXPECT_TRUE(process.Build(1, script, MATRIX_SCRIPT_LIMITS{}).Ok());
}

// The window's toolkit aborts the program when it finds no descriptor for its own needs: a matrix link leaves
// it a reserve, and fails with the reason when only the reserve is left.
TEST(DescriptorExhaustion, ATcpMatrixLeavesTheRestOfTheProgramItsReserve) {
  if (kSanitized) GTEST_SKIP() << kNeedsDescriptors;
  test_support::DeviceNoticeCapture notices;
  sim::MatrixTcpSimulator matrix;
  CTCP link;
  link.SetDeviceOid("ZEMB_MATRIX.reserve");
  link.Open(matrix.ControlString());
  const std::string command = "1V1.";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
  {
    // A limit of 34 or more leaves a reserve of 8 or more: the connection's number falls in it, the pipe's two
    // numbers are below the limit.
    const LowNumbersTaken low(32);
    const NoDescriptorsLeft fewLeft(2);
    EXPECT_FALSE(link.Send(bytes));
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0) << "the reserve is the program's";
    ::close(pipe[0]);
    ::close(pipe[1]);
  }
  const std::vector<DEVICE_NOTICE> told = notices.Take();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.front().fault, DeviceFault::kCannotConnect);
  EXPECT_EQ(told.front().detail, "Too many open files");
  EXPECT_TRUE(link.Send(bytes));
}

TEST(DescriptorExhaustion, AThousandUdpMatricesTakeNoDescriptorOfTheirOwn) {
  if (kSanitized) GTEST_SKIP() << kNeedsDescriptors;
  sim::MatrixUdpSimulator matrix;
  const std::string command = "1V1.";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
  CUDP first;
  ASSERT_TRUE(first.Open(matrix.ControlString()));
  ASSERT_TRUE(first.Send(bytes));  // the process's UDP socket is there
  std::vector<std::unique_ptr<CUDP>> links;
  std::size_t sent = 0;
  {
    const NoDescriptorsLeft none;
    for (int i = 0; i < 1000; ++i) {
      links.push_back(std::make_unique<CUDP>());
      links.back()->Open(matrix.ControlString());
      sent += links.back()->Send(bytes) ? 1 : 0;
    }
  }
  EXPECT_EQ(sent, links.size());
}

}  // namespace
