/*
 * Calls the functions of the host interface in a process where no server was started and fixes
 * what they answer then: lookups find nothing, the link reports no module and a broadcast leaves
 * its messages alone. There is no fixture, so the tests that install a debug log or publish a
 * configuration undo this themselves. A last test covers the built-in administrator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server/host_interface.h"
#include "server/local_admin_user.h"
#include "server/startup_config.h"

namespace {

TEST(HostInterface, SignalOutputConversionReplacesOnlyCodesWithAPair) {
  struct Case {
    std::int32_t in, out;
  };
  // The conversion is a single step: 17 becomes 3 and stays 3, although 3 as input becomes 7.
  for (const Case& c : {Case{6, 2}, Case{5, 2}, Case{17, 3}, Case{3, 7}, Case{16, 16}, Case{9, 9}, Case{255, 255}}) {
    std::int32_t code = c.in;
    LORQConvertAPSignalOut(&code);
    EXPECT_EQ(code, c.out) << c.in;
  }
  // A null pointer has to be accepted without a crash.
  LORQConvertAPSignalOut(nullptr);
}

TEST(HostInterface, LookupsReportNotFoundAndLeaveTheirOutputs) {
  const auto preset = std::make_shared<LORQ_RESOURCE>("ZEMB_SIGNAL.preset", 3, "preset");
  // Starting from a filled pointer shows that a failed lookup neither clears nor replaces it.
  LORQ_RESOURCE_PTR resource = preset;
  EXPECT_EQ(GetLORQResouce(3, "ZEMB_SIGNAL.none", resource), RESULT_PAIR(0x2006, 0x10001));
  EXPECT_EQ(GetLORQResouceEx(3, "ZEMB_SIGNAL.none", 0, resource), RESULT_PAIR(0x2006, 0x10001));
  EXPECT_EQ(InterGetLORQResouceEx(3, "ZEMB_SIGNAL.none", 1, true, false, resource), RESULT_PAIR(0x2006, 0x10001));
  EXPECT_EQ(resource, preset);

  std::string text = "kept";
  const std::string name = "n";
  // An empty key list or a null first key yields code 0 although text stays as it was, so code 0
  // alone does not mean that data was delivered.
  EXPECT_EQ(GetDataFromResouce("SCRIPT_MATRIX", {}, text), RESULT_PAIR(0, 0));
  EXPECT_EQ(GetDataFromResouce("SCRIPT_MATRIX", {nullptr, &name}, text), RESULT_PAIR(0, 0));
  EXPECT_NE(GetDataFromResouce("SCRIPT_MATRIX", {&name}, text).code, 0u);
  EXPECT_EQ(text, "kept");
}

TEST(HostInterface, LinkAnswersThatNoModuleIsLoaded) {
  EXPECT_EQ(LORQ2KIRRegisterRecvFunc(nullptr, nullptr), RESULT_PAIR(0x1001, 0));
  EXPECT_EQ(LORQ2KIRRegisterSendFunc(nullptr, nullptr), RESULT_PAIR(0x1001, 0));
  EXPECT_EQ(LORQ2KIRSendData("RES_DATA", "<x/>"), RESULT_PAIR(0x1001, 0));
  EXPECT_FALSE(LORQ2KIRIsNormal());
}

TEST(HostInterface, OfflineDebugIsOffBeforeServerInitialisation) { EXPECT_FALSE(IsOffLineDebug()); }

TEST(HostInterface, BroadcastBeforeTheBroadcasterRunsLeavesTheMessagesWithTheCaller) {
  VMSG_LIST messages;
  messages.push_back(std::make_unique<MSG_RESOURCE>());
  BroadcastLORQMsg(messages);
  ASSERT_EQ(messages.size(), 1u);
  // The size alone would not show a message moved out of its slot, which would leave a null
  // pointer behind.
  EXPECT_TRUE(messages.front());
}

TEST(HostInterface, CreatedDebugLogForwardsToTheProcessLog) {
  std::unique_ptr<CDebugLog> agent(CreateDebugLog());
  ASSERT_TRUE(agent);
  struct Capture : CDebugLog {
    void LogText(const char* text) override { seen += text; }
    std::string seen;
  };
  auto log = std::make_shared<Capture>();
  SetDebugLog(log);
  agent->LogText("from a module");
  SetDebugLog(nullptr);
  // The log is still alive through the test's own pointer, so the missing text proves that the
  // agent follows the process log instead of keeping the one it used before.
  agent->LogText("after release");
  EXPECT_EQ(log->seen, "from a module");
}

TEST(HostInterface, WorkPathIsThePublishedWorkFolder) {
  StartupConfig config;
  config.workFolder = "/opt/zemb/";
  PublishStartupConfig(config);
  EXPECT_STREQ(GetZEMBWorkPath(), "/opt/zemb/");
  // Clears the folder for later tests. EXPECT_STREQ tells null from an empty string, so the path
  // must never be null here.
  PublishStartupConfig({});
  EXPECT_STREQ(GetZEMBWorkPath(), "");
}

TEST(LocalAdminUser, IsTheLocalAdministratorOnAConnectionNoPeerCanHave) {
  const auto& user = LocalAdminUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->oid, "ZEMB_CLIENT.admin");
  EXPECT_EQ(user->type, 2);
  EXPECT_EQ(user->name, "admin");
  EXPECT_EQ(user->level, -1);
  EXPECT_EQ(user->clienthandle, kLocalOperatorConnection);
  EXPECT_EQ(user->address, "");
  // Compares addresses: repeated calls must give the same object, not an equal copy.
  EXPECT_EQ(LocalAdminUser().get(), user.get());
}

}  // namespace
