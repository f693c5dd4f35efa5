/*
 * Turns board records into access texts and screen counts, then sends changed records through a
 * resource manager and checks what the board manager does with them. A change travels from Notify
 * to the board manager, which registers or removes the board at the fake processor plugin and asks
 * two recording walls to close windows. The checks take and empty those recordings, so each one
 * covers the calls since the last take. The last test does this from two threads, which is why the
 * recorder locks.
 */
#include <gtest/gtest.h>

#include "discard_poster.h"

#include <mutex>
#include <thread>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/board_manager.h"
#include "processor_fixtures.h"
#include "server/resource_mgr.h"

namespace {

using devctrl_test::LoadedPlugin;
using Calls = std::vector<std::string>;

// Types other than kDvs get an MDEVICE_RESOURCE. The DVS cases expect an access text built from
// the model and url, the others one that starts with the control string.
std::shared_ptr<LORQ_DEVICE_RESOURCE> Board(std::int32_t type, const std::string& oid, const std::string& model,
                                             TEXT_MAP extra, const std::string& control = "ctl://b") {
  auto board = type == restype::kDvs ? std::make_shared<DVS_RESOURCE>() : std::make_shared<MDEVICE_RESOURCE>();
  board->oid = oid;
  board->type = type;
  board->model = model;
  board->ctrlstring = control;
  board->extra = std::move(extra);
  return board;
}

struct UrlCase {
  const char* what;
  std::int32_t type;
  const char* model;
  TEXT_MAP extra;
  const char* access;
  std::int32_t count;
};

TEST(BoardManager, ChannelUrls) {
  // The channel number is a bit mask in which input n is bit n-1. The lowest four bits are set
  // from the start, the listed inputs are added, and bits beyond the screen count are cut. With
  // nine screens, inputs 5 and 6 give 15 + 16 + 32 = 63, and the odd list keeps just 9 and 8: 15 +
  // 256 + 128 = 399. With one screen only bit 0 is left, so input 2 is lost. A missing or empty
  // N-Screen gives four screens and no layout part, while "x" gives four screens with one.
  const UrlCase cases[] = {
      {"DVS, nine screens, inputs 5 and 6", restype::kDvs, "zav-qtx5000",
       {{"url", "http://10.0.0.5:8080/x"}, {"N-Screen", "9"}, {"list-inport", "5,6"}},
       "zav-qtx5000://10.0.0.5/row-screen=3&column-screen=3&channel=63", 9},
      {"DVS without url", restype::kDvs, "ZAV-QTX5000", {{"N-Screen", "9"}, {"list-inport", "5,6"}},
       "ZAV-QTX5000:///row-screen=3&column-screen=3&channel=63", 9},
      {"DVS with an empty url and no screens", restype::kDvs, "ZAV-QTX5000", {{"url", ""}}, "ZAV-QTX5000://", 4},
      {"four screens cut input 7 off", restype::kMDevice, "ZAV-QTX5000", {{"N-Screen", "4"}, {"list-inport", "7"}},
       "ctl://b/row-screen=2&column-screen=2&channel=15", 4},
      {"one screen", restype::kMDevice, "ZAV-QTX5000", {{"N-Screen", " 1"}, {"list-inport", "2"}},
       "ctl://b/row-screen=1&column-screen=1&channel=1", 1},
      {"odd input lists", restype::kMDevice, "ZAV-QTX5000",
       {{"N-Screen", "9"}, {"list-inport", ",,9,0,17,abc,99999999999, 8"}},
       "ctl://b/row-screen=3&column-screen=3&channel=399", 9},
      {"screens without digits", restype::kMDevice, "ZAV-QTX5000", {{"N-Screen", "x"}},
       "ctl://b/row-screen=2&column-screen=2&channel=15", 4},
      {"multi-device without screens", restype::kMDevice, "ZAV-QTX5000", {{"N-Screen", ""}}, "ctl://b", 4},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start with values no case expects, so a branch that forgot to write one would
    // fail.
    std::string access = "old";
    std::int32_t count = -1;
    BuildChannelUrl(*Board(c.type, "B", c.model, c.extra), access, count);
    EXPECT_EQ(access, c.access);
    EXPECT_EQ(count, c.count);
  }
}

// Notes every set of devices whose windows it is asked to close.
class RecordingCloser : public IDeviceWndCloser {
 public:
  // An empty set is recorded as an empty string, so a call with nothing to close still leaves an
  // entry. The ids come in set order, which keeps the text the same whatever the order of
  // insertion.
  void CloseDeviceWnds(const std::set<std::string>& oids) override {
    std::lock_guard lock(mutex);
    std::string text;
    for (const std::string& oid : oids) text += oid + ";";
    closed.push_back(text);
  }
  // Reads and empties the list under one lock, so a call from another thread cannot fall between
  // the two.
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(closed, {});
  }
  std::mutex mutex;
  std::vector<std::string> closed;
};

class Boards : public ::testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(boards.Init(), (RESULT_PAIR{0, 0}));
    boards.SetDeviceWalls(&mdevice, &preview);
  }
  // Wraps the one record in the map from type to records that observers are given.
  void Notify(ResourceChange change, const LORQ_RESOURCE_PTR& record) {
    resources.NotifyObservers({{record->type, {record}}}, change);
  }
  // What both walls were asked to close; they are always asked together.
  std::vector<std::string> Closed() {
    // Both recorders are taken even when they differ, so nothing is left over for the next check.
    const auto closed = mdevice.Take();
    EXPECT_EQ(preview.Take(), closed);
    return closed;
  }

  // The order of the members matters: the resource manager is built with the poster, and the board
  // manager with the resource manager and the loaded plugin. The database function returns null,
  // so the records come from Notify alone.
  DiscardPoster poster;
  CLORQResourceMgr resources{[] { return std::shared_ptr<CResDB>(); }, poster};
  LoadedPlugin processors;
  CZavQTX5000Mgr boards{resources, &processors.manager};
  RecordingCloser mdevice, preview;
};

TEST_F(Boards, RegistersChangedAccessTextsAndClosesWindowsOfChangedLayouts) {
  const TEXT_MAP four{{"N-Screen", "4"}};
  Notify(ResourceChange::kAdd, Board(restype::kMDevice, "B1", "ZAV-QTX5000", four));
  // Recorded plugin calls start with a number: 6 goes with registering a board, followed by its id
  // and access text, and 7 with removing it.
  EXPECT_EQ(processors.plugin.TakeCalls(), Calls{"6 B1 ctl://b/row-screen=2&column-screen=2&channel=15"});
  EXPECT_EQ(Closed(), std::vector<std::string>{""});

  // The same text, in another case: nothing registered, nothing closed.
  Notify(ResourceChange::kModify, Board(restype::kMDevice, "B1", "ZAV-QTX5000", four, "CTL://B"));
  EXPECT_EQ(processors.plugin.TakeCalls(), Calls{});
  EXPECT_EQ(Closed(), std::vector<std::string>{""});

  // Another text with the same count: registered again, no window closed.
  Notify(ResourceChange::kModify, Board(restype::kMDevice, "B1", "ZAV-QTX5000", four, "ctl://c"));
  EXPECT_EQ(processors.plugin.TakeCalls(), Calls{"6 B1 ctl://c/row-screen=2&column-screen=2&channel=15"});
  EXPECT_EQ(Closed(), std::vector<std::string>{""});

  // Another count: registered and its windows closed on both walls.
  Notify(ResourceChange::kModify, Board(restype::kMDevice, "B1", "ZAV-QTX5000", {{"N-Screen", "9"}}, "ctl://c"));
  // The mask stays 15 with nine screens, because without list-inport just the first four inputs
  // are set.
  EXPECT_EQ(processors.plugin.TakeCalls(), Calls{"6 B1 ctl://c/row-screen=3&column-screen=3&channel=15"});
  EXPECT_EQ(Closed(), std::vector<std::string>{"B1;"});
  EXPECT_EQ(boards.Boards().at("B1"), (CZavQTX5000Mgr::BOARD{"ctl://c/row-screen=3&column-screen=3&channel=15", 9}));

  // Other models are not boards.
  Notify(ResourceChange::kAdd, Board(restype::kDvs, "X1", "ZAV-QTX5001", {}));
  EXPECT_EQ(processors.plugin.TakeCalls(), Calls{});
  EXPECT_EQ(boards.Boards().count("X1"), 0u);
  // Drops what the previous change left in the recorders, so the check after the deletions sees
  // those two alone.
  Closed();

  // Deleting removes the board from the processor manager; a board never registered still has its windows
  // closed.
  Notify(ResourceChange::kDelete, Board(restype::kMDevice, "B1", "zav-qtx5000", {}));
  Notify(ResourceChange::kDelete, Board(restype::kDvs, "B9", "ZAV-QTX5000", {}));
  EXPECT_EQ(processors.plugin.TakeCalls(), Calls{"7 B1"});
  EXPECT_EQ(Closed(), (std::vector<std::string>{"B1;", "B9;"}));
  EXPECT_TRUE(boards.Boards().empty());
}

TEST_F(Boards, TwoThreadsChangeBoardsAtOnce) {
  // The plan worker and the main thread change boards at the same time; each ends with its own boards.
  auto run = [this](const std::string& prefix) {
    for (int round = 0; round < 50; ++round) {
      // Each thread goes through five ids, ten rounds each. The prefix keeps the two sets of
      // boards apart.
      const std::string oid = prefix + std::to_string(round % 5);
      const std::string screens = round % 2 ? "9" : "4";
      // No kAdd is sent in this test, so a kModify has to create a board that is unknown or was
      // deleted. Board 1 is deleted in round 41 and comes back in round 46.
      Notify(ResourceChange::kModify, Board(restype::kMDevice, oid, "ZAV-QTX5000", {{"N-Screen", screens}}));
      if (round % 7 == 6) Notify(ResourceChange::kDelete, Board(restype::kMDevice, oid, "ZAV-QTX5000", {}));
    }
  };
  std::thread worker(run, "W");
  run("M");
  // The boards are read after both runs have ended, so the result does not depend on how the
  // threads interleaved.
  worker.join();
  const auto final = boards.Boards();
  std::set<std::string> oids;
  for (const auto& [oid, board] : final) oids.insert(oid);
  // Boards 3 were deleted in their last round (48); the last round of boards 4 (49) gave them 9 screens, of
  // boards 1 (46) 4 screens.
  const std::set<std::string> expected{"M0", "M1", "M2", "M4", "W0", "W1", "W2", "W4"};
  EXPECT_EQ(oids, expected);
  for (const char* oid : {"M4", "W4"}) EXPECT_EQ(final.at(oid).channelCount, 9);
  for (const char* oid : {"M1", "W1"}) EXPECT_EQ(final.at(oid).channelCount, 4);
}

}  // namespace
