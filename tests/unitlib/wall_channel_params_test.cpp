// The library's channel-parameter operations through a scripted protocol object and a recording transport:
// which exchanges a read, load or set makes per channel, what they carry, and where each outcome lands.
#include "unitlib/wall_channel_params.h"

#include <gtest/gtest.h>

#include <deque>

#include "unitlib/wall_batch.h"
#include "unitproto/projector.h"

namespace {

// Runs the channel-parameter functions on a hand-built wall with one unit at (1, 2).
// ScriptedChannelUnit supplies requests and verdicts on replies, and RecordingChannelTransport
// keeps what is sent and hands back scripted outcomes. Each reply holds just the number of its
// exchange, so a test can see which reply reached which later step. The context's callback stands
// in for unit information; it counts the keys asked for and answers a result the test chooses.
// Scripts and recordings carry over from one call to the next within a test unless they are reset.
constexpr RESULT_PAIR kChannelOk{0, 0x30001};

// Records every exchange; each answers the next scripted outcome (success when none is left) with a reply
// that names the exchange's number.
class RecordingChannelTransport final : public CComBase {
 public:
  // Send, Receive and the group and frame exchanges record nothing, so sent covers SendAndReceive
  // and ServiceExchange alone.
  RESULT_PAIR Send(std::int32_t, std::span<const std::uint8_t>, std::string_view) override { return {}; }
  RESULT_PAIR Receive(std::int32_t, CUBE_BYTES&, std::string_view, std::uint32_t) override { return {}; }
  RESULT_PAIR SendAndReceive(std::int32_t com, std::span<const std::uint8_t> request, std::uint8_t expected,
                             CUBE_BYTES& reply, std::string_view setting, std::uint32_t timeoutMs) override {
    // Port 7 and the line setting are the ones the fixture gives its wall; exactly one reply is
    // expected per packet.
    EXPECT_EQ(com, 7);
    EXPECT_EQ(setting, "9600,N,8,1");
    EXPECT_EQ(expected, 1);
    EXPECT_EQ(timeoutMs, 10000u);
    return Answer(request, reply);
  }
  RESULT_PAIR ServiceExchange(std::int32_t systemId, std::uint16_t, std::span<const std::uint8_t> request,
                              CUBE_BYTES& reply, std::uint32_t timeoutWord) override {
    EXPECT_EQ(systemId, 3);
    EXPECT_EQ(timeoutWord, 10000u);
    return Answer(request, reply);
  }
  RESULT_PAIR ServiceGroupExchange(std::int32_t, std::span<const std::uint8_t>, CUBE_UNIT_REPLY_MAP&,
                                   std::int32_t) override {
    return {};
  }
  RESULT_PAIR ServiceFrameExchange(std::int32_t, std::span<const std::uint8_t>, CUBE_BYTES&, std::int32_t) override {
    return {};
  }

  // Its size also numbers the replies, so clearing it makes the next reply number 1 again.
  std::vector<CUBE_BYTES> sent;
  // Used up from the front, one per exchange. Outcomes left over from one call would be served to
  // the next.
  std::deque<RESULT_PAIR> outcomes;

 private:
  RESULT_PAIR Answer(std::span<const std::uint8_t> request, CUBE_BYTES& reply) {
    sent.emplace_back(request.begin(), request.end());
    // Taken after the request is stored, so the first reply is {1}, not {0}.
    reply = {static_cast<std::uint8_t>(sent.size())};
    if (outcomes.empty()) return {0, 0x30004};
    const RESULT_PAIR outcome = outcomes.front();
    outcomes.pop_front();
    return outcome;
  }
};

// Builds one-byte requests naming the query part, and records what it is handed.
class ScriptedChannelUnit final : public CProjector {
 public:
  // The name, row 1 and column 2 match the cell the tests address. The link kind decides whether
  // requests go through the serial exchange or the controller service.
  ScriptedChannelUnit(std::string model, std::int32_t linkKind) : CProjector({"unit", 1, 2, std::move(model), {}}) {
    SetLinkKind(linkKind);
    SetUnitAddress(102);
  }
  // Fills its outputs even when buildsQuery is false, so a caller has to go by the return value
  // and not by the request.
  bool QueryChannelParam(std::uint16_t address, std::int32_t channel, std::int32_t window, std::uint8_t& packets,
                         CUBE_BYTES& request, std::uint16_t& code) override {
    EXPECT_EQ(address, 102);
    calls.push_back("Query " + std::to_string(channel) + "/" + std::to_string(window));
    request = queryRequest;
    packets = queryPackets;
    // The controller service path puts this code in front of the request, low byte first, which
    // gives the 00 6c the header test looks for.
    code = 0x6c00;
    return buildsQuery;
  }
  bool QueryChannelParamPart2(std::uint16_t, std::int32_t, std::uint8_t& packets, CUBE_BYTES& request) override {
    return Part(2, packets, request);
  }
  bool QueryChannelParamPart3(std::uint16_t, std::uint8_t& packets, CUBE_BYTES& request) override {
    return Part(3, packets, request);
  }
  bool QueryChannelParamPart4(std::uint16_t, std::uint8_t& packets, CUBE_BYTES& request) override {
    return Part(4, packets, request);
  }
  // Refuses by default although it fills in a request. A caller that ignored the return value
  // would send 16 bytes of 0xEE and raise the exchange count.
  bool QueryChannelParamByKey(const std::string& key, std::int32_t, std::int32_t, std::int32_t, std::uint8_t& packets,
                              CUBE_BYTES& request) override {
    calls.push_back("ByKey " + key);
    request = CUBE_BYTES(16, 0xEE);
    packets = 1;
    return keyQueries;
  }
  bool LoadChannelParam(std::uint16_t, std::int32_t channel, std::int32_t window, const CUBE_TEXT_PAIR_LIST& params,
                        std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& code) override {
    // Records the first parameter's name, so the list must not be empty.
    calls.push_back("Load " + std::to_string(channel) + "/" + std::to_string(window) + " " + params.front().first);
    request = loadRequest;
    packets = loadPackets;
    code = 0x6c00;
    return buildsLoad;
  }
  // Cannot be made to fail, unlike LoadChannelParam. The "Set" entry tells the tests whether a set
  // really took this way or was turned into a load.
  bool SetChannelParam(std::uint16_t, std::int32_t channel, std::int32_t window, const CUBE_TEXT_PAIR_LIST&,
                       std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t& code) override {
    calls.push_back("Set " + std::to_string(channel) + "/" + std::to_string(window));
    request = CUBE_BYTES(16, 0x55);
    packets = 1;
    code = 0x6c00;
    return true;
  }
  // The return value follows checkResult: true only while its code is 0.
  bool CheckReply(std::uint16_t, std::span<const std::uint8_t> reply, RESULT_PAIR& result) override {
    calls.push_back("Check " + std::to_string(reply[0]));
    result = checkResult;
    return checkResult.code == 0;
  }
  // Success and status are scripted separately. With readsPayload false the reply is unreadable;
  // with it true, payloadResult can still carry an error reported by the unit. The payload is a
  // view into the reply, not a copy.
  bool ReadReplyPayload(std::span<const std::uint8_t> reply, bool checkItems, RESULT_PAIR& result,
                        std::span<const std::uint8_t>& payload) override {
    calls.push_back(std::string("Payload ") + (checkItems ? "items " : "") + std::to_string(reply[0]));
    result = payloadResult;
    payload = reply;
    return readsPayload;
  }
  bool GetChannelParamValues(std::int32_t channel, std::int32_t window, const CUBE_REPLY_LIST& replies,
                             CUBE_TEXT_PAIR_LIST& values) override {
    handed = replies;
    values.emplace_back("channel", std::to_string(channel) + "/" + std::to_string(window));
    return describes;
  }
  // Reads with property 1 end here, and the text reaches the caller's string. The extras are kept
  // so that a test can check which keys were passed on, empty ones included.
  bool GetChannelPropertyXml(std::int32_t, std::int32_t, const CUBE_REPLY_LIST& replies,
                             const CUBE_KEY_REPLY_MAP& extras, std::string& xml) override {
    handed = replies;
    handedExtras = extras;
    xml = "<doc/>";
    return describes;
  }

  std::vector<std::string> calls;
  // A request holds 16 bytes per packet: 16 for one, 32 for two. Tests that change the size change
  // the packet count too, except where a mismatch is wanted.
  CUBE_BYTES queryRequest = CUBE_BYTES(16, 0x10);
  std::uint8_t queryPackets = 1;
  bool buildsQuery = true;
  // The one step that is off by default: a unit normally answers no extra keys.
  bool keyQueries = false;
  CUBE_BYTES loadRequest = CUBE_BYTES(16, 0x20);
  std::uint8_t loadPackets = 1;
  bool buildsLoad = true;
  RESULT_PAIR checkResult = kChannelOk;
  RESULT_PAIR payloadResult = kChannelOk;
  bool readsPayload = true;
  bool describes = true;
  // Written only when the replies are turned into values or XML, so it stays empty if a read fails
  // before that.
  CUBE_REPLY_LIST handed;
  CUBE_KEY_REPLY_MAP handedExtras;

 private:
  bool Part(int part, std::uint8_t& packets, CUBE_BYTES& request) {
    calls.push_back("Part" + std::to_string(part));
    // Parts 2, 3 and 4 give requests filled with 0x12, 0x13 and 0x14, distinct from the first
    // query's 0x10.
    request = CUBE_BYTES(16, static_cast<std::uint8_t>(0x10 + part));
    packets = 1;
    return true;
  }
};

class WallChannelParams : public ::testing::Test {
 protected:
  WallChannelParams() {
    // The table has this single entry, and its type is what sends QEB-55 down the LCD path. Other
    // models in these tests have no entry.
    models_["QEB-55"].type = "LCD";
    wall_.serialPort = 7;
    wall_.serialSetting = "9600,N,8,1";
    wall_.systemId = 3;
  }
  // The wall's one unit at (1, 2).
  ScriptedChannelUnit& Place(const std::string& model, std::int32_t linkKind) {
    // Moving the pointer into the wall leaves the object where it is, so the returned reference
    // stays good until wall_.units is cleared. Place only appends; tests clear the list first when
    // they want another unit at the same cell.
    auto unit = std::make_unique<ScriptedChannelUnit>(model, linkKind);
    ScriptedChannelUnit& placed = *unit;
    wall_.units.push_back({std::move(unit), &transport_});
    return placed;
  }
  CHANNEL_PARAM_CONTEXT Context() {
    return {models_, [this](const CProjector&, CUBE_WALL&, std::map<std::string, std::string>& keys) {
              // Adds the number of keys, not of calls, and leaves the values as they are.
              infoAsked += keys.size();
              return infoResult;
            }};
  }
  RESULT_PAIR Read(std::int32_t kind, int property = 0) {
    return WallGetChannelParam(Context(), wall_, {1, 2}, kind, property, detail_, values_, text_);
  }

  CUBE_MODEL_TABLE models_;
  CUBE_WALL wall_;
  RecordingChannelTransport transport_;
  RESULT_PAIR infoResult = kChannelOk;
  std::size_t infoAsked = 0;
  // A value no call would write, so a test can tell whether the function touched it.
  std::string detail_ = "before";
  CUBE_TEXT_PAIR_LIST values_;
  std::string text_;
};

TEST_F(WallChannelParams, LcdReadsAskThePartsTheirChannelNeeds) {
  // Kinds 3 to 6 are their own channel here, while 240 becomes channel 9 and 244 channel 73.
  // Channels 3 and 4 need two more parts, 5 needs only part 4, 9 and 73 need part 2, and 6 needs
  // none.
  const struct {
    std::int32_t kind;
    std::vector<std::string> calls;
  } cases[] = {
      {3, {"Query 3/0", "Part2", "Part3"}}, {5, {"Query 5/0", "Part4"}}, {240, {"Query 9/0", "Part2"}},
      {244, {"Query 73/0", "Part2"}},       {6, {"Query 6/0"}},          {4, {"Query 4/0", "Part2", "Part3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    wall_.units.clear();
    // Restarts the reply numbers at 1 for each case; the check on handed replies relies on that.
    transport_.sent.clear();
    ScriptedChannelUnit& unit = Place("QEB-55", unit_link::kSerialService);
    EXPECT_EQ(Read(c.kind), kChannelOk);
    EXPECT_EQ(unit.calls, c.calls) << "no reply check on this path";
    ASSERT_EQ(unit.handed.size(), c.calls.size());
    for (std::size_t i = 0; i < unit.handed.size(); ++i)
      EXPECT_EQ(unit.handed[i], CUBE_BYTES{static_cast<std::uint8_t>(i + 1)});
  }
  EXPECT_EQ(detail_, "unit");
}

TEST_F(WallChannelParams, TheFirstFailingExchangeEndsARead) {
  ScriptedChannelUnit& unit = Place("QEB-55", unit_link::kSerialService);
  // The first query succeeds and part 2 fails. Part 3 is therefore not asked, two requests are
  // recorded, and the first reply is not handed on.
  transport_.outcomes = {{0, 0x30004}, {3, 0x30004}};
  EXPECT_EQ(Read(3), (RESULT_PAIR{3, 0x30004}));
  EXPECT_EQ(transport_.sent.size(), 2u);
  EXPECT_TRUE(unit.handed.empty());

  // Both scripted outcomes are used up, so this exchange succeeds and the failure comes from
  // describing the reply. A query that cannot be built has a different code, 0x102b.
  unit.describes = false;
  unit.calls.clear();
  EXPECT_EQ(Read(6), (RESULT_PAIR{0x1017, 0x30001}));
  unit.buildsQuery = false;
  EXPECT_EQ(Read(6), (RESULT_PAIR{0x102b, 0x30001}));

  detail_ = "before";
  // The wall's only unit is at (1, 2). The lookup fails before the detail text is written.
  EXPECT_EQ(WallGetChannelParam(Context(), wall_, {0, 0}, 1, 0, detail_, values_, text_),
            (RESULT_PAIR{0x100c, 0x30001}));
  EXPECT_EQ(detail_, "before");
}

TEST_F(WallChannelParams, OtherSerialUnitsExchangeEachPacketAndCheckItsReply) {
  ScriptedChannelUnit& unit = Place("T-707", unit_link::kSerialService);
  // Two packets in one request of 32 bytes: it is cut into 16-byte pieces, and each is sent and
  // has its reply checked on its own.
  unit.queryRequest = CUBE_BYTES(32, 0x30);
  unit.queryPackets = 2;
  EXPECT_EQ(Read(5, 1), kChannelOk);
  // Kind 5 means channel 1, window 1 for this model, whereas the LCD unit reads it as channel 5.
  EXPECT_EQ(unit.calls, (std::vector<std::string>{"Query 1/1", "Check 1", "Check 2"}));
  EXPECT_EQ(transport_.sent, (std::vector<CUBE_BYTES>{CUBE_BYTES(16, 0x30), CUBE_BYTES(16, 0x30)}));
  EXPECT_EQ(text_, "<doc/>");

  // The code found by the reply check is returned unchanged.
  unit.checkResult = {0x2004, 0x30001};
  EXPECT_EQ(Read(5), (RESULT_PAIR{0x2004, 0x30001}));
}

TEST_F(WallChannelParams, ThirdGenerationReadsPutTheItemHeaderFirstAndTolerateRefusedExtras) {
  ScriptedChannelUnit& unit = Place("ZUK3-70", unit_link::kControllerService);
  EXPECT_EQ(Read(10, 1), kChannelOk);
  // Both extras are requested by key, but the unit builds no query for either, so only the main
  // exchange goes out. They still appear in the extras, with empty replies.
  EXPECT_EQ(unit.calls,
            (std::vector<std::string>{"Query 5/0", "Payload 1", "ByKey ImageEnhance", "ByKey OddEvenSwitch"}));
  ASSERT_EQ(transport_.sent.size(), 1u);
  EXPECT_EQ(CUBE_BYTES(transport_.sent[0].begin(), transport_.sent[0].begin() + 8),
            (CUBE_BYTES{0x00, 0x6c, 0x12, 0x00, 0x00, 0x00, 0x10, 0x00}));
  EXPECT_EQ(unit.handedExtras, (CUBE_KEY_REPLY_MAP{{"ImageEnhance", {}}, {"OddEvenSwitch", {}}}));
  EXPECT_EQ(infoAsked, 3u);

  unit.keyQueries = true;
  transport_.sent.clear();
  // One outcome each for the main query, ImageEnhance and OddEvenSwitch. The failing third leaves
  // its entry empty, and the read still succeeds.
  transport_.outcomes = {{0, 0x30002}, {0, 0x30002}, {9, 0x30002}};
  EXPECT_EQ(Read(10, 1), kChannelOk);
  EXPECT_EQ(transport_.sent.size(), 3u);
  EXPECT_EQ(unit.handedExtras.at("ImageEnhance"), CUBE_BYTES{2}) << "the answered extra";
  EXPECT_TRUE(unit.handedExtras.at("OddEvenSwitch").empty()) << "a failed extra is no error";

  // The information is asked for only after the main exchange, so a failure there still leaves one
  // request sent. Loads do it the other way round.
  infoResult = {0x1012, 0x30001};
  transport_.sent.clear();
  EXPECT_EQ(Read(0), infoResult);
  EXPECT_EQ(transport_.sent.size(), 1u) << "after the first exchange";
  infoResult = kChannelOk;
  unit.readsPayload = false;
  EXPECT_EQ(Read(0), (RESULT_PAIR{0x1018, 0x30001}));
  unit.readsPayload = true;
  // The reply is readable but carries an error, which becomes the result of the read.
  unit.payloadResult = {5, 0x30003};
  EXPECT_EQ(Read(0), (RESULT_PAIR{5, 0x30003}));
}

TEST_F(WallChannelParams, SerialLoadsRecordEveryExchangeInTheItem) {
  ScriptedChannelUnit& unit = Place("T-702", unit_link::kSerialService);
  RESULT_ITEM item;
  // 20 bytes do not match one packet of 16, so the load is refused before anything is sent.
  unit.loadRequest = CUBE_BYTES(20, 1);
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"Luminance", "1"}}, {1, 2}, wall_, 4, item),
            (RESULT_PAIR{0x102d, 0x30001}));
  EXPECT_TRUE(transport_.sent.empty());

  unit.loadRequest = CUBE_BYTES(32, 2);
  unit.loadPackets = 2;
  // Both exchanges fail, yet the second packet is still sent and the call answers kChannelOk. The
  // failures are found only in the item's children, one per packet.
  transport_.outcomes = {{3, 0x30004}, {7, 0x30004}};
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"Luminance", "1"}}, {1, 2}, wall_, 4, item), kChannelOk);
  EXPECT_EQ(transport_.sent, (std::vector<CUBE_BYTES>{CUBE_BYTES(16, 2), CUBE_BYTES(16, 2)}));
  EXPECT_EQ(item.target, "unit");
  EXPECT_EQ(item.targettype, 0x1007);
  ASSERT_EQ(item.children.size(), 2u);
  EXPECT_EQ(item.children[0], (RESULT_ITEM{"LoadChannelParam", "", {3, 0x30004}, "unit", 0x1007, {}}));
  EXPECT_EQ(item.children[1].result, (RESULT_PAIR{7, 0x30004}));

  unit.buildsLoad = false;
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"Luminance", "1"}}, {1, 2}, wall_, 4, item),
            (RESULT_PAIR{0x102b, 0x30001}));
}

TEST_F(WallChannelParams, LoadsInABatchAreQueuedWithTheCallersItem) {
  ScriptedChannelUnit& unit = Place("ZUK3-70", unit_link::kControllerService);
  unit.loadRequest = CUBE_BYTES(32, 3);
  unit.loadPackets = 2;
  // Opened on this thread, so the load below finds the batch and queues its command instead of
  // sending it.
  ASSERT_EQ(BeginWallBatch(wall_, false), kChannelOk);
  RESULT_ITEM item;
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"LspOffset", "1"}}, {1, 2}, wall_, 20, item), kChannelOk);
  EXPECT_TRUE(transport_.sent.empty());
  // A reference into the open batch. It is used again at the end of the test, so the batch must
  // stay open until then.
  const auto& queue =
      wall_.batches.begin()->second->queues[static_cast<std::size_t>(CUBE_BATCH_KIND::kLoadChannelParam)];
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].item, &item);
  // One reply for each of the two packets; no outcome exists yet, so the queue remembers the
  // caller's item by address.
  EXPECT_EQ(queue[0].replies, 2);
  EXPECT_EQ(queue[0].itemCode, 0x6c00);
  EXPECT_EQ(unit.calls, (std::vector<std::string>{"Load 0/10 LspOffset"}));

  // A set on a serial unit other than an LCD unit loads, but is sent at once: nobody would see a batch's outcome.
  wall_.units.clear();
  ScriptedChannelUnit& serial = Place("T-707", unit_link::kSerialService);
  std::string detail;
  EXPECT_EQ(WallSetChannelParam(Context(), {1, 2}, {{"Luminance", "1"}}, wall_, 4, detail), kChannelOk);
  EXPECT_EQ(transport_.sent.size(), 1u);
  // A set for this model calls LoadChannelParam, with kind 4 giving channel 0, window 1. The queue
  // still holds only the earlier command.
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"Load 0/1 Luminance"}));
  EXPECT_EQ(queue.size(), 1u);
}

TEST_F(WallChannelParams, ThirdGenerationLoadsAndSetsAnswerTheUnitsStatus) {
  ScriptedChannelUnit& unit = Place("ZUK3-70", unit_link::kControllerService);
  RESULT_ITEM item;
  // A load asks for the unit information before sending, so this failure leaves the transport
  // untouched.
  infoResult = {0x1012, 0x30001};
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"LspOffset", "1"}}, {1, 2}, wall_, 0, item), infoResult);
  EXPECT_TRUE(transport_.sent.empty()) << "before anything is sent";
  infoResult = kChannelOk;
  // An empty request counts as success with nothing to do, not as an error.
  unit.loadRequest.clear();
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"LspOffset", "1"}}, {1, 2}, wall_, 0, item), kChannelOk);
  EXPECT_TRUE(transport_.sent.empty()) << "nothing to send";
  unit.loadRequest = CUBE_BYTES(16, 4);
  unit.payloadResult = {1, 0x30005};
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"LspOffset", "1"}}, {1, 2}, wall_, 0, item), (RESULT_PAIR{1, 0x30005}));
  // Loads have the reply's items checked as well; the reads above record "Payload 1" without
  // "items".
  EXPECT_EQ(unit.calls.back(), "Payload items 1");
  unit.buildsLoad = false;
  // A controller service unit answers 0x1023 when the load cannot be built, where a serial unit
  // answers 0x102b.
  EXPECT_EQ(WallLoadChannelParam(Context(), {{"LspOffset", "1"}}, {1, 2}, wall_, 0, item),
            (RESULT_PAIR{0x1023, 0x30001}));

  std::string detail;
  // The error in payloadResult is still set from before, but an unreadable reply takes precedence
  // and gives 0x1018.
  unit.readsPayload = false;
  EXPECT_EQ(WallSetChannelParam(Context(), {1, 2}, {{"Luminance", "1"}}, wall_, 12, detail),
            (RESULT_PAIR{0x1018, 0x30001}));
  // The last entry is the payload check, so the set is the one before it. Kind 12 becomes channel
  // 2, window 3.
  EXPECT_EQ(unit.calls[unit.calls.size() - 2], "Set 2/3");
}

TEST_F(WallChannelParams, PortTablesAndResolutionClasses) {
  Place("T-702", unit_link::kSerialService);
  CUBE_CHANNEL_PROPERTY_INFO info;
  EXPECT_EQ(WallGetChannelProperty(wall_, {1, 2}, info), kChannelOk);
  // Channels 0 to 9; the last one has its own name and accepts signal types 6 and 20.
  ASSERT_EQ(info.channels.size(), 10u);
  EXPECT_EQ(info.channels.at(9).signalTypes, (NumberSet{6, 20}));
  EXPECT_EQ(info.channels.at(9).name, "CubeChann");
  EXPECT_EQ(info.firstPorts.at(0).signalTypes, NumberSet{20});
  EXPECT_EQ(info.thirdPorts.at(1).channels, (NumberSet{2, 4}));

  wall_.units.clear();
  // A model without a port table is no error: the call succeeds and leaves the tables empty.
  Place("T-707x", unit_link::kSerialService);
  CUBE_CHANNEL_PROPERTY_INFO none;
  EXPECT_EQ(WallGetChannelProperty(wall_, {1, 2}, none), kChannelOk);
  EXPECT_TRUE(none.channels.empty());

  // Starts with nonzero values so that the checks below prove both fields were written.
  SIGNAL_RESOLUTION_INFO resolution{7, 9};
  EXPECT_EQ(WallGetResolutionInfo(Context(), {1, 2}, resolution, wall_, false, 1), kChannelOk);
  EXPECT_EQ(resolution.linkCount, 1);
  EXPECT_EQ(resolution.resolution, 0);
  wall_.units.clear();
  Place("ZUK3-70", unit_link::kControllerService);
  EXPECT_EQ(WallGetResolutionInfo(Context(), {1, 2}, resolution, wall_, true, 25), kChannelOk);
  EXPECT_EQ(resolution.resolution, 11);
  // Neither call so far needed unit information. The last one does, and a failure to get it is
  // returned as it stands.
  EXPECT_EQ(infoAsked, 0u);
  infoResult = {0x1012, 0x30001};
  EXPECT_EQ(WallGetResolutionInfo(Context(), {1, 2}, resolution, wall_, false, 1), infoResult);
}

TEST(Zuk3ChannelKinds, KindsMapToChannelAndWindow) {
  using CW = std::pair<std::int32_t, std::int32_t>;
  // Low kinds such as 4 are a whole channel with window 0. Others name a window on a channel: 6 is
  // window 2 of channel 0, 25 is window 10 of channel 1.
  EXPECT_EQ(Zuk3ChannelOfKind(4), CW(4, 0));
  EXPECT_EQ(Zuk3ChannelOfKind(6), CW(0, 2));
  EXPECT_EQ(Zuk3ChannelOfKind(8), CW(1, 3));
  EXPECT_EQ(Zuk3ChannelOfKind(11), CW(7, 0));
  EXPECT_EQ(Zuk3ChannelOfKind(13), CW(3, 3));
  EXPECT_EQ(Zuk3ChannelOfKind(25), CW(1, 10));
  EXPECT_EQ(Zuk3ChannelOfKind(26), CW(2, 11));
  // Kind 14 yields 255, outside the channels 0 to 7 that the other kinds here give.
  EXPECT_EQ(Zuk3ChannelOfKind(14), CW(255, 0));
}

}  // namespace
