// The LCD cube line: its command packets byte for byte, its channel commands and reads, and the parsers of its
// replies on crafted and short replies, driven through the protocol interface.
#include <gtest/gtest.h>

#include <functional>

#include "answering_transport.h"
#include "core/string_utils.h"
#include "unit_test_support.h"
#include "unitproto/display_unit_tables.h"
#include "unitproto/qeb_lcd_projector.h"

namespace {

using unit_test::Hex;

// Records what the channel writers were given; "Luminance" is the one key that has a packet writer.
class RecordingWriters final : public IQebChannelWriters {
 public:
  // The packet is changed in place and the first key other than "Luminance" ends the loop with
  // false, which is how the test of the channel set gets its refusal for "Hue". Address and
  // checksum are not written here; the unit has to supply them around this call.
  bool ApplyChannelParams(const CUBE_TEXT_PAIR_LIST& params, std::int32_t, CUBE_PACKET& packet) const override {
    for (const auto& [key, value] : params) {
      if (key != "Luminance") return false;
      packet[4] = 0x1C;
      packet[7] = static_cast<std::uint8_t>(ParseLeadingInt(value));
    }
    return true;
  }
  bool WriteChannelPropertyXml(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                               std::string& xml) const override {
    written = {group, values};
    xml = "<doc/>";
    return true;
  }
  bool WriteChannelParamValues(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                               CUBE_TEXT_PAIR_LIST& list) const override {
    written = {group, values};
    list.emplace_back("Luminance", std::to_string(values.bytes[0]));
    return true;
  }
  // It is mutable because the interface's writer methods are const. Each call overwrites it, so a
  // test sees the group and values of the last write only.
  mutable std::pair<QEB_CHANNEL_GROUP, QEB_CHANNEL_VALUES> written{};
};

class LcdHost final : public IProjectorHost {
 public:
  std::optional<std::string> FindSetting(std::string_view key) const override {
    const auto found = settings.find(std::string(key));
    return found == settings.end() ? std::nullopt : std::optional(found->second);
  }
  // Pauses cost no time here, so the queries of these tests run without waiting.
  void Pause(std::chrono::milliseconds) const override {}
  // Both the type and the code must match. Code 0x22 belongs to a "ZUK" row, so it finds no LCD
  // model, which the read of parameter 19 relies on.
  std::optional<std::string> FindLcdModelByCode(std::int32_t code) const override {
    for (const auto& [name, row] : models) {
      if (row.first == "LCD" && row.second == code) return name;
    }
    return std::nullopt;
  }
  // This lookup goes by name alone and does not check the row's type, unlike the search by code
  // above.
  std::optional<std::int32_t> FindModelProtocolValue(std::string_view model) const override {
    const auto found = models.find(std::string(model));
    return found == models.end() ? std::nullopt : std::optional(found->second.second);
  }
  // A null pointer stands for a host that has no channel writers; the channel set and the channel
  // reads must then fail instead of using it.
  const IQebChannelWriters* QebChannelWriters() const override { return withWriters ? &writers : nullptr; }

  std::map<std::string, std::string> settings;
  std::map<std::string, std::pair<std::string, std::int32_t>> models = {
      {"QEB-46", {"LCD", 0x20}}, {"QEB-55", {"LCD", 0x21}}, {"ZUK-X", {"ZUK", 0x22}}};
  RecordingWriters writers;
  bool withWriters = true;
};

// An LCD unit at row 1, column 2 (address 0x22), behind the protocol interface.
class QebLcd : public ::testing::Test {
 public:
  // The host is handed over after construction, and the unit keeps using that same object: tests
  // change its settings and writers later and expect the unit to follow. host_ is declared before
  // unit_, so it is built first and destroyed last.
  QebLcd() : unit_(unit_test::At(1, 2, "QEB-55")) {
    unit_.SetUnitAddress(0x22);
    unit_.SetHost(host_);
  }
  // Returning the base type makes the tests call through the protocol interface. The fixture's
  // members are public because the packet builders in the case tables reach them through a plain
  // QebLcd reference.
  CProjector& Unit() { return unit_; }

  // The result code goes to last_, which the next Param, Group or Query call overwrites, so a test
  // has to check it straight after the call.
  CUBE_BYTES Param(std::int32_t id, const std::string& value, bool group = false) {
    CUBE_BYTES request;
    std::uint32_t timeout = 0;
    last_ = unit_.SetCubeParam(id, {}, value, group, request, timeout);
    return request;
  }
  CUBE_BYTES Group(CUBE_PARAM_VALUES values, bool group = false) {
    CUBE_BYTES request;
    std::uint32_t timeout = 0;
    last_ = unit_.SetCubeParamGroup(std::move(values), {}, group, request, timeout);
    return request;
  }
  CUBE_BYTES Query(std::int32_t id) {
    CUBE_BYTES request;
    last_ = unit_.QueryCubeInfo(id, {}, false, request);
    return request;
  }
  // A 16-byte reply with device status 0 and the payload bytes given (the rest 0).
  static CUBE_BYTES Reply(const std::string& payload, std::uint8_t status = 0) {
    // Byte 3 is the unit's address, byte 4 the device status, and the payload starts at byte 6. In
    // a payload of "00 2A" the value 0x2A is therefore byte 7 of the reply.
    CUBE_BYTES reply = Hex("55 88 00 22");
    reply.push_back(status);
    reply.push_back(0);
    AppendBytes(reply, Hex(payload));
    // The resize pads with zeros but would also cut: 16 bytes leave room for 10 payload bytes, and
    // any beyond that would be dropped.
    reply.resize(16, 0);
    return reply;
  }
  struct READING {
    bool ok = false;
    RESULT_PAIR result;
    std::string text;
    CUBE_TEXT_PAIR_LIST extra;
  };
  READING Read(std::int32_t id, const CUBE_BYTES& reply) {
    READING reading;
    reading.ok = unit_.GetCubeInfo(0, reply, id, reading.result, reading.text, reading.extra);
    return reading;
  }
  // A map makes the comparison independent of the order in which a parser lists its pairs. It
  // would also hide a repeated key, since the first one is kept, so some tests check the size of
  // the list itself.
  static std::map<std::string, std::string> AsMap(const CUBE_TEXT_PAIR_LIST& list) {
    return {list.begin(), list.end()};
  }

  LcdHost host_;
  CProjectorQEBLCD unit_;
  RESULT_PAIR last_;
};

// The second number tells where the code comes from: 0x30006 goes with a status the LCD unit sent,
// 0x30001 with a result found on this side, such as a reply that is too short.
constexpr RESULT_PAIR kLcdOk{0, 0x30006};
constexpr RESULT_PAIR kShort{0x2002, 0x30001};

// Each packet is 16 bytes: byte 3 is the address, byte 4 the command, and byte 15 the low byte of
// the sum of the 15 before it. For the inner switch the sum is 0x1F0, so it ends in F0. Sending to
// a group adds 0x80 to the command, as when white balance goes from 1A to 9A.
TEST_F(QebLcd, BuildersGiveTheDocumentedPackets) {
  struct Case {
    const char* name;
    std::function<CUBE_BYTES(QebLcd&)> build;
    const char* bytes;
  };
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  const Case cases[] = {
      {"inner switch of input 3 to kind 2",
       [&](QebLcd& t) {
         CUBE_BYTES r;
         // Kind 2 becomes 0x82 in byte 7, and the four bytes after it are 1, 1, 1, 1, the same
         // place where a window position puts its extents.
         t.Unit().SwitchInner(0, 0, 3, 2, false, packets, r);
         return r;
       },
       "AA 88 00 22 15 00 01 82 01 01 01 01 00 00 00 F0"},
      {"close with no default channel",
       [&](QebLcd& t) {
         CUBE_BYTES r;
         // A close is sent as an inner switch, command 0x15, to the default channel. With no
         // setting that is 07; the two cases below change byte 7 to 09 and 05 through the host's
         // setting.
         t.Unit().CloseWnd(0, 5, packets, r, code);
         return r;
       },
       "AA 88 00 22 15 00 01 07 01 01 01 01 00 00 00 75"},
      {"close with the decollator channel",
       [&](QebLcd& t) {
         t.host_.settings["DEFAULT_CHANNEL"] = "DEFAULT_CHANNEL_NDECOLLATOR";
         CUBE_BYTES r;
         t.Unit().CloseWnd(0, 5, packets, r, code);
         return r;
       },
       "AA 88 00 22 15 00 01 09 01 01 01 01 00 00 00 77"},
      {"close all with the HDMI channel",
       [&](QebLcd& t) {
         t.host_.settings["DEFAULT_CHANNEL"] = "DEFAULT_CHANNEL_HDMI";
         CUBE_BYTES r;
         t.Unit().CloseAllWnd(0, packets, r, code);
         return r;
       },
       "AA 88 00 22 95 00 01 05 01 01 01 01 00 00 00 F3"},
      {"white balance", [](QebLcd& t) {
         // Ids 32 to 37 fill bytes 8 to 13 in order, so "10", "20", "30" appear as 0A 14 1E. Byte
         // 7 holds the mode, 1 for manual.
         return t.Group({{31, "LCD_WHITEBALANCE_Manual"}, {32, "10"}, {33, "20"}, {34, "30"}, {35, "1"}, {36, "2"},
                         {37, "3"}});
       },
       "AA 88 00 22 1A 00 01 01 0A 14 1E 01 02 03 00 B2"},
      {"white balance to a group, automatic", [](QebLcd& t) {
         // Values that were not given are sent as 0, while the one that was given is still written
         // in automatic mode: 0A stays in byte 8 although the mode byte is 0.
         return t.Group({{31, "LCD_WHITEBALANCE_auto"}, {32, "10"}}, true);
       },
       "AA 88 00 22 9A 00 01 00 0A 00 00 00 00 00 00 F9"},
      {"one colour-temperature mode by its signal name, for the panel",
       [](QebLcd& t) { return t.Group({{20, "LCDSIGNAL_COLORTEMP_MODE_9300"}}); },
       "AA 88 00 22 13 00 00 00 00 00 00 00 00 01 02 6A"},
      {"colour temperature with values, to a group", [](QebLcd& t) {
         // The colours are 16-bit words with the low byte first: 200, 150 and 100 become C8 00, 96
         // 00 and 64 00. Byte 14 carries the mode, 03 for custom. In the case above, which sets
         // only the mode, byte 6 is 0 instead of 1.
         return t.Group({{20, "LCDPANEL_COLORTEMP_MODE_CUSTOM"}, {21, "200"}, {22, "150"}, {23, "100"}}, true);
       },
       "AA 88 00 22 93 00 01 C8 00 96 00 64 00 01 03 AE"},
      {"anti-aging every 10", [](QebLcd& t) {
         // The interval is sent times six, so 10 becomes 60, or 3C. This call also changes the
         // remembered interval text, which does not belong to the unit object.
         return t.Group({{41, "LCD_ANTIAGING_OPEN"}, {42, "LCD_ANTIAGING_WORKMODE_OSD"}, {43, "10"}});
       },
       "AA 88 00 22 23 00 01 01 01 3C 00 00 00 00 00 B6"},
      {"two colours of one gamma point", [](QebLcd& t) { return t.Group({{48, "100"}, {50, "120"}}); },
       "AA 88 00 22 22 00 01 01 64 00 78 00 00 00 05 59"},
      {"colours of two gamma points, one packet each", [](QebLcd& t) { return t.Group({{45, "10"}, {49, "20"}}); },
       "AA 88 00 22 22 00 01 00 0A 00 00 00 00 00 01 82 AA 88 00 22 22 00 01 01 00 14 00 00 00 00 02 8E"},
      {"black-screen offsets R and B", [](QebLcd& t) { return t.Group({{38, "5"}, {40, "7"}}); },
       "AA 88 00 22 14 00 01 05 00 07 00 00 00 00 05 7A"},
      {"menu key even to a group", [](QebLcd& t) { return t.Param(17, "OSDMENU_MENU", true); },
       "AA 88 00 22 17 00 01 13 00 00 00 00 00 00 00 7F"},
      {"test pattern named in lower case", [](QebLcd& t) { return t.Param(18, "zuk.desktop.bars"); },
       "AA 88 00 22 08 00 01 08 00 00 00 00 00 00 00 65"},
      {"model code from the model table, to a group", [](QebLcd& t) { return t.Param(19, "QEB-55", true); },
       "AA 88 00 22 87 00 01 21 00 00 00 00 00 00 00 FD"},
      {"LCD option 73 to a group", [](QebLcd& t) { return t.Param(73, "9", true); },
       "AA 88 00 22 A6 00 00 09 00 00 00 00 00 00 00 03"},
      {"value 30", [](QebLcd& t) { return t.Param(30, "5"); }, "AA 88 00 22 8E 00 01 05 00 00 00 00 00 00 00 E8"},
      {"value 916", [](QebLcd& t) { return t.Param(916, "5"); }, "AA 88 00 22 0E 00 01 05 00 00 00 00 00 00 00 68"},
      {"power off to a group", [](QebLcd& t) { return t.Param(0, "OFF", true); },
       "AA 88 00 22 83 00 01 00 00 00 00 00 00 00 00 D8"},
      {"colour-temperature query of the signal", [](QebLcd& t) { return t.Query(24); },
       "AA 88 00 22 13 00 00 00 00 00 00 00 00 00 04 6B"},
      {"gamma point query", [](QebLcd& t) { return t.Query(50); }, "AA 88 00 22 22 00 00 01 00 00 00 00 00 00 00 77"},
      {"fan query", [](QebLcd& t) { return t.Query(709); }, "AA 88 00 22 0B 00 00 00 00 00 00 00 00 00 00 5F"},
      {"synchronise all units",
       [&](QebLcd& t) {
         CUBE_BYTES r;
         t.Unit().SetSynchronize(0, 1, 0, true, packets, r);
         return r;
       },
       "AA 88 00 22 98 00 01 00 00 00 00 00 00 00 00 ED"},
      {"loop configuration",
       [](QebLcd& t) {
         CUBE_BYTES r;
         t.Unit().SetLoopConfiguration(2, r);
         return r;
       },
       "AA 88 00 22 12 00 01 02 00 00 00 00 00 00 00 69"},
  };
  // One unit serves the whole table, so what a case caches stays for the later ones. Gamma ids
  // come in threes per point: 48 and 50 are the first and third colour of point 1, giving mask 1 +
  // 4 = 5 in byte 14. Ids 45 and 49 lie on different points and need two packets.
  for (const Case& c : cases) {
    // Without this reset the default channel chosen by one close case would carry over into the
    // following cases.
    host_.settings.clear();
    EXPECT_EQ(c.build(*this), Hex(c.bytes)) << c.name;
  }
}

TEST_F(QebLcd, SwitchesDependOnTheCachedInputs) {
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  CUBE_BYTES request;
  // Input 3 is not cached yet, so this call builds a packet. The repeat below depends on that
  // first entry.
  EXPECT_TRUE(Unit().SwitchInner(0, 0, 3, 2, false, packets, request));
  EXPECT_EQ(packets, 1);
  // The same input again sends nothing; kind 8 sends nothing but is cached.
  packets = 0;
  EXPECT_TRUE(Unit().SwitchInner(0, 0, 3, 2, false, packets, request));
  EXPECT_TRUE(request.empty());
  EXPECT_EQ(packets, 0);
  // Success with an empty request is a valid outcome here, so a caller has to look at the request
  // to know whether there is anything to send.
  EXPECT_TRUE(Unit().SwitchInner(0, 0, 4, 8, false, packets, request));
  EXPECT_TRUE(request.empty());
  std::int32_t kind = 0;
  EXPECT_TRUE(Unit().GetCachedInputKind(4, kind));
  EXPECT_EQ(kind, 8);

  // Byte 7 carries the cached kind of input 3, which is 2, and not the input number. Input 7 was
  // never switched, so the loop switch below has no kind to send and is refused.
  EXPECT_TRUE(Unit().SwitchLoop(0, 1, 3, packets, request, code));
  EXPECT_EQ(request, Hex("AA 88 00 22 0D 00 01 02 00 00 00 00 00 00 00 64"));
  request.clear();
  EXPECT_FALSE(Unit().SwitchLoop(0, 1, 7, packets, request, code));

  // The window names entry 0x80 of the loop-input map, which the inner switch wrote.
  CUBE_UNIT_WND_PARAM window;
  window.inputNumber = 0x80;
  // Four different extents expose their order in the packet: bytes 8 to 11 are extent2, extent4,
  // extent1, extent3, that is 02 04 01 03.
  window.extent1 = 1;
  window.extent2 = 2;
  window.extent3 = 3;
  window.extent4 = 4;
  EXPECT_TRUE(Unit().SetWndPosition(0, window, packets, request, code));
  EXPECT_EQ(request, Hex("AA 88 00 22 15 00 01 82 02 04 01 03 00 00 00 F6"));
  request.clear();
  // No entry was written for 0x81, so the position is refused and nothing is appended to the
  // emptied request.
  window.inputNumber = 0x81;
  EXPECT_FALSE(Unit().SetWndPosition(0, window, packets, request, code));
  EXPECT_TRUE(request.empty());
}

TEST_F(QebLcd, ChannelLoadsSendTheKindsCommands) {
  // The values differ from one another so that each can be traced to its byte: "50" is 32 and "54"
  // is 36. The unknown key at the end must be skipped without making the load fail.
  const CUBE_TEXT_PAIR_LIST full = {{"LspOffset", "10"},       {"FspOffset", "11"},       {"Luminance", "50"},
                                    {"Contrast", "51"},        {"Acutance", "52"},        {"Saturation", "53"},
                                    {"Hue", "54"},             {"LoopLStartOffset", "3"}, {"LoopFStartOffset", "4"},
                                    {"SamplingClkPhase", "7"}, {"Frequency", "8"},        {"Unknown", "99"}};
  struct Case {
    std::int32_t kind;
    CUBE_TEXT_PAIR_LIST params;
    bool built;
    std::uint8_t packets;
    const char* bytes;
  };
  // Kind 3 sends saturation and hue after the first three values, kind 4 sends the clock phase and
  // frequency there, and kinds 5 and 8 leave them out, with mask 1F in place of 7F. For kind 41 a
  // missing value is sent as 0, and without the loop offsets its third packet is not built. The
  // bars only mark where one packet ends.
  const Case cases[] = {
      {3, full, true, 3,
       "AA 88 00 22 1C 00 01 03 32 33 34 35 36 00 7F F7 | AA 88 00 22 1B 00 01 03 0A 0B 00 00 00 00 0F 97 |"
       "AA 88 00 22 10 00 01 03 04 00 00 00 00 00 00 6C"},
      {4, full, true, 3,
       "AA 88 00 22 1C 00 01 04 32 33 34 07 08 00 7F 9C | AA 88 00 22 1B 00 01 04 0A 0B 00 00 00 00 0F 98 |"
       "AA 88 00 22 10 00 01 03 04 00 00 00 00 00 00 6C"},
      {41, {{"Hue", "84"}}, true, 2,
       "AA 88 00 22 1C 00 01 29 00 00 00 00 54 00 7F 6D | AA 88 00 22 1B 00 01 29 00 00 00 00 00 00 0F A8"},
      {5, {{"Luminance", "1"}, {"Contrast", "2"}, {"Acutance", "3"}, {"HDMI_ELECLLEVEL", "HDMI_ELECLLEVEL_OPEN"}},
       true, 2, "AA 88 00 22 1C 00 01 05 01 02 03 00 00 00 1F 9B | AA 88 00 22 27 00 01 01 00 00 00 00 00 00 00 7D"},
      {8, {{"Luminance", "1"}, {"Contrast", "2"}, {"Acutance", "3"}, {"Hue", "9"}}, true, 1,
       "AA 88 00 22 1C 00 01 08 01 02 03 00 00 00 1F 9E"},
      {9, full, false, 0, ""},
      {7, full, false, 0, ""},
  };
  for (const Case& c : cases) {
    std::uint8_t packets = 0;
    std::uint16_t code = 0;
    // Even for the refused kinds 9 and 7 the old bytes must be gone, so a caller cannot append
    // channel commands to a request it has already started.
    CUBE_BYTES request = Hex("01 02");  // emptied first
    EXPECT_EQ(Unit().LoadChannelParam(0, c.kind, 0, c.params, packets, request, code), c.built) << c.kind;
    EXPECT_EQ(packets, c.packets) << c.kind;
    EXPECT_EQ(request, Hex(c.bytes)) << c.kind;
  }
}

TEST_F(QebLcd, ChannelSetGoesThroughTheWritersOrStartsTheWhiteBalance) {
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  CUBE_BYTES request;
  // The packet goes to address 05, the first argument, and not to the unit's own 0x22. Its
  // checksum 87 covers what the writer put in: 0x1C in byte 4 and 51, or 0x33, in byte 7.
  EXPECT_TRUE(Unit().SetChannelParam(5, 0, 0, {{"Luminance", "51"}}, packets, request, code));
  EXPECT_EQ(request, Hex("AA 88 00 05 1C 00 01 33 00 00 00 00 00 00 00 87"));
  EXPECT_EQ(packets, 1);

  request.clear();
  // The white balance key takes over the whole call: the packet is command 1A to address 0x22, and
  // the Luminance given beside it does not appear.
  EXPECT_TRUE(Unit().SetChannelParam(5, 0, 0, {{"AutoWhiteBalance", "1"}, {"Luminance", "5"}}, packets, request,
                                     code));
  EXPECT_EQ(request, Hex("AA 88 00 22 1A 00 01 00 00 00 00 00 00 00 00 6F"));

  // The refusal is the same whether the writer rejects the key or the host has no writers, and in
  // both cases the byte already in the request is removed.
  for (bool withWriters : {true, false}) {
    host_.withWriters = withWriters;
    request = Hex("01");
    EXPECT_FALSE(Unit().SetChannelParam(5, 0, 0, {{"Hue", "5"}}, packets, request, code));
    EXPECT_TRUE(request.empty());
  }
  EXPECT_FALSE(Unit().SetChannelParam(5, 0, 0, {}, packets, request, code));
}

TEST_F(QebLcd, ChannelReadsCheckTheCachedKindAndEveryReply) {
  std::uint8_t packets = 0;
  CUBE_BYTES ignored;
  // The reads compare the requested kind with the kind cached for the input, so the switches must
  // come first. Their packets are of no interest here.
  Unit().SwitchInner(0, 0, 0, 9, false, packets, ignored);  // input 0 carries a loop
  Unit().SwitchInner(0, 0, 1, 5, false, packets, ignored);  // input 1 the HDMI channel
  const CUBE_REPLY_LIST video = {Reply("00 00 01 02 03 04 05"), Reply("00 00 0A 0B 0C 0D")};
  std::string xml;
  EXPECT_TRUE(Unit().GetChannelPropertyXml(41, 0, video, {}, xml));
  EXPECT_EQ(xml, "<doc/>");
  EXPECT_EQ(host_.writers.written.first, QEB_CHANNEL_GROUP::kVideo);
  // The second reply comes first: its bytes 8 to 11 give 0A to 0D, then bytes 8 to 14 of the first
  // reply give 1 to 5 and two padding zeros, eleven in all.
  const std::array<std::uint8_t, 11> videoBytes{0x0A, 0x0B, 0x0C, 0x0D, 1, 2, 3, 4, 5, 0, 0};
  EXPECT_EQ(host_.writers.written.second.bytes, videoBytes);
  // A loop input accepts kind 41 but not kind 3, although the replies are the same, so this
  // refusal comes from the cached kind.
  EXPECT_FALSE(Unit().GetChannelPropertyXml(3, 0, video, {}, xml)) << "kind 3 on a loop input";
  EXPECT_FALSE(Unit().GetChannelPropertyXml(41, 2, video, {}, xml)) << "input never switched";
  EXPECT_FALSE(Unit().GetChannelPropertyXml(9, 0, {video[0]}, {}, xml)) << "one reply of two";

  // The second HDMI reply is 16 bytes: its 10 payload bytes are read and the two the words lack stay 0.
  const CUBE_REPLY_LIST hdmi = {Reply("00 00 07 08 09"), Reply("01 02 03 04 05 06 07 08 09 0A")};
  CUBE_TEXT_PAIR_LIST values;
  EXPECT_TRUE(Unit().GetChannelParamValues(5, 1, hdmi, values));
  // The recording writer turns the first channel byte into the Luminance text. That is byte 8 of
  // the first reply, the 07.
  EXPECT_EQ(values, (CUBE_TEXT_PAIR_LIST{{"Luminance", "7"}}));
  EXPECT_EQ(host_.writers.written.first, QEB_CHANNEL_GROUP::kHdmi);
  const std::array<std::uint8_t, 12> words{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0};
  EXPECT_EQ(host_.writers.written.second.statusWords, words);

  // The replies must be exactly two, each long enough and with status 0. Cutting one byte from the
  // second leaves 15 bytes, and its tenth payload byte is then missing.
  const struct {
    const char* name;
    CUBE_REPLY_LIST replies;
  } refused[] = {
      {"first reply with a device status", {Reply("00 00 07 08 09", 3), hdmi[1]}},
      {"second reply cut before its last payload byte", {hdmi[0], CUBE_BYTES(hdmi[1].begin(), hdmi[1].end() - 1)}},
      {"first reply shorter than its header", {Hex("55 88"), hdmi[1]}},
      {"three replies", {hdmi[0], hdmi[1], hdmi[1]}},
  };
  for (const auto& c : refused) EXPECT_FALSE(Unit().GetChannelParamValues(5, 1, c.replies, values)) << c.name;
  host_.withWriters = false;
  EXPECT_FALSE(Unit().GetChannelParamValues(5, 1, hdmi, values));
}

TEST_F(QebLcd, SettersRefuseNamesOutsideTheirTables) {
  // Each table has a refusal code of its own: 0x1034 for a key, 0x1010 for a pattern, 0x1030 for a
  // model and 0x1013 for a power word. No refusal may leave bytes in the request.
  const struct {
    std::int32_t id;
    const char* value;
    RESULT_PAIR code;
  } cases[] = {
      {17, "OSDMENU_HELP", {0x1034, 0x30001}},
      {18, "ZUK.Desktop.DRGB", {0x1010, 0x30001}},
      {19, "QEB-99", {0x1030, 0x30001}},
      {0, "on", {0x1013, 0x30001}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Param(c.id, c.value).empty()) << c.value;
    EXPECT_EQ(last_, c.code) << c.value;
  }
  EXPECT_TRUE(Group({{20, "LCDPANEL_COLORTEMP_MODE_5000"}}).empty());
  // Adding a valid colour value does not rescue an unknown mode name: the whole group is refused.
  EXPECT_TRUE(Group({{20, "LCDPANEL_COLORTEMP_MODE_5000"}, {21, "5"}}).empty());
  // Parameter 916 can be set but not queried, so the dispatch for queries answers 0x1024.
  EXPECT_TRUE(Query(916).empty());
  EXPECT_EQ(last_, (RESULT_PAIR{0x1024, 0x30001}));
}

TEST_F(QebLcd, AntiAgingIntervalIsClampedToItsByteAndRemembered) {
  // 50 times six is 300, which does not fit in a byte. It is held at 252, or FC, and the
  // remembered text becomes 252 / 6 = 42 to agree with what was sent.
  EXPECT_EQ(Group({{43, "50"}}), Hex("AA 88 00 22 23 00 01 00 00 FC 00 00 00 00 00 74"));
  EXPECT_EQ(LcdAntiAgingIntervalText(), "42");
  Group({{41, "LCD_ANTIAGING_CLOSE"}, {43, "10"}});
  // The reply decides the on/off state and the work mode, so OPEN is read although CLOSE was just
  // sent. The interval comes from the remembered text: 10, while the reply has 0 in that place.
  const READING reading = Read(43, Reply("00 01 00"));
  EXPECT_TRUE(reading.ok);
  EXPECT_EQ(reading.text, "10");
  EXPECT_EQ(AsMap(reading.extra), (std::map<std::string, std::string>{
                                      {"LCD_ANTIAGING", "LCD_ANTIAGING_OPEN"},
                                      {"LCD_ANTIAGING_WORKMODE", "LCD_ANTIAGING_WORKMODE_SIGNAL"},
                                      {"LCD_ANTIAGING_INTERVAL", "10"}}));
  Group({{43, "-3"}});
  EXPECT_EQ(LcdAntiAgingIntervalText(), "0");
  // The interval text is shared by the whole process and not held in the fixture, so it is set
  // again here; otherwise the clamped "0" would reach the tests that run after this one.
  SetLcdAntiAgingIntervalText("1");
}

TEST_F(QebLcd, FansReportFaultBitsAndSpeedsBeyondSixteenBits) {
  // Fan 1: fault bit 0x08 and 1200 rev/s; fan 2: 1; fans 3 and 4: 0.
  const CUBE_BYTES reply = Reply("08 B0 04 01 00 00 00 00 00");
  READING speed = Read(709, reply);
  EXPECT_TRUE(speed.ok);
  EXPECT_EQ(speed.result, kLcdOk);
  // The speed is a word with the low byte first, B0 04 = 1200, and is multiplied by 60. The
  // product 72000 is above 65535, so it must not be kept in 16 bits.
  EXPECT_EQ(speed.text, "72000" + GetLocalizedCubeText(0));
  const auto all = AsMap(speed.extra);
  EXPECT_EQ(all.at("FanStatus_System1"), "UNNORMAL");
  EXPECT_EQ(all.at("FanStatus_System2"), "NORMAL");
  EXPECT_EQ(all.at("FanStatus_System4"), "NORMAL");
  EXPECT_EQ(all.at("FanSpeed_System2"), "60" + GetLocalizedCubeText(0));
  EXPECT_EQ(Read(605, reply).text, "UNNORMAL");
  // The fault bits run downwards: fan 1 has 0x08 and fan 4 has 0x01. A set bit means a fault, the
  // opposite of the fan bit in the status reply of the next test.
  EXPECT_EQ(Read(608, Reply("01")).text, "UNNORMAL");
}

TEST_F(QebLcd, StatusBitsTemperatureAndWorkTime) {
  // Fan bit 0x10 set means normal; 0x40 the PW338 link, 0x20 the FPGA link and 0x80 the room temperature fail.
  const CUBE_BYTES reply = Reply("00 19 00 50 00 10 27 00 00");
  const struct {
    std::int32_t id;
    std::string text;
  } cases[] = {
      {902, "25" + GetLocalizedCubeText(1)}, {903, "NORMAL"},   {904, "NORMAL"},
      {905, "UNNORMAL"},                     {906, "NORMAL"},   {907, "10000" + GetLocalizedCubeText(2)},
  };
  // One reply answers six ids, and each read lists all six texts whichever id was asked for. The
  // status byte 0x50 is 0x40 + 0x10, so 905 reports its fault while 904 is normal. The work time
  // 10 27 00 00 is 0x2710 = 10000.
  for (const auto& c : cases) {
    const READING reading = Read(c.id, reply);
    EXPECT_TRUE(reading.ok) << c.id;
    EXPECT_EQ(reading.text, c.text) << c.id;
    EXPECT_EQ(reading.extra.size(), 6u) << c.id;
  }
  // 0xA0 lacks bit 0x10, and for 904 a clear bit is the fault, so a status byte of 0 would read as
  // UNNORMAL as well.
  EXPECT_EQ(Read(904, Reply("00 00 00 A0")).text, "UNNORMAL");
  const READING temperature = Read(917, Reply("00 00 1E 00 01 00 00 05"));
  EXPECT_EQ(temperature.text, "DigitTube_Status_4.");
  EXPECT_EQ(AsMap(temperature.extra).at("Temperature_Room"), "30" + GetLocalizedCubeText(1));
  EXPECT_EQ(AsMap(temperature.extra).at("WorkTime_Engine"), "1" + GetLocalizedCubeText(2));
  // A digit code without a table entry gives an empty text instead of a number.
  EXPECT_EQ(Read(917, Reply("00 00 00 00 00 00 00 09")).text, "");
}

TEST_F(QebLcd, VersionsComeFromThreeReplies) {
  // The three replies are joined into one buffer and split every 16 bytes. The first number of a
  // version is printed as it is and the others as two hexadecimal digits: 01 02 1F reads
  // "1.02.1f".
  CUBE_BYTES replies = Reply("00 01 02 1F 03 04 05");
  AppendBytes(replies, Reply("00 02 00 0A 41 42 43"));
  AppendBytes(replies, Reply("47 48 36 30 50 41 30 37 00"));
  const struct {
    std::int32_t id;
    const char* text;
  } cases[] = {{101, "1.02.1f"}, {104, "3.04.05"}, {105, "ABC"}, {106, "2.00.0a"}, {302, "GH60PA07"}};
  for (const auto& c : cases) {
    const READING reading = Read(c.id, replies);
    EXPECT_TRUE(reading.ok) << c.id;
    EXPECT_EQ(reading.text, c.text) << c.id;
    EXPECT_EQ(reading.extra.size(), 5u) << c.id;
  }
  EXPECT_FALSE(Read(101, CUBE_BYTES(replies.begin(), replies.begin() + 32)).ok) << "two replies";
  EXPECT_FALSE(Read(101, CUBE_BYTES(replies.begin(), replies.end() - 2)).ok) << "third reply cut in its text";
  // A length of 47 bytes is refused even though id 101 needs only the first reply, because all
  // three are checked before any version is read.
  const READING cut = Read(101, CUBE_BYTES(replies.begin(), replies.end() - 1));
  EXPECT_FALSE(cut.ok) << "third reply cut after its text";
  EXPECT_EQ(cut.result, (RESULT_PAIR{0x2002, 0x30001}));
  CUBE_BYTES refused = replies;
  // Byte 20 is the status of the second reply. A failure there stops the read of a version held in
  // the first reply and returns the device's code 2.
  refused[16 + 4] = 2;
  EXPECT_EQ(Read(101, refused).result, (RESULT_PAIR{2, 0x30006}));
}

TEST_F(QebLcd, ColourTemperatureModesOutOfRange) {
  // R 300, G 2, B 0x0201, mode 5 (none).
  const CUBE_BYTES reply = Reply("00 2C 01 02 00 01 02 00 05");
  // An unknown mode fails only the read of the mode: the three colours are still listed, and the
  // read of id 25 below succeeds on the same reply. The words have the low byte first, so 2C 01 is
  // 300 and 01 02 is 513.
  READING mode = Read(20, reply);
  EXPECT_FALSE(mode.ok);
  EXPECT_EQ(mode.result, (RESULT_PAIR{0x1031, 0x30001}));
  EXPECT_EQ(AsMap(mode.extra), (std::map<std::string, std::string>{
                                   {"LCDPANEL_COLORTEMP_R", "300"},
                                   {"LCDPANEL_COLORTEMP_G", "2"},
                                   {"LCDPANEL_COLORTEMP_B", "513"}}));
  const READING red = Read(25, reply);
  EXPECT_TRUE(red.ok);
  EXPECT_EQ(red.text, "300");
  const READING named = Read(24, Reply("00 00 00 00 00 00 00 00 03"));
  EXPECT_EQ(named.text, "LCDSIGNAL_COLORTEMP_MODE_CUSTOM");
  EXPECT_EQ(AsMap(named.extra).at("LCDSIGNAL_COLORTEMP"), "LCDSIGNAL_COLORTEMP_MODE_CUSTOM");
}

TEST_F(QebLcd, ParametersReadBack) {
  const struct {
    std::int32_t id;
    const char* payload;
    bool ok;
    std::string text;
  } cases[] = {
      {0, "00 01", true, "OFF"},
      {0, "00 02", true, "ON"},
      {13, "00 2A", true, "42"},
      {18, "00 09", true, "ZUK.Desktop.CHECKER"},
      {18, "00 0A", false, ""},
      {19, "00 21", true, "QEB-55"},
      {19, "00 22", false, ""},  // a model of another type
      {30, "00 07", true, "7"},
      {31, "00 01 0A 0B 0C 0D 0E 0F", true, "LCD_WHITEBALANCE_Manual"},
      {37, "00 01 0A 0B 0C 0D 0E 0F", true, "15"},
      {39, "00 04 05 06", true, "5"},
      {44, "00 01", true, "LCD_GAMMA_CUSTOM"},
      {49, "00 01 0A 0B 0C", true, "11"},
      {49, "00 02 0A 0B 0C", true, ""},  // another point answered
      {49, "00 09 0A 0B 0C", false, ""},
  };
  // A gamma reply names its point in byte 7. Id 49 is the second colour of point 1, so "01 0A 0B
  // 0C" gives 0B = 11. When point 2 answers, the read succeeds with an empty text, and point 9 is
  // refused.
  for (const auto& c : cases) {
    const READING reading = Read(c.id, Reply(c.payload));
    EXPECT_EQ(reading.ok, c.ok) << c.id << " " << c.payload;
    EXPECT_EQ(reading.text, c.text) << c.id << " " << c.payload;
  }
  EXPECT_EQ(Read(19, Reply("00 22")).result, (RESULT_PAIR{0x1029, 0x30001}));
  EXPECT_EQ(Read(18, Reply("00 0A")).result, (RESULT_PAIR{0x1010, 0x30001}));
  RESULT_PAIR result;
  std::string model;
  // Reading the model also records it: the lookup of BoardType_Cube below finds the name decoded
  // from code 0x20.
  EXPECT_TRUE(unit_.GetModel(Reply("00 20"), result, model));
  EXPECT_EQ(model, "QEB-46");
  std::string cube;
  EXPECT_TRUE(unit_.GetInfo("BoardType_Cube", cube));
  EXPECT_EQ(cube, "QEB-46");

  // The running time is three bytes with the lowest first: 01 02 03 is 0x030201 = 197121. The
  // versions and the board text lie across the first two replies, so 40 bytes out of 48 are
  // refused as a whole.
  CUBE_BYTES osd = Reply("00 21 64 01 02 03 04 05 06");
  AppendBytes(osd, Reply("00 07 08 09 50 43 42"));
  AppendBytes(osd, Reply("00 01 02 03"));
  const std::map<std::string, std::string> osdTexts = {
      {"OSD_PanelSel", "QEB-55"},       {"OSD_Backlight", "100"}, {"OSD_MCUVer", "1.02.03"},
      {"OSD_PW338Ver", "4.05.06"},      {"OSD_FPGAVer", "7.08.09"}, {"OSD_PCBVer", "PCB"},
      {"OSD_RunningTime", "197121"}};
  const READING running = Read(914, osd);
  EXPECT_TRUE(running.ok);
  EXPECT_EQ(running.text, "197121");
  EXPECT_EQ(AsMap(running.extra), osdTexts);
  EXPECT_FALSE(Read(914, CUBE_BYTES(osd.begin(), osd.begin() + 40)).ok);
}

TEST_F(QebLcd, EveryParserRefusesShortReplies) {
  for (std::int32_t id : {0, 12, 13, 18, 19, 20, 30, 31, 38, 41, 44, 45, 101, 405, 605, 709, 902, 909}) {
    // Each reply ends one byte before the last payload byte its parser reads (or inside the header).
    for (const CUBE_BYTES& reply : {Hex("55 88 00 22 00 00"), Hex("55 88 00"), Hex("55")}) {
      // The same code is expected for each length, which means the length is checked before a
      // status or a payload byte is touched.
      const READING reading = Read(id, reply);
      EXPECT_FALSE(reading.ok) << id << " of " << reply.size();
      EXPECT_EQ(reading.result, kShort) << id << " of " << reply.size();
    }
  }
  const READING empty = Read(0, {});
  EXPECT_EQ(empty.result, (RESULT_PAIR{0x1011, 0x30001}));
  // This reply is long enough for id 0 and differs from an accepted one in byte 2, 08 instead of
  // 00, so the header check answers 0x2004. An empty reply and a device status each have a code of
  // their own.
  EXPECT_EQ(Read(0, Hex("55 88 08 22 00 00 00 01")).result, (RESULT_PAIR{0x2004, 0x30001}));
  EXPECT_EQ(Read(0, Reply("00 01", 4)).result, (RESULT_PAIR{4, 0x30006}));
}

TEST_F(QebLcd, AnExchangeThroughATransportThatAnswers) {
  unit_test::AnsweringTransport transport;
  transport.serialReply = Reply("00 00 00 00 00 00 00 00 00");
  CUBE_BYTES request = Query(902);
  ASSERT_EQ(last_, (RESULT_PAIR{0, 0x30001}));
  CUBE_BYTES reply;
  transport.SendAndReceive(1, request, 1, reply, "115200,N,8,1", 100);
  EXPECT_EQ(transport.sent.at(0), Hex("AA 88 00 22 24 00 00 00 00 00 00 00 00 00 00 78"));
  // The query was built for 902, but its reply serves 904 too. The status byte is 0, so the fan
  // bit 0x10 is clear and the text is UNNORMAL although the exchange itself succeeded.
  const READING reading = Read(904, reply);
  EXPECT_TRUE(reading.ok);
  EXPECT_EQ(reading.text, "UNNORMAL");
}

}  // namespace
