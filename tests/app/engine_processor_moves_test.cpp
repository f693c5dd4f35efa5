// Processor windows moved between displays on a wall whose processor is bound as the program binds it, by its
// OID, to the test plug-in through the real processor manager and the engine's link to it: a move reaches
// the plug-in on the displays it addresses, a display no plug-in serves fails the move, which is undone,
// and after opening, moving and closing the plug-in keeps no window and no channel of the engine's.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine_processor_link.h"
#include "core/string_utils.h"
#include "devctrl/processor_fixtures.h"
#include "tests/wall/open_close_fixture.h"
#include "wall/wall_codes.h"

namespace {

using devctrl_test::LoadedPlugin;

class EngineProcessorMoves : public OpenCloseTest {
 protected:
  EngineProcessorMoves() {
    loaded.plugin.SetEntryAnswer({0, result_module::kServer});
    services.processors = &link;
  }
  // The engines go before the manager and the link they use.
  ~EngineProcessorMoves() override { manager.reset(); }

  // Binds the processor as the program does.
  void Bind(const std::string& processor) {
    ASSERT_EQ(loaded.manager.AddProcessor("Morvane Zav5000", processor, "ctl://" + processor).code, 0u);
  }
  // The plug-in's calls since the last look, its windows and channels followed.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls = loaded.plugin.TakeCalls();
    for (const std::string& call : calls) Follow(call);
    return calls;
  }
  // The calls of one entry, without their rectangles and styles: "<entry> <name> <window>" and, for opening
  // and updating, the parameters.
  std::vector<std::string> WindowCalls() {
    std::vector<std::string> out;
    for (const std::string& call : Calls()) {
      const std::vector<std::string> words = SplitNonEmpty(call, ' ');
      if (words[0] == "13") out.push_back("13 " + words[1] + " " + words[6] + " " + words[7]);
      if (words[0] == "15") out.push_back("15 " + words[1] + " " + words[2] + " " + words[4]);
      if (words[0] == "16") out.push_back(call);
    }
    return out;
  }
  std::int32_t OnlyDevId(CWall& wall) {
    const std::int32_t id = DevId(wall);
    EXPECT_NE(id, -1);
    return id;
  }

  LoadedPlugin loaded;
  CEngineProcessorLink link{loaded.manager};
  std::set<std::string> registered;  // "<name> <window>" opened and not closed
  std::set<std::string> switched;    // "<name> <input>><output>" switched and not given up

 private:
  void Follow(const std::string& call) {
    const std::vector<std::string> words = SplitNonEmpty(call, ' ');
    if (words[0] == "13") registered.insert(words[1] + " " + words[6]);
    if (words[0] == "16") registered.erase(words[1] + " " + words[2]);
    if (words[0] == "18") {
      const std::size_t arrow = words[2].find('>');
      for (const std::string& output : SplitNonEmpty(words[2].substr(arrow + 1), ',')) {
        switched.insert(words[1] + " " + words[2].substr(0, arrow) + ">" + output);
      }
    }
    if (words[0] == "19") switched.erase(words[1] + " " + words[2] + ">" + words[3]);
  }
};

// An IP-video window opened on display 0 moves over both displays, then onto display 1 alone: the displays it
// keeps are updated and the new one opened, each with the window's parameters of the processor, the one it
// leaves closed; closed, it leaves nothing on the plug-in.
TEST_F(EngineProcessorMoves, APerDisplayMoveReachesThePlugInOnEachDisplayAndNothingStaysAfterTheClose) {
  signalType = sigtype::kIpVideo;
  const auto wall = ZavWall();
  Bind(kZav);
  Calls();
  ASSERT_EQ(Open(*wall, {Request(31, wndtype::kDnp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results.at(0).handle;
  const std::string wnd = std::to_string(OnlyDevId(*wall));
  const std::vector<std::string> opened = WindowCalls();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("13 " + std::string(kZav) + " " + wnd + " ", 0), 0u) << opened[0];

  // The parameters as the plug-in prints them, "key=value;" each; the source's ends with ";" of its own.
  const auto params = [](const std::string& outports) {
    return "CollectChannel=1;collect=" + std::string(kZav) + ";outport=" + outports +
           ";signal={signal_handle=0,model=,};;type=IPVIDEO;";
  };
  ASSERT_EQ(MoveTo(*wall, id, {0, 0, 200, 100}), wallcode::kOk);
  EXPECT_EQ(WindowCalls(), (std::vector<std::string>{"15 " + displays[0] + " " + wnd + " " + params("1,2,"),
                                                     "13 " + displays[1] + " " + wnd + " " + params("1,2,")}));
  ASSERT_EQ(MoveTo(*wall, id, {100, 0, 100, 100}), wallcode::kOk);
  EXPECT_EQ(WindowCalls(), (std::vector<std::string>{"15 " + displays[1] + " " + wnd + " " + params("2,"),
                                                     "16 " + displays[0] + " " + wnd}));

  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  Calls();
  EXPECT_TRUE(registered.empty()) << *registered.begin();
  EXPECT_TRUE(switched.empty()) << *switched.begin();
  EXPECT_TRUE(graph.AllFree());
}

// The third cell shows the display of a processor that is not bound: a move there reaches no plug-in, fails
// and is undone, the window back on display 0 and the channel its new route took given up; closed, it leaves
// nothing on the plug-in.
TEST_F(EngineProcessorMoves, AMoveOntoADisplayNoPlugInServesFailsAndIsUndone) {
  const auto wall = ZavWall(true);
  Bind(kZav);
  ASSERT_EQ(Open(*wall, {Request(31, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results.at(0).handle;
  const std::string wnd = std::to_string(OnlyDevId(*wall));
  Calls();
  const std::set<std::string> channels = switched;
  const auto uses = Uses();

  EXPECT_EQ(MoveTo(*wall, id, {200, 0, 100, 100}), wallcode::Result(wallcode::kOperationRefused));
  ExpectMoveUndoneAfter(kNoProcessorPlugin);
  const std::vector<std::string> calls = WindowCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "16 " + displays[0] + " " + wnd), calls.end());
  EXPECT_EQ(calls.back().rfind("13 " + displays[0] + " " + wnd, 0), 0u) << "opened again where it was";
  EXPECT_EQ(switched, channels);
  EXPECT_EQ(Uses(), uses);
  EXPECT_EQ(Places(*wall), (std::map<std::int32_t, WND_RECT>{{id, {0, 0, 100, 100}}}));
  EXPECT_TRUE(MessageCodes().empty());

  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  Calls();
  EXPECT_TRUE(registered.empty()) << *registered.begin();
  EXPECT_TRUE(switched.empty()) << *switched.begin();
  EXPECT_TRUE(graph.AllFree());
}

}  // namespace
