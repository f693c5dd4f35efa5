// The window engine's calls reach the processor plug-in as the manager's own calls with the narrowed
// arguments; batch failures reach the engine's result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/engine_processor_link.h"
#include "app/spath_device_links.h"
#include "devctrl/cube_sdk_dll.h"
#include "devctrl/processor_fixtures.h"

namespace {

using devctrl_test::LoadedPlugin;
using EngineCall = std::function<void(IProcessorMgr&, RESULT_ITEM&)>;
using ManagerCall = std::function<void(CProcessorMgr&, RESULT_ITEM&)>;

// One request in two forms: engine goes through the link, manager calls the plug-in's manager
// directly. The direct form supplies the expected calls, so no case spells out the plug-in's
// recorded text.
struct LinkCase {
  const char* name;
  EngineCall engine;
  ManagerCall manager;
};

// Runs one call with a fresh result item and returns what the plug-in recorded for it. TakeCalls
// empties the record, so each run starts from nothing provided that earlier calls were taken too.
std::vector<std::string> CallsOf(LoadedPlugin& loaded, const std::function<void(RESULT_ITEM&)>& call) {
  RESULT_ITEM item;
  call(item);
  return loaded.plugin.TakeCalls();
}

}  // namespace

TEST(EngineProcessorLink, EngineCallsReachThePluginAsTheManagersNarrowedCalls) {
  const WND_RECT rect{1, 2, 3, 4};
  const std::vector<LinkCase> cases = {
      {"SetWndFlag gives up each output",
       [](IProcessorMgr& p, RESULT_ITEM& i) { p.SetWndFlag("P1", 4, {5, 6}, i); },
       [](CProcessorMgr& m, RESULT_ITEM& i) {
         // The engine's list {5, 6} becomes one manager call for each output, in list order; the
         // recorded calls are compared as a sequence, so 6 before 5 would fail.
         m.SetWndFlag("P1", 4, 5, i);
         m.SetWndFlag("P1", 4, 6, i);
       }},
      {"MoveWnd with the map (a split cell's new source)",
       [&](IProcessorMgr& p, RESULT_ITEM& i) { p.MoveWnd("P1", rect, 7, 9, 2, {{"signal", "{signal_handle=2,};"}}, i); },
       [&](CProcessorMgr& m, RESULT_ITEM& i) {
         // The manager takes the map by pointer where the engine passes it by value or reference,
         // so it needs a named object that lives through the call.
         const TEXT_MAP params{{"signal", "{signal_handle=2,};"}};
         m.MoveWnd("P1", rect, 7, 9, 2, &params, i);
       }},
      {"UpdateWnd with the map",
       [&](IProcessorMgr& p, RESULT_ITEM& i) { p.UpdateWnd("P1", 9, rect, 7, 2, {{"a", "b"}}, i); },
       [&](CProcessorMgr& m, RESULT_ITEM& i) {
         const TEXT_MAP params{{"a", "b"}};
         m.UpdateWnd("P1", 9, rect, 7, 2, &params, i);
       }},
      {"SetWndOption with no integers",
       [](IProcessorMgr& p, RESULT_ITEM& i) { p.SetWndOption("P1", {{"a", "b"}}, {{"c", "d"}}, i); },
       [](CProcessorMgr& m, RESULT_ITEM& i) { m.SetWndOption("P1", 0, 0, i); }},
      {"SendUserMsg with the stored pairs",
       [](IProcessorMgr& p, RESULT_ITEM& i) {
         std::int32_t style = 3;
         p.SendUserMsg("P1", 9, style, 2, {{"a", "b"}}, {{"c", "d"}}, i);
       },
       [](CProcessorMgr& m, RESULT_ITEM& i) {
         std::int32_t style = 3;
         PRO_TEXT_PAIR_LIST pairs{{"c", "d"}};
         m.SendUserMsg("P1", 9, &style, 2, {{"a", "b"}}, pairs, i);
       }},
      {"WinImageStop with its collected channel",
       [](IProcessorMgr& p, RESULT_ITEM& i) { p.WinImageStop(i, "P1", 9, 2, 3, true, 1); },
       [](CProcessorMgr& m, RESULT_ITEM& i) {
         // The engine's last argument, 1, reaches the manager as a style passed by address; the 0
         // before it and the true after it have no counterpart in the engine's call and are the
         // link's to supply.
         std::int32_t style = 1;
         m.WinImageStop("P1", 9, 2, 3, true, 0, &style, true, i);
       }},
      {"WinImageSetTop",
       [](IProcessorMgr& p, RESULT_ITEM& i) { p.WinImageSetTop(i, "P1", 9, 2, -1, 1); },
       [](CProcessorMgr& m, RESULT_ITEM& i) {
         // The engine's trailing -1 and 1 are expected as 0 and as the style 1, which moves ahead
         // of the 2: from 9, 2, -1, 1 to 9, style 1, 2, 0.
         std::int32_t style = 1;
         m.WinImageSetTop("P1", 9, &style, 2, 0, i);
       }},
  };
  LoadedPlugin loaded;
  loaded.plugin.Configure({"WinImageStop"}, "", 0);
  ASSERT_EQ(loaded.manager.AddProcessor("TestProcessor", "P1", "Kelto://1.2.3.4/x").code, 0u);
  // Drops what AddProcessor made the plug-in record; left in place, it would be counted in the
  // first case's direct calls but not in its linked ones.
  loaded.plugin.TakeCalls();
  CEngineProcessorLink link(loaded.manager);
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto direct = CallsOf(loaded, [&](RESULT_ITEM& i) { c.manager(loaded.manager, i); });
    const auto linked = CallsOf(loaded, [&](RESULT_ITEM& i) { c.engine(link, i); });
    // Two empty records would compare equal, so a case in which neither form reached the plug-in
    // must fail here.
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(linked, direct);
  }
}

TEST(EngineProcessorLink, AFailedPluginBatchReachesTheEnginesResultAndSuccessLeavesIt) {
  LoadedPlugin loaded;
  CEngineProcessorLink link(loaded.manager);
  RESULT_PAIR result{0, result_module::kServer};
  link.BeginBatch(result);
  link.EndBatch(result, 0, true);
  EXPECT_EQ(result, (RESULT_PAIR{0, result_module::kServer}));
  // The begin is recorded as "2" and the end as "3 0 1", which carries EndBatch's 0 and its true
  // as 1.
  EXPECT_EQ(loaded.plugin.TakeCalls(), (std::vector<std::string>{"2", "3 0 1"}));

  // From here the plug-in answers code 1. The result still holds code 0 from the successful batch,
  // so the 1 found below can only come from this begin.
  loaded.plugin.Configure({}, "", 1);
  link.BeginBatch(result);
  // Only the code is the plug-in's; the module stays the engine's kServer.
  EXPECT_EQ(result, (RESULT_PAIR{1, result_module::kServer}));
}

TEST(EngineProcessorLink, AnUnservedProcessorAnswersWithoutWritingTheItem) {
  LoadedPlugin loaded;
  CEngineProcessorLink link(loaded.manager);
  RESULT_ITEM item;
  // A marker: if the link wrote the item for a processor that was never added, the name or the
  // default result checked at the end would change.
  item.name = "kept";
  EXPECT_EQ(link.SetWndFlag("nobody", 1, {2, 3}, item), kNoProcessorPlugin);
  EXPECT_EQ(link.MoveWnd("nobody", {}, 0, 1, 2, {}, item), kNoProcessorPlugin);
  EXPECT_EQ(link.UpdateWnd("nobody", 1, {}, 0, 2, {}, item), kNoProcessorPlugin);
  EXPECT_EQ(item.name, "kept");
  EXPECT_EQ(item.result, RESULT_PAIR{});
}

// The signal-path finder binds the processors it describes through the same manager as the engine, and asks
// the library about unit inputs; without the links it gets the answers of a layer without either.
TEST(SPathDeviceLinks, TheFinderReachesTheProcessorManagerAndTheLibraryWhileTheLinksLive) {
  LoadedPlugin loaded;
  {
    // The links are in force for this object's lifetime, so the block's end is what takes them
    // away for the checks after it.
    CSPathDeviceLinks links(loaded.manager, CCubeSDKDll::Instance());
    // The cast gives both sides the same interface type, so the comparison shows that the finder
    // gets this very object.
    EXPECT_EQ(&SPathProcessorMgr(), static_cast<ISPathProcessorMgr*>(&links));
    EXPECT_EQ(SPathProcessorMgr().AddProcessor("TestProcessor", "P1", "Kelto://1.2.3.4/x").code, 0u);
    EXPECT_FALSE(loaded.plugin.TakeCalls().empty()) << "the plug-in connected the processor";
    EXPECT_EQ(SPathCubeLibrary().GetCubeResolutionInfo("no-such-unit", 1, 2), 1) << "an unknown unit needs one link";
  }
  // The plug-in and its manager are still alive here, so the error and the empty record show that
  // the call no longer gets to them. P2 is a new name, so the earlier binding of P1 plays no part.
  EXPECT_EQ(SPathProcessorMgr().AddProcessor("TestProcessor", "P2", "Kelto://1.2.3.4/x"),
            (RESULT_PAIR{0x1001, result_module::kServer}));
  EXPECT_TRUE(loaded.plugin.TakeCalls().empty());
}
