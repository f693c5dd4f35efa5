/*
 * Drives CProcessorMgr against a real test plug-in and checks which plug-in entries a call reaches
 * and what the caller gets back. The first tests cover reading processor.xml and resolving its
 * item paths. The later ones bind a processor name, run the shared table of operations on it and
 * compare the text lines the plug-in recorded, for bound, unbound, display, offline and unloaded
 * names. Taking the record also empties it, so the order of the checks within a test matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "devctrl/processor_config.h"
#include "processor_fixtures.h"

namespace {

using devctrl_test::LoadedPlugin;
using devctrl_test::ProcessorFolder;
using Calls = std::vector<std::string>;

constexpr RESULT_PAIR kUnbound{0x1001, 0x10001};
constexpr RESULT_PAIR kDone{0, 0x10001};
// Has to equal the default of the plug-in's entryAnswer, since LoadedPlugin's Configure call
// leaves that setting alone.
constexpr RESULT_PAIR kPluginAnswer{0x77, 0x10001};  // what the test plug-in's window entries answer

// One processor.xml and what the manager makes of it. The batch result is expected from both
// BeginBatch and EndBatch: success when nothing is listed, {1, 0x10001} when a listed plug-in is
// not loaded.
struct ConfigCase {
  const char* what;
  const char* xml;  // nullptr: no file
  std::vector<std::string> plugins;  // below the work folder
  RESULT_PAIR batch;
};

// A file that does not parse lists nothing, even if one of its items was complete. Items are
// judged after ".." is resolved: "\p\..\..\x.so" climbs above the work folder and is dropped,
// while "\p\..\c.so" ends as "c.so" and stays.
TEST(ProcessorConfig, ListsOnlyItemsInsideTheWorkFolder) {
  const ConfigCase cases[] = {
      {"missing file", nullptr, {}, kDone},
      {"malformed file", "<processor><processorConfig><item>a.so</item>", {}, kDone},
      {"no list", "<processor version=\"2\"><other/></processor>", {}, kDone},
      {"two items, never loaded",
       "<x><processorConfig><item>\\p\\a.so</item><item>/p/b.so</item></processorConfig></x>",
       {"p/a.so", "p/b.so"},
       {1, 0x10001}},
      {"other children before the items",
       "<x><processorConfig><other>z.so</other><!-- note --><item>\\a.so</item><item>b.so</item>"
       "</processorConfig></x>",
       {"a.so", "b.so"},
       {1, 0x10001}},
      {"paths outside the work folder",
       "<x><processorConfig><item>\\..\\outside.so</item><item>\\p\\..\\..\\x.so</item><item></item>"
       "<item>\\escape\\libtestproc.so</item><item>\\p\\..\\c.so</item></processorConfig></x>",
       {"c.so"},
       {1, 0x10001}},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessorFolder folder(c.xml);
    // A link inside the folder that leads to a loadable plug-in outside it.
    test_support::TempFolder outside;
    // The target is a real plug-in, so leaving it out of the list must come from the path check
    // and not from a failed load.
    std::filesystem::copy_file(ZEMB_TEST_PROCESSOR_PLUGIN, outside.Path() / "libtestproc.so");
    std::filesystem::create_directory_symlink(outside.Path(), folder.Folder() / "escape");

    CProcessorMgr manager(PROCESSOR_MGR_OPTIONS{folder.Folder(), [] { return false; }});
    std::vector<std::string> listed;
    // The relative path is worked out on the text alone, which keeps the expected lists
    // independent of where the temporary folder lies and follows no links.
    for (const auto& path : manager.PluginPaths()) listed.push_back(path.lexically_relative(folder.Folder()).string());
    EXPECT_EQ(listed, c.plugins);
    // The paths that remain name files that were never created, so each stays listed but not
    // loaded.
    for (const bool loaded : manager.PluginsLoaded()) EXPECT_FALSE(loaded);
    EXPECT_EQ(manager.BeginBatch(), c.batch);
    EXPECT_EQ(manager.EndBatch(true, 0), c.batch);
  }
}

TEST(ProcessorConfig, ResolvesItemsAsWrittenForTheWindowsProgram) {
  test_support::TempFolder work;
  EXPECT_EQ(ResolvePluginPath(work.Path(), "\\plugins\\a.so"), work.Path() / "plugins" / "a.so");
  EXPECT_EQ(ResolvePluginPath(work.Path(), "plugins/a.so"), work.Path() / "plugins" / "a.so");
  // Joining an absolute path with the filesystem "/" operator would replace the work folder
  // altogether, so the leading separator has to go first.
  EXPECT_EQ(ResolvePluginPath(work.Path(), "/usr/lib/a.so"), work.Path() / "usr" / "lib" / "a.so");
  // An item that names the work folder itself, or its parent, gives an empty path.
  EXPECT_TRUE(ResolvePluginPath(work.Path(), "\\").empty());
  EXPECT_TRUE(ResolvePluginPath(work.Path(), "..").empty());
}

// One call of every per-processor operation on a name, with a fresh item; returns the result as text.
struct Operation {
  const char* name;
  std::function<RESULT_PAIR(CProcessorMgr&, const std::string&, RESULT_ITEM&)> call;
};

// The order is part of the contract: BoundNamesReachTheirPluginsEntries pairs its expected lines
// with this table by index. A new operation needs a line at the same position there.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"OpenWnd",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) {
         // The rectangle goes in as left, top, width, height and reaches the plug-in as edges:
         // {10, 20, 30, 40} is recorded as 10,20,40,60. The numbers 1, 7, 2 arrive as style 1,
         // window 7, kind 2, which the plug-in records in the order "1 2 7".
         return m.OpenWnd(n, {10, 20, 30, 40}, 1, 7, 2, {{"k", "v"}}, i);
       }},
      {"MoveWnd",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) {
         const TEXT_MAP params{{"k", "v"}};
         return m.MoveWnd(n, {1, 2, 3, 4}, 1, 7, 2, &params, i);
       }},
      {"UpdateWnd",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) {
         // The null parameters show up as "-" in the plug-in's record, unlike an empty map, which
         // would leave no text.
         return m.UpdateWnd(n, 7, {0, 0, 8, 9}, 1, 2, nullptr, i);
       }},
      {"CloseWnd", [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) { return m.CloseWnd(n, 7, i); }},
      {"ClearWnds", [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) { return m.ClearWnds(n, i); }},
      {"SwitchChannel",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) { return m.SwitchChannel(n, 3, {1, 2}, i); }},
      {"SetWndFlag", [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) { return m.SetWndFlag(n, 4, 5, i); }},
      {"SetWndOption",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) { return m.SetWndOption(n, 4, 5, i); }},
      {"ShowAllWin", [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) { return m.ShowAllWin(n, i); }},
      {"SendUserMsg",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) {
         std::int32_t style = 1;
         PRO_TEXT_PAIR_LIST pairs{{"a", "b"}};
         // The manager adds a pair of its own behind the caller's, so the plug-in sees
         // [a=b][SVR.NoUserDefinedMsg=].
         return m.SendUserMsg(n, 7, &style, 2, {}, pairs, i);
       }},
      {"WinImageSetTop",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) {
         std::int32_t style = 1;
         // The last 7 is the signal type, which the plug-in receives as the text "HDMI".
         return m.WinImageSetTop(n, 7, &style, 2, 7, i);
       }},
      {"WinImageStop",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) {
         std::int32_t style = 1;
         return m.WinImageStop(n, 7, 2, 3, true, 7, &style, true, i);
       }},
      {"GetWndStatus",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) { return m.GetWndStatus(n, {{"signal", "1"}}, i); }},
      {"SetDeviceValue",
       [](CProcessorMgr& m, const std::string& n, RESULT_ITEM& i) {
         const TEXT_MAP value{{"AudioChannels", "CollectChannel"}};
         return m.SetDeviceValue(n, &value, i);
       }},
  };
  return operations;
}

// The result differs from the answers used in these tests, so a write to the item by the manager
// shows up in a comparison with a fresh CallerItem().
RESULT_ITEM CallerItem() {
  RESULT_ITEM item;
  item.name = "caller";
  item.result = {0xAB, 0xCD};
  return item;
}

TEST(ProcessorMgr, UnboundNamesAnswerNotFoundAndLeaveTheItem) {
  LoadedPlugin loaded;
  ASSERT_EQ(loaded.manager.PluginsLoaded(), std::vector<bool>{true});
  for (const bool offline : {false, true}) {
    // The manager asks for this flag through its callback, so the same manager can be switched
    // between the two modes.
    loaded.offline->store(offline);
    // An unknown model binds nothing, offline or not.
    EXPECT_EQ(loaded.manager.AddProcessor("NoSuchModel", "P9", "ctl"), kUnbound);
    for (const Operation& operation : Operations()) {
      SCOPED_TRACE(std::string(operation.name) + (offline ? " offline" : ""));
      RESULT_ITEM item = CallerItem();
      EXPECT_EQ(operation.call(loaded.manager, "P9", item), kUnbound);
      EXPECT_EQ(item, CallerItem());
    }
    // A name that is not bound counts as one channel, while a bound one whose plug-in gives no
    // usable number counts as 0.
    EXPECT_EQ(loaded.manager.GetChannelCounts("P9", 1), 1);
    EXPECT_FALSE(loaded.manager.GetShowAllWin("P9"));
    const PROCESSOR_WND_STATES states{{"P9", {1, 2}}};
    RESULT_ITEM item = CallerItem();
    // States for names that are not bound are skipped without an error, so the call as a whole
    // succeeds.
    EXPECT_EQ(loaded.manager.SetWndsState(&states, item), kDone);
    EXPECT_EQ(item, CallerItem());
    loaded.manager.RemoveProcessor("P9");
  }
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{});
}

TEST(ProcessorMgr, BoundNamesReachTheirPluginsEntries) {
  LoadedPlugin loaded;
  CProcessorMgr& manager = loaded.manager;
  // The feature is spelled in lower case and the count has a leading space on purpose: the feature
  // must still be found and the count must still read as 12.
  loaded.plugin.Configure({"showallwin"}, " 12", 0);
  EXPECT_EQ(manager.AddProcessor("TestProcessor", "P1", "Kelto://1.2.3.4/x"), kDone);
  // A recorded line starts with the number of the entry, here 6 for AddProcessor, followed by its
  // arguments.
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{"6 P1 Kelto://1.2.3.4/x"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"OpenWnd", "13 P1 [] 10,20,40,60 1 2 7 k=v;"},
      {"MoveWnd", "14 P1 1,2,4,6 7 k=v;"},
      {"UpdateWnd", "15 P1 7 0,0,8,9 -"},
      {"CloseWnd", "16 P1 7"},
      {"ClearWnds", "17 P1"},
      {"SwitchChannel", "18 P1 3>1,2,"},
      {"SetWndFlag", "19 P1 4 5"},
      {"SetWndOption", "23 P1 4 5"},
      {"ShowAllWin", "26 P1 -1 [ShowAllWin=]"},
      {"SendUserMsg", "20 P1 7 1 2 [a=b][SVR.NoUserDefinedMsg=]"},
      {"WinImageSetTop", "20 P1 7 1 2 [WinImageSetTop=][type=HDMI][SVR.NoUserDefinedMsg=]"},
      {"WinImageStop", "9 P1 Window|20 P1 7 1 2 [CollectChannel=3][type=HDMI][SVR.NoUserDefinedMsg=]"},
      {"GetWndStatus", "29 P1"},
      {"SetDeviceValue", "30 P1 1"},
  };
  // Stops the test on a mismatch, because the loop below indexes both tables with the same i.
  ASSERT_EQ(expected.size(), Operations().size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    RESULT_ITEM item = CallerItem();
    const RESULT_PAIR result = Operations()[i].call(manager, "P1", item);
    std::string calls;
    // An operation may make more than one entry call. WinImageStop first asks for the features (9)
    // and then sends the command (20), so the lines are joined with "|".
    for (const std::string& call : loaded.plugin.TakeCalls()) calls += (calls.empty() ? "" : "|") + call;
    EXPECT_EQ(calls, expected[i].second);
    // Entry results pass through; the window-image, status and value operations answer success themselves.
    const bool own = expected[i].first.rfind("WinImage", 0) == 0 || expected[i].first == "GetWndStatus" ||
                     expected[i].first == "SetDeviceValue";
    EXPECT_EQ(result, own ? kDone : kPluginAnswer);
  }
  RESULT_ITEM item = CallerItem();
  EXPECT_EQ(manager.ClearWnds("P1", item), kPluginAnswer);
  // The plug-in's ClearWnds entry receives no item, so the manager itself must have copied the
  // answer into it.
  EXPECT_EQ(item.result, kPluginAnswer);
  EXPECT_EQ(manager.GetChannelCounts("P1", 5), 12);
  EXPECT_TRUE(manager.GetShowAllWin("P1"));
  loaded.plugin.TakeCalls();

  // "ChannelCounts" comes back without a number, and the feature is missing.
  loaded.plugin.Configure({"Other"}, "x", 0);
  EXPECT_EQ(manager.GetChannelCounts("P1", 5), 0);
  EXPECT_FALSE(manager.GetShowAllWin("P1"));
  // The channel asked for, 5, travels as the "CollectChannel" parameter, and the "ChannelCounts"
  // pair goes out empty for the plug-in to fill.
  EXPECT_EQ(loaded.plugin.TakeCalls(), (Calls{"24 P1 5 [ChannelCounts=]", "9 P1 Window"}));

  // Without the plug-in's "WinImageStop" the command goes only when asked to, and the style stays.
  std::int32_t style = 0x21;
  item = CallerItem();
  EXPECT_EQ(manager.WinImageStop("P1", 7, 2, 3, false, 7, &style, false, item), kDone);
  EXPECT_EQ(item.result, kDone);
  EXPECT_EQ(style, 0x21);
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{"9 P1 Window"});
  // With it, the active bit follows the flag.
  loaded.plugin.Configure({"WINIMAGESTOP"}, "", 0);
  EXPECT_EQ(manager.WinImageStop("P1", 7, 2, 3, false, 99, &style, false, item), kDone);
  // Bit 0x20 is cleared, 0x21 becoming 0x01, before the command is sent: the plug-in records style
  // 1. Type 99 has no name and goes out as UNKNOWN.
  EXPECT_EQ(style, 0x01);
  EXPECT_EQ(loaded.plugin.TakeCalls(),
            (Calls{"9 P1 Window", "20 P1 7 1 2 [CollectChannel=3][type=UNKNOWN][SVR.NoUserDefinedMsg=]"}));

  // Window states for the bound name only; the status entry only with "signal".
  const PROCESSOR_WND_STATES states{{"P1", {4, 2}}, {"P9", {1}}};
  EXPECT_EQ(manager.SetWndsState(&states, item), kDone);
  EXPECT_EQ(manager.SetWndsState(nullptr, item), kDone);
  EXPECT_EQ(manager.GetWndStatus("P1", {{"other", ""}}, item), kDone);
  // The windows {4, 2} arrive in ascending order, each with state 3. Neither P9, nor the null map,
  // nor the status request without "signal" leaves a line.
  EXPECT_EQ(loaded.plugin.TakeCalls(), (Calls{"28 P1 2 3", "28 P1 4 3"}));

  // Batches visit the plug-in with the caller's value and flag; a non-zero answer is a failure.
  EXPECT_EQ(manager.BeginBatch(), kDone);
  EXPECT_EQ(manager.EndBatch(true, 6), kDone);
  loaded.plugin.Configure({}, "", 1);
  EXPECT_EQ(manager.BeginBatch(), (RESULT_PAIR{1, 0x10001}));
  // EndBatch(true, 6) reaches the plug-in with the value first and the flag second, hence "3 6 1".
  EXPECT_EQ(loaded.plugin.TakeCalls(), (Calls{"2", "3 6 1", "2"}));

  manager.RemoveProcessor("P1");
  EXPECT_EQ(manager.CloseWnd("P1", 7, item), kUnbound);
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{"7 P1"});
}

// The window engine names a processor's displays "<ip>:<slot>-<channel>|<processor>": each reaches the plug-in
// its processor is bound to, with its own name; a display of a processor not bound, or no longer, is unbound.
TEST(ProcessorMgr, AProcessorsDisplayNamesReachThePlugInItsProcessorIsBoundTo) {
  LoadedPlugin loaded;
  CProcessorMgr& manager = loaded.manager;
  ASSERT_EQ(manager.AddProcessor("TestProcessor", "P1", "ctl"), kDone);
  loaded.plugin.TakeCalls();
  const std::string display = "10.0.0.1:1-2|P1";
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    RESULT_ITEM item = CallerItem();
    // The result is ignored here, since only the name that reaches the plug-in matters.
    operation.call(manager, display, item);
    const Calls calls = loaded.plugin.TakeCalls();
    ASSERT_FALSE(calls.empty());
    // Only the last call is checked, because an operation may ask for features first. The full
    // display name must arrive, not just "P1".
    EXPECT_NE(calls.back().find(" " + display), std::string::npos) << calls.back();
  }
  // The processor is the part behind the bar, so "P1|x" belongs to the unknown "x" although P1 is
  // bound.
  for (const std::string& unbound : {std::string("10.0.0.1:1-2|P9"), std::string("10.0.0.1:1-2|"), std::string("P1|x")}) {
    SCOPED_TRACE(unbound);
    RESULT_ITEM item = CallerItem();
    EXPECT_EQ(manager.CloseWnd(unbound, 7, item), kUnbound);
    EXPECT_EQ(item, CallerItem());
  }
  manager.RemoveProcessor("P1");
  RESULT_ITEM item = CallerItem();
  // Displays have no binding of their own: removing P1 takes them along.
  EXPECT_EQ(manager.CloseWnd(display, 7, item), kUnbound);
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{"7 P1"});
}

TEST(ProcessorMgr, OfflineAnswersSuccessWithoutThePlugin) {
  LoadedPlugin loaded;
  // Set only after the manager was built, so the plug-in is loaded and silent rather than absent.
  loaded.offline->store(true);
  // The name is bound even though entry 6 is not called. Without that binding the operations below
  // would answer kUnbound, as they do for P9.
  EXPECT_EQ(loaded.manager.AddProcessor("TestProcessor", "P1", "ctl"), kDone);
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    RESULT_ITEM item = CallerItem();
    EXPECT_EQ(operation.call(loaded.manager, "P1", item), kDone);
    EXPECT_EQ(item.result, kDone);
    EXPECT_EQ(item.name, "caller");
  }
  EXPECT_EQ(loaded.manager.GetChannelCounts("P1", 1), 2);
  EXPECT_TRUE(loaded.manager.GetShowAllWin("P1"));
  EXPECT_EQ(loaded.manager.BeginBatch(), kDone);
  loaded.manager.UnloadPlugins();  // skipped offline
  loaded.manager.RemoveProcessor("P1");
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{});
  EXPECT_EQ(loaded.manager.PluginsLoaded(), std::vector<bool>{true});
}

TEST(ProcessorMgr, NoEntryIsCalledAfterTheModuleWasUnloaded) {
  LoadedPlugin loaded;
  ASSERT_EQ(loaded.manager.AddProcessor("TestProcessor", "P1", "ctl"), kDone);
  loaded.plugin.Configure({"ShowAllWin"}, "3", 0);
  EXPECT_EQ(loaded.manager.GetChannelCounts("P1", 1), 3);
  loaded.plugin.TakeCalls();

  loaded.manager.UnloadPlugins();
  // The test's own handle keeps the library in memory, so its record can still be read after the
  // manager has unloaded it.
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{"1"});
  EXPECT_EQ(loaded.manager.PluginsLoaded(), std::vector<bool>{false});
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    RESULT_ITEM item = CallerItem();
    EXPECT_EQ(operation.call(loaded.manager, "P1", item), kUnbound);
    EXPECT_EQ(item, CallerItem());
  }
  // Entry 24 too: the name is still bound, but the plug-in no longer answers.
  EXPECT_EQ(loaded.manager.GetChannelCounts("P1", 1), 0);
  EXPECT_FALSE(loaded.manager.GetShowAllWin("P1"));
  EXPECT_EQ(loaded.manager.AddProcessor("TestProcessor", "P2", "ctl"), kUnbound);
  EXPECT_EQ(loaded.manager.BeginBatch(), (RESULT_PAIR{1, 0x10001}));
  // A second unload must not call Uninit again, and removing the processor afterwards must not
  // reach entry 7.
  loaded.manager.UnloadPlugins();
  loaded.manager.RemoveProcessor("P1");
  EXPECT_EQ(loaded.plugin.TakeCalls(), Calls{});
}

}  // namespace
