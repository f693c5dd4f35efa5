// Per-thread command batches through the function table, with transports that record what reaches them: the
// codes of a missing or second batch, the fixed order of the kinds, no command left unsent, synchronisation
// at the final end, and two threads batching on one wall.
#include <gtest/gtest.h>

#include <thread>

#include "unit_wall_fixture.h"
#include "unitlib/cube_wall_engine.h"
#include "unitlib/unit_settings.h"
#include "unitlib/wall_batch.h"
#include "unitproto/hestra_frames.h"

namespace {

using namespace unit_wall_test;

// Follows commands from BeginWallBatch through queueing to EndWallBatch. The fixture swaps in a
// wall engine whose two transports write into one shared log, so the order of traffic across the
// serial and service links can be checked. Commands enter a batch either through SwitchInner in
// the function table or through the Queue helper, which supplies a ready-made request. They stay
// unsent until the batch ends, when the outcomes are written into the callers' items, so those
// items must outlive the batch. Begin, queueing and end have to happen on the same thread.
constexpr RESULT_PAIR kBatchNoLink{0x100b, 0x30001};
// Returned for serial exchanges, while a plain send returns code 0; the item's result thus shows
// which of the two was used.
constexpr RESULT_PAIR kBatchNoAnswer{1, 0x30004};

struct TRAFFIC {
  std::string operation;  // "send", "exchange" or "service"
  CUBE_BYTES bytes;
};

// Both transports of a wall write here. Serial sends succeed, exchanges get no answer, the controller service
// is not there.
class BatchTraffic {
 public:
  void Add(std::string operation, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // The span is only borrowed for the call, so the bytes are copied.
    traffic_.push_back({std::move(operation), CUBE_BYTES(bytes.begin(), bytes.end())});
  }
  // Hands out a copy made under the lock, so tests can walk through it without holding the lock.
  std::vector<TRAFFIC> Taken() const {
    std::lock_guard lock(mutex_);
    return traffic_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<TRAFFIC> traffic_;
};

// Both transports of a wall are of this type and refer to the same log, which they do not own.
// Receive is the one call that leaves no entry; the others record the request before returning
// their fixed outcome.
class RecordingTransport final : public CComBase {
 public:
  explicit RecordingTransport(BatchTraffic& traffic) : traffic_(traffic) {}
  RESULT_PAIR Send(std::int32_t, std::span<const std::uint8_t> request, std::string_view) override {
    traffic_.Add("send", request);
    return {0, 0x30004};
  }
  RESULT_PAIR Receive(std::int32_t, CUBE_BYTES&, std::string_view, std::uint32_t) override { return kBatchNoAnswer; }
  RESULT_PAIR SendAndReceive(std::int32_t, std::span<const std::uint8_t> request, std::uint8_t, CUBE_BYTES&,
                             std::string_view, std::uint32_t) override {
    traffic_.Add("exchange", request);
    return kBatchNoAnswer;
  }
  RESULT_PAIR ServiceExchange(std::int32_t, std::uint16_t, std::span<const std::uint8_t> request, CUBE_BYTES&,
                              std::uint32_t) override {
    traffic_.Add("service", request);
    return kBatchNoLink;
  }
  RESULT_PAIR ServiceGroupExchange(std::int32_t, std::span<const std::uint8_t> frame, CUBE_UNIT_REPLY_MAP&,
                                   std::int32_t) override {
    traffic_.Add("service", frame);
    return kBatchNoLink;
  }
  RESULT_PAIR ServiceFrameExchange(std::int32_t, std::span<const std::uint8_t> frame, CUBE_BYTES&,
                                   std::int32_t) override {
    traffic_.Add("service", frame);
    return kBatchNoLink;
  }

 private:
  BatchTraffic& traffic_;
};

class WallBatches : public UnitWallTest {
 protected:
  // The base class has to start the library first. The engine is then replaced before a test
  // registers its wall, so that the wall works with the recording transports.
  void SetUp() override {
    UnitWallTest::SetUp();
    Library().SetWallEngine(std::make_unique<CCubeWallEngine>(Library(), [this](CCubeLibrary&) {
      return WALL_TRANSPORTS{std::make_unique<RecordingTransport>(traffic_),
                             std::make_unique<RecordingTransport>(traffic_)};
    }));
  }
  // Queues a command of the kind whose request is the one byte tag.
  void Queue(CUBE_WALL& wall, CUBE_BATCH_KIND kind, CUBE_POSITION cell, std::uint8_t tag, RESULT_ITEM& item) {
    // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on with its next
    // line.
    CUBE_UNIT_SLOT* slot = FindWallUnit(wall, cell);
    ASSERT_TRUE(slot);
    // The command keeps raw pointers to the unit, the transport and the caller's item, so all
    // three must stay in place until the batch has ended.
    CUBE_QUEUED_COMMAND command{slot->unit.get(), slot->transport, 1, {tag}, &item, 1, 0x1234};
    ASSERT_TRUE(QueueWallCommand(wall, kind, command));
  }

  BatchTraffic traffic_;
};

TEST_F(WallBatches, EndWithoutBeginAndASecondBeginAreRefused) {
  ASSERT_EQ(Register("B1", 1, 2, Grid(1, 2, "ZUK-70", SerialUrl(81))), kOk);
  CUBE_POSITION_SET units{{0, 0}};
  // A refused end leaves the caller's set as it was, with its one cell.
  EXPECT_EQ(funcs.EndWallBatch("B1", true, units), (RESULT_PAIR{0x100d, 0x30001}));
  EXPECT_EQ(units.size(), 1u);
  // This batch stays open on the other thread. It neither lets the main thread end a batch nor
  // stops it from beginning its own on the same wall.
  std::thread other([this] { EXPECT_EQ(funcs.BeginWallBatch("B1", false), kOk); });
  other.join();
  EXPECT_EQ(funcs.EndWallBatch("B1", false, units), (RESULT_PAIR{0x100d, 0x30001}));
  EXPECT_EQ(funcs.BeginWallBatch("B1", false), kOk);
  // The refusal does no harm to the batch already open: the next line can still end it.
  EXPECT_EQ(funcs.BeginWallBatch("B1", false), (RESULT_PAIR{0x100e, 0x30001}));
  EXPECT_EQ(funcs.EndWallBatch("B1", false, units), kOk);
  EXPECT_EQ(funcs.BeginWallBatch("B9", false), (RESULT_PAIR{0x1009, 0x30001}));
}

TEST_F(WallBatches, AForcedBeginDropsTheOpenBatchUnsent) {
  ASSERT_EQ(Register("B2", 1, 2, Grid(1, 2, "ZUK-70", SerialUrl(82))), kOk);
  ASSERT_EQ(funcs.BeginWallBatch("B2", false), kOk);
  RESULT_ITEM dropped;
  EXPECT_EQ(funcs.SwitchInner("B2", {0, 0}, 1, 2, 3, dropped), kOk);
  EXPECT_EQ(funcs.BeginWallBatch("B2", true), kOk);
  RESULT_ITEM kept;
  EXPECT_EQ(funcs.SwitchInner("B2", {0, 1}, 1, 2, 3, kept), kOk);
  EXPECT_TRUE(traffic_.Taken().empty());
  CUBE_POSITION_SET units;
  EXPECT_EQ(funcs.EndWallBatch("B2", false, units), kOk);
  // Only the command queued after the forced begin goes out.
  EXPECT_EQ(traffic_.Taken().size(), 1u);
  // As the entry left it when it queued the command.
  EXPECT_EQ(dropped.result, kOk);
  EXPECT_EQ(kept.result, kBatchNoAnswer);
  EXPECT_EQ(kept.target, "u01");
  // The set collects the cells whose commands were done. The exchange for u01 got no answer, so
  // its cell is not added.
  EXPECT_TRUE(units.empty());
}

TEST_F(WallBatches, KindsAreSentInTheFixedOrder) {
  ASSERT_EQ(Register("B3", 1, 1, Grid(1, 1, "ZUK-70", SerialUrl(83))), kOk);
  const CUBE_WALL_PTR wall = Wall("B3");
  ASSERT_EQ(funcs.BeginWallBatch("B3", false), kOk);
  RESULT_ITEM items[5];
  // Queued as 7, 4, 0, 6, 5 and sent as 6, 5, 0, 4, 7: stop and close go first, then the switch,
  // then the parameters, with activation last. The tag is the whole request, so the first byte of
  // each entry identifies its command.
  Queue(*wall, CUBE_BATCH_KIND::kWinImageActive, {0, 0}, 7, items[0]);
  Queue(*wall, CUBE_BATCH_KIND::kLoadChannelParam, {0, 0}, 4, items[1]);
  Queue(*wall, CUBE_BATCH_KIND::kSwitchInner, {0, 0}, 0, items[2]);
  Queue(*wall, CUBE_BATCH_KIND::kWinImageStop, {0, 0}, 6, items[3]);
  Queue(*wall, CUBE_BATCH_KIND::kCloseLspWnd, {0, 0}, 5, items[4]);
  CUBE_POSITION_SET units;
  EXPECT_EQ(funcs.EndWallBatch("B3", false, units), kOk);
  std::vector<std::uint8_t> order;
  for (const TRAFFIC& sent : traffic_.Taken()) order.push_back(sent.bytes.at(0));
  EXPECT_EQ(order, (std::vector<std::uint8_t>{6, 5, 0, 4, 7}));
  // Queue sets no name; the item gets it from the batch kind.
  EXPECT_EQ(items[0].name, "WinImageActive");
  EXPECT_EQ(items[3].name, "WinImageStop");
  for (const RESULT_ITEM& item : items) EXPECT_EQ(item.result, kBatchNoAnswer) << item.name;
}

// One kind holding an 08LCD command and a third-generation command sends both; neither item is left as the
// caller made it.
TEST_F(WallBatches, NoQueuedCommandIsLeftUnsent) {
  ASSERT_EQ(Register("B4", 1, 2, {Unit("lcd", 0, 0, "T-707", SerialUrl(84)), Unit("z3", 0, 1, "ZUK3", ServiceUrl(4))}),
            kOk);
  const CUBE_WALL_PTR wall = Wall("B4");
  ASSERT_EQ(funcs.BeginWallBatch("B4", false), kOk);
  RESULT_ITEM lcd;
  RESULT_ITEM service;
  Queue(*wall, CUBE_BATCH_KIND::kSwitchInner, {0, 0}, 1, lcd);
  Queue(*wall, CUBE_BATCH_KIND::kSwitchInner, {0, 1}, 2, service);
  CUBE_POSITION_SET units;
  EXPECT_EQ(funcs.EndWallBatch("B4", false, units), kOk);
  const std::vector<TRAFFIC> sent = traffic_.Taken();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].operation, "send");
  EXPECT_EQ(sent[1].operation, "service");
  // A service command travels inside a frame, so the bytes must be parsed first and do not simply
  // start with the tag 2 that was queued.
  const auto frame = ParseHestraRequest(sent[1].bytes);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->command, 22u);
  EXPECT_EQ(lcd.result, (RESULT_PAIR{0, 0x30004}));
  EXPECT_EQ(service.result, kBatchNoLink);
  // An 08LCD unit never answers, so it does not count as done.
  EXPECT_TRUE(units.empty());
}

TEST_F(WallBatches, TheFinalEndSynchronisesTheUnitsOfTheSet) {
  ASSERT_EQ(Register("B5", 1, 2, Grid(1, 2, "ZUK3", ServiceUrl(5)), {0, 1}), kOk);
  ASSERT_EQ(funcs.BeginWallBatch("B5", false), kOk);
  CUBE_POSITION_SET units{{0, 0}, {0, 1}};
  EXPECT_EQ(funcs.EndWallBatch("B5", true, units), kOk);
  // The end empties the set it was given, even though the synchronisation found no link. Its own
  // result is kOk as well.
  EXPECT_TRUE(units.empty());
  const std::vector<TRAFFIC> sent = traffic_.Taken();
  // Two cells, but both units share one service address, so a single frame covers them. Its
  // command is 20, where the queued command in the test above used 22.
  ASSERT_EQ(sent.size(), 1u);
  const auto frame = ParseHestraRequest(sent[0].bytes);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->command, 20u);

  // The unit at the synchronisation cell stands for its transport's group.
  RESULT_LIST results;
  const CUBE_WALL_PTR wall = Wall("B5");
  // Called directly, the synchronisation returns the transport's failure, which EndWallBatch above
  // did not pass on. The wall was registered with cell {0, 1}, hence the target u01.
  EXPECT_EQ(WallSynchronize(Library(), results, *wall, {{0, nullptr}, {1, nullptr}}), kBatchNoLink);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].name, "Synchronize");
  EXPECT_EQ(results[0].target, "u01");
  EXPECT_EQ(results[0].result, kBatchNoLink);
}

TEST_F(WallBatches, TwoThreadsBatchOnOneWallWithoutMixingTheirCommands) {
  ASSERT_EQ(Register("B6", 2, 2, Grid(2, 2, "ZUK-70", SerialUrl(86))), kOk);
  constexpr int kCommands = 40;
  // The row selects the unit: row 0 with column 1 is u01, row 1 is u11. Any mixing of the two
  // batches would show up as a wrong target.
  const auto batch = [this](std::uint8_t row, std::vector<RESULT_ITEM>& items) {
    EXPECT_EQ(funcs.BeginWallBatch("B6", false), kOk);
    for (RESULT_ITEM& item : items) EXPECT_EQ(funcs.SwitchInner("B6", {row, 1}, 1, 2, 3, item), kOk);
    CUBE_POSITION_SET units;
    // This is a final end, but the set is empty, so no synchronisation frame adds to the count
    // below.
    EXPECT_EQ(funcs.EndWallBatch("B6", true, units), kOk);
  };
  // Sized in advance because the batch stores the items' addresses; growing the vector while
  // commands are queued would move them.
  std::vector<RESULT_ITEM> first(kCommands);
  std::vector<RESULT_ITEM> second(kCommands);
  // std::thread copies its arguments, so std::ref is needed for the outcomes to land in these
  // vectors.
  std::thread a(batch, 0, std::ref(first));
  std::thread b(batch, 1, std::ref(second));
  a.join();
  b.join();
  // 40 commands from each thread make 80 entries; the items are read only after both joins.
  EXPECT_EQ(traffic_.Taken().size(), 2u * kCommands);
  for (const RESULT_ITEM& item : first) EXPECT_EQ(item.target, "u01");
  for (const RESULT_ITEM& item : second) EXPECT_EQ(item.target, "u11");
  for (const RESULT_ITEM& item : first) EXPECT_EQ(item.result, kBatchNoAnswer);
}

}  // namespace
