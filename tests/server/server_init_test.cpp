#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/option_file.h"
#include "server/debug_log.h"
#include "server/default_options.h"
#include "server/msg_broadcaster.h"
#include "server/server_init.h"
#include "test_support.h"

namespace {

class ReportLog : public CDebugLog {
 public:
  // Resetting the stream empties the caller's pointer too, because it is passed by reference.
  void LogWideStream(std::unique_ptr<std::ostringstream>& stream) override {
    reports.push_back(stream->str());
    stream.reset();
  }
  std::vector<std::string> reports;
};

// A component that notes its calls in a shared journal and answers Init with a preset result.
class JournalComponent : public IServerComponent {
 public:
  JournalComponent(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
  RESULT_PAIR Init() override {
    journal_.push_back("init " + name_);
    return result;
  }
  void Uninit() override { journal_.push_back("uninit " + name_); }
  // A first value of 0 counts as success, so an untouched component lets the start go on.
  RESULT_PAIR result{0, 0x10001};

 private:
  std::string name_;
  std::vector<std::string>& journal_;
};

class ServerInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFile = GetOptionFilePath();
    SetOptionFilePath(dir / "SERVERCONFIG.xml");
    SetDebugLog(log);
  }
  // A failed start leaves the broadcaster running, so it is stopped here before the options and
  // the log go away.
  void TearDown() override {
    broadcaster.Stop();
    ReleaseDefaultOptions();
    SetDebugLog(nullptr);
    SetOptionFilePath(previousFile);
  }
  JournalComponent& Part(int i) { return *parts[i]; }
  ServerComponents Components() {
    // The position decides the step: index i here must match kNames[i] and the name list that
    // builds parts.
    return {Part(0), Part(1), Part(2), Part(3), Part(4), Part(5), Part(6), Part(7), broadcaster};
  }
  // Expects exactly one report per start. The report begins with a line break, so element 0 is an
  // empty line and step i stands at i + 1.
  std::vector<std::string> ReportLines() const {
    EXPECT_EQ(log->reports.size(), 1u);
    std::vector<std::string> lines;
    std::istringstream in(log->reports.empty() ? "" : log->reports[0]);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  test_support::TempFolder temp;
  const std::filesystem::path dir = temp.Path();
  std::filesystem::path previousFile;
  std::shared_ptr<ReportLog> log = std::make_shared<ReportLog>();
  std::vector<std::string> journal;
  // Runs while the fixture is being constructed, so journal must stay declared above: members are
  // initialised in declaration order.
  std::vector<std::unique_ptr<JournalComponent>> parts = [this] {
    std::vector<std::unique_ptr<JournalComponent>> v;
    for (const char* n : {"controllers", "finder", "mdevice", "preview", "walls", "boards", "resources", "dispatcher"}) {
      v.push_back(std::make_unique<JournalComponent>(n, journal));
    }
    return v;
  }();
  CLORQMsgBroadcaster broadcaster;
};

const char* const kNames[] = {"CDeviceControllerMgr", "CSPathFinder",   "CMDeviceWall",     "CPreviewWall",
                              "CMultiWall",           "CZavQTX5000Mgr", "CLORQResourceMgr", "CLORQReqDispatcher"};
// The outer parentheses delimit the raw string and form no regex group. The two blanks at the end
// count, since regex_match compares the whole line.
const std::string kTime = R"( elapsed time=[0-9.e+-]+s\.  )";

TEST_F(ServerInitTest, CleanStartInitialisesInOrderAndReportsEveryStep) {
  const ServerInitOutcome outcome = ServerInit(Components());
  EXPECT_FALSE(outcome.Failed());
  EXPECT_EQ(journal, (std::vector<std::string>{"init controllers", "init finder", "init mdevice", "init preview",
                                               "init walls", "init boards", "init resources", "init dispatcher"}));
  const auto lines = ReportLines();
  // One empty line, eight steps, the total and the prompt make 11.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "");
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex(std::string(kNames[i]) + " init" + kTime))) << lines[i + 1];
  }
  EXPECT_TRUE(std::regex_match(lines[9], std::regex("server init" + kTime))) << lines[9];
  EXPECT_EQ(lines[10], "press q or Q to exit...");
  EXPECT_FALSE(broadcaster.IsRunning()) << "only the dispatcher starts the broadcaster on a clean start";
}

TEST_F(ServerInitTest, FailedStepStopsTheSequenceWithItsFailureLine) {
  struct Case {
    int failingStep;  // 0-based
    RESULT_PAIR result;
    // The pair reads as one hexadecimal number with the second value in front: {0x1001, 0x10001}
    // gives 10001 followed by 00001001. With a second value of 0 no leading zeros appear, so {1,
    // 0} gives just 1.
    const char* digits;
  };
  for (const Case& c : {Case{4, {0x1001, 0x10001}, "1000100001001"}, Case{6, {0x1000, 0x10001}, "1000100001000"},
                        Case{0, {1, 0}, "1"}}) {
    SCOPED_TRACE(c.failingStep);
    journal.clear();
    log->reports.clear();
    // Clears the failure that the previous case preset.
    for (auto& part : parts) part->result = {0, 0x10001};
    Part(c.failingStep).result = c.result;

    const ServerInitOutcome outcome = ServerInit(Components());
    EXPECT_EQ(outcome.failedStep, kNames[c.failingStep]);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(journal.size(), static_cast<std::size_t>(c.failingStep + 1));
    const auto lines = ReportLines();
    // For step 4 this is 8: the empty line, four finished steps, the failure, the total and the
    // prompt.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.failingStep + 4));
    const std::string failure = std::string(kNames[c.failingStep]) + R"( init failed\(0x)" + c.digits + R"(\)\.)" + kTime;
    EXPECT_TRUE(std::regex_match(lines[c.failingStep + 1], std::regex(failure))) << lines[c.failingStep + 1];
    EXPECT_TRUE(std::regex_match(lines[c.failingStep + 2], std::regex("server init" + kTime)));
    EXPECT_EQ(lines.back(), "press q or Q to exit...");
    EXPECT_TRUE(broadcaster.IsRunning()) << "a failed start still delivers messages to the operator window";
    // Otherwise the next case would find the broadcaster running from this one.
    broadcaster.Stop();
  }
}

TEST_F(ServerInitTest, ShutDownStopsTheBroadcasterFirstAndReleasesInOrder) {
  ServerInit(Components());
  broadcaster.Start();  // as the dispatcher's step does
  journal.clear();
  // Takes the place of the walls and notes whether the broadcaster still runs at the moment they
  // are released.
  class BroadcasterWatch : public IServerComponent {
   public:
    explicit BroadcasterWatch(CLORQMsgBroadcaster& b, std::vector<std::string>& j) : b_(b), j_(j) {}
    RESULT_PAIR Init() override { return {}; }
    void Uninit() override { j_.push_back(b_.IsRunning() ? "walls, broadcaster running" : "walls"); }

   private:
    CLORQMsgBroadcaster& b_;
    std::vector<std::string>& j_;
  } walls(broadcaster, journal);
  ServerComponents components{Part(0), Part(1), Part(2), Part(3), walls, Part(5), Part(6), Part(7), broadcaster};
  EXPECT_EQ(ServerUninit(components), 0);
  // This is not the reverse of the start: the resources, initialised seventh, are released last,
  // and mdevice goes before preview.
  EXPECT_EQ(journal, (std::vector<std::string>{"uninit dispatcher", "walls", "uninit boards", "uninit mdevice",
                                               "uninit preview", "uninit finder", "uninit controllers",
                                               "uninit resources"}));
}

TEST(ServerInitReport, ElapsedTimeIsPrintedLikePrintfG) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Six significant digits are kept, so 1234567 is rounded to 1.23457e+06.
  for (const Case& c : {Case{0, " elapsed time=0s.  "}, Case{0.015, " elapsed time=0.015s.  "},
                        Case{2.5, " elapsed time=2.5s.  "}, Case{1234567, " elapsed time=1.23457e+06s.  "}}) {
    EXPECT_EQ(ElapsedTimeText(c.seconds), c.text);
  }
}

}  // namespace
