/*
 * Tests how the dispatcher answers a window request that arrives as XML text. Window, Wall and
 * Request build the text; the fixture's Exec passes it to the dispatcher and flattens the result
 * and the user log into an Answer. Behind the dispatcher stands a stub engine that records its
 * calls and lets a window's index choose that window's outcome, so a test can compare which engine
 * method was reached with the statuses that came back. A failed window is expected to fail its
 * wall and the whole request.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/req_dispatcher.h"
#include "server/req_wnd_request.h"

namespace {

constexpr std::uint32_t kServer = 0x10001;

// Walls it knows answer each window with the status its request's index asks for: 0 succeeds, any other
// index fails with {0x3007, 0x10001}.
class StubEngine : public IWndRequestEngine {
 public:
  RESULT_PAIR ExecMDeviceWndRequest(INNER_ONLINE_USER_RESOURCE* user, std::vector<INNER_CREATE_WND_PARAM>& windows,
                                    std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) override {
    return Open("(multi-device)", user, windows, results);
  }
  bool IsPreviewModuleLoaded() override { return previewLoaded; }
  RESULT_PAIR ExecPreviewWndRequest(INNER_ONLINE_USER_RESOURCE* user, std::vector<INNER_CREATE_WND_PARAM>& windows,
                                    std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) override {
    return Open("(preview)", user, windows, results);
  }
  std::optional<RESULT_PAIR> OpenWallWnds(const std::string& wallId, INNER_ONLINE_USER_RESOURCE* user,
                                          std::vector<INNER_CREATE_WND_PARAM>& windows,
                                          std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) override {
    // An unknown wall returns before Open, so it leaves no entry in calls; the tests expect
    // nullopt to become status 0x2011.
    if (!walls.count(wallId)) return std::nullopt;
    return Open(wallId, user, windows, results);
  }

  RESULT_PAIR Open(const std::string& wall, INNER_ONLINE_USER_RESOURCE* user,
                   std::vector<INNER_CREATE_WND_PARAM>& windows, std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) {
    // One entry per call, not per window: two windows for w1 give "ZEMB_VWALL.w1 by ZEMB_CLIENT.op
    // x2". The tests compare these strings exactly, so the format can't change here alone.
    calls.push_back(wall + " by " + (user ? user->oid : "nobody") + " x" + std::to_string(windows.size()));
    for (const auto& window : windows) {
      WND_OPRESULT_WINDOW_STATUSTREE result;
      result.index = window.index;
      result.handle = 100 + window.index;
      result.status = window.index == 0 ? RESULT_PAIR{0, kServer} : RESULT_PAIR{0x3007, kServer};
      results.push_back(result);
    }
    // Success even when a window failed, so a wall status of 1 has to come from the window results
    // and not from this value.
    return {0, kServer};
  }

  std::set<std::string> walls{"ZEMB_VWALL.w1", "ZEMB_VWALL.w2"};
  bool previewLoaded = false;
  std::vector<std::string> calls;
};

std::string Window(int index) {
  return "<item type=\"WT_DSP\" index=\"" + std::to_string(index) +
         "\"><left>0</left><top>0</top><width>100</width><height>100</height></item>";
}

// oidAttribute is pasted right after the tag name, so it must bring its own leading space; an
// empty string makes an item without an oid.
std::string Wall(const std::string& oidAttribute, const std::vector<int>& indexes) {
  std::string windows;
  for (int index : indexes) windows += Window(index);
  return "<item" + oidAttribute + "><window>" + windows + "</window></item>";
}

std::string Request(const std::string& walls) { return "<request version=\"1\"><record>" + walls + "</record></request>"; }

class WndRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user.oid = "ZEMB_CLIENT.op";
    dispatcher.SetWndRequestEngine(engine);
  }
  // The answer as the client would read it: per wall its oid and status, and the window statuses.
  struct Answer {
    RESULT_PAIR status;
    std::vector<WALL_WND_OPRESULT<WND_OPRESULT_INDEX>> walls;
    // Taken from the user log, apart from the answer's own status, so that tests can check that
    // the two agree.
    RESULT_PAIR logged;
    std::size_t loggedWalls = 0;
  };
  Answer Exec(const std::string& text) {
    std::unique_ptr<CMD_RESULT> result;
    std::unique_ptr<INNER_USERLOG> userLog;
    dispatcher.ExecWndRequest(&user, text, text.size(), result, userLog);
    Answer answer;
    auto* detail = dynamic_cast<CMD_RESULT_DETAIL<WALL_WND_RESULTS>*>(result.get());
    auto* log = dynamic_cast<WALLS_USERLOG*>(userLog.get());
    // EXPECT, because gtest's fatal ASSERT macros return without a value and don't compile in a
    // function that returns Answer. The check below then keeps a null pointer from being used.
    EXPECT_NE(detail, nullptr);
    EXPECT_NE(log, nullptr);
    if (!detail || !log) return answer;
    answer.status = detail->status;
    answer.walls = detail->detail;
    answer.logged = log->result;
    answer.loggedWalls = log->detail.size();
    // Whatever the test is about, its answer must also serialise to XML that parses.
    std::ostringstream xml;
    detail->WriteXml(xml);
    EXPECT_TRUE(pugi::xml_document().load_string(xml.str().c_str())) << xml.str();
    return answer;
  }

  INNER_ONLINE_USER_RESOURCE user;
  std::shared_ptr<StubEngine> engine = std::make_shared<StubEngine>();
  CLORQReqDispatcher dispatcher;
};

// Wall w1 is named twice and gives two engine calls and two answers, not a merged one. The item
// without an oid goes to the multi-device call. DVR_WALL_ID succeeds with no windows and no engine
// call, hence four calls for five walls, though five are logged.
TEST_F(WndRequestTest, EachItemGoesToTheEngineOfItsWall) {
  engine->previewLoaded = true;
  Answer answer = Exec(Request(Wall(" oid=\"ZEMB_VWALL.w1\"", {0}) + Wall(" oid=\"ZEMB_VWALL.w1\"", {0, 0}) +
                               Wall("", {0}) + Wall(" oid=\"PREVIEW_ID\"", {0}) + Wall(" oid=\"DVR_WALL_ID\"", {0})));
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"ZEMB_VWALL.w1 by ZEMB_CLIENT.op x1", "ZEMB_VWALL.w1 by ZEMB_CLIENT.op x2",
                                                     "(multi-device) by ZEMB_CLIENT.op x1", "(preview) by ZEMB_CLIENT.op x1"}));
  ASSERT_EQ(answer.walls.size(), 5u);
  EXPECT_EQ(answer.loggedWalls, 5u);
  EXPECT_EQ(answer.walls[0].window.size(), 1u);
  EXPECT_EQ(answer.walls[1].window.size(), 2u);
  EXPECT_EQ(answer.walls[2].oid, "");
  EXPECT_EQ(answer.walls[4].oid, "DVR_WALL_ID");
  EXPECT_EQ(answer.walls[4].status, RESULT_PAIR(0, kServer));
  EXPECT_TRUE(answer.walls[4].window.empty());
  EXPECT_EQ(answer.status, RESULT_PAIR(0, kServer));
  EXPECT_EQ(answer.logged, RESULT_PAIR(0, kServer));
}

// The stub fails index 7 with 0x3007 and gives it handle 100 + 7 = 107. That code stays on the
// window, while the wall and the whole answer report 1; w2 is still opened and stays at 0.
TEST_F(WndRequestTest, OneFailedWindowFailsItsWallButKeepsItsOwnStatus) {
  Answer answer = Exec(Request(Wall(" oid=\"ZEMB_VWALL.w1\"", {0, 7}) + Wall(" oid=\"ZEMB_VWALL.w2\"", {0})));
  ASSERT_EQ(answer.walls.size(), 2u);
  EXPECT_EQ(answer.walls[0].status, RESULT_PAIR(1, kServer));
  ASSERT_EQ(answer.walls[0].window.size(), 2u);
  EXPECT_EQ(answer.walls[0].window[0].status, RESULT_PAIR(0, kServer));
  EXPECT_EQ(answer.walls[0].window[1].status, RESULT_PAIR(0x3007, kServer));
  EXPECT_EQ(answer.walls[0].window[1].index, 7);
  EXPECT_EQ(answer.walls[0].window[1].handle, 107);
  EXPECT_EQ(answer.walls[1].status, RESULT_PAIR(0, kServer));
  EXPECT_EQ(answer.status, RESULT_PAIR(1, kServer));
  EXPECT_EQ(answer.logged, RESULT_PAIR(1, kServer));
}

TEST_F(WndRequestTest, WallsTheEngineCannotServeAreRefused) {
  engine->previewLoaded = false;
  Answer answer = Exec(Request(Wall(" oid=\"ZEMB_VWALL.nowhere\"", {0}) + Wall(" oid=\"PREVIEW_ID\"", {0, 3})));
  // The stub doesn't know the first wall and reports no preview module for the second, so neither
  // request gets as far as Open.
  EXPECT_TRUE(engine->calls.empty());
  ASSERT_EQ(answer.walls.size(), 2u);
  EXPECT_EQ(answer.walls[0].status, RESULT_PAIR(0x2011, kServer));
  EXPECT_TRUE(answer.walls[0].window.empty());
  // Without a preview module each window fails on its own, and the wall with them.
  EXPECT_EQ(answer.walls[1].status, RESULT_PAIR(1, kServer));
  ASSERT_EQ(answer.walls[1].window.size(), 2u);
  for (const auto& window : answer.walls[1].window) EXPECT_EQ(window.status, RESULT_PAIR(0x1016, kServer));
  EXPECT_EQ(answer.walls[1].window[1].index, 3);
  EXPECT_EQ(answer.status, RESULT_PAIR(1, kServer));
}

// The fixture's own pointer keeps the stub alive after the dispatcher drops it, so calls can still
// be checked. Even the item without an oid gets 0x2011 here, though with an engine it goes to the
// multi-device call.
TEST_F(WndRequestTest, WithoutAnEngineEveryWallIsUnknown) {
  dispatcher.SetWndRequestEngine(nullptr);
  Answer answer = Exec(Request(Wall(" oid=\"ZEMB_VWALL.w1\"", {0}) + Wall("", {0})));
  ASSERT_EQ(answer.walls.size(), 2u);
  EXPECT_EQ(answer.walls[0].status, RESULT_PAIR(0x2011, kServer));
  EXPECT_EQ(answer.walls[1].status, RESULT_PAIR(0x2011, kServer));
  EXPECT_TRUE(engine->calls.empty());
}

// Covers empty text, plain words, unclosed tags and two control bytes; each must give 0x1012 in
// the answer and the log alike.
TEST_F(WndRequestTest, TextThatIsNoRequestIsAnError) {
  for (const std::string& text : std::vector<std::string>{"", "not xml", "<request><record>", std::string("\x01\x02", 2)}) {
    Answer answer = Exec(text);
    EXPECT_TRUE(answer.walls.empty()) << text;
    EXPECT_EQ(answer.status, RESULT_PAIR(0x1012, kServer)) << text;
    EXPECT_EQ(answer.logged, RESULT_PAIR(0x1012, kServer)) << text;
  }
  // A request that is well-formed but names no wall opens nothing and succeeds.
  Answer empty = Exec(Request(""));
  EXPECT_TRUE(empty.walls.empty());
  EXPECT_EQ(empty.status, RESULT_PAIR(0, kServer));
}

}  // namespace
