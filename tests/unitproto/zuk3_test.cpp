// The third-generation line: window commands byte for byte, parameter items and frames, the readings of reply
// payloads, the reply operations on crafted and short items, and board type and generation from the versions.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "answering_transport.h"
#include "unit_test_support.h"
#include "unitproto/zuk3_projector.h"

namespace {

using unit_test::Hex;

// The hex bytes given, then "00" up to count bytes.
std::string Fill(std::string head, std::size_t count) {
  // The count is of decoded bytes, not characters, so a head of "68 69 00 41" with count 40 gains
  // 36 zero bytes. A head that already has count bytes or more comes back unchanged.
  for (std::size_t have = Hex(head).size(); have < count; ++have) head += " 00";
  return head;
}

// Googletest builds a new fixture for each test, so switched inputs, versions and the light level
// never leak from one test to another. The members are public because the case tables hold lambdas
// that take a Zuk3&, and protected members could not be reached through that base reference.
class Zuk3 : public ::testing::Test {
 public:
  // System id 7 is what the group frames below open with, as 00 00 00 07.
  Zuk3() : unit_(unit_test::At(1, 1, "ZUK3-70")) { unit_.SetSystemId(7); }
  // Hands out the base class, so these calls go through the CProjector interface; tests use unit_
  // directly for what they read or set on CProjectorZUK3 itself.
  CProjector& Unit() { return unit_; }

  // Receives what a command builder hands back. The zero defaults count: a builder that refuses
  // early must leave packets and code at 0, while a refused loop on a service input has already
  // set code to 0x712a.
  struct OUT {
    bool ok = false;
    CUBE_BYTES request;
    std::uint8_t packets = 0;
    std::uint16_t code = 0;
  };
  // Returns the built bytes and leaves the result in last_ and the timeout in timeout_, so a table
  // row can check all three after one call.
  CUBE_BYTES Param(std::int32_t id, const std::string& value, bool group = false, CUBE_UNIT_LIST units = {}) {
    CUBE_BYTES request;
    last_ = Unit().SetCubeParam(id, units, value, group, request, timeout_);
    return request;
  }
  // Works like Param but never writes timeout_, which is why the table loop clears that field
  // before each case.
  CUBE_BYTES Query(std::int32_t id, bool group = false, CUBE_UNIT_LIST units = {}) {
    CUBE_BYTES request;
    last_ = Unit().QueryCubeInfo(id, units, group, request);
    return request;
  }
  // A reply payload to code: code + 1, length, unit status, data.
  static CUBE_BYTES Payload(std::uint16_t code, const std::string& data, std::uint16_t status = 0) {
    // Numbers in a payload are little-endian, and the length counts the two status bytes as well
    // as the data. Payload(0x6684, "01") gives 85 66, then 03 00 00 00, then 00 00, then 01: nine
    // bytes.
    const CUBE_BYTES bytes = Hex(data);
    CUBE_BYTES payload;
    AppendLe16(payload, static_cast<std::uint16_t>(code + 1));
    AppendLe32(payload, static_cast<std::uint32_t>(bytes.size() + 2));
    AppendLe16(payload, status);
    AppendBytes(payload, bytes);
    return payload;
  }
  // A reply item as the service delivers it: status, and for status 0 the payload's length and the payload.
  static CUBE_BYTES Item(const CUBE_BYTES& payload, std::uint32_t status = 0) {
    // Unlike the payload inside it, the item's own numbers are big-endian. The nine-byte payload
    // above becomes 00 00 00 00, 00 00 00 09 and then the payload.
    CUBE_BYTES item;
    AppendBe32(item, status);
    // A non-zero status ends the item after four bytes, so the payload argument is ignored then.
    if (status == 0) {
      AppendBe32(item, static_cast<std::uint32_t>(payload.size()));
      AppendBytes(item, payload);
    }
    return item;
  }
  struct READING {
    bool ok = false;
    RESULT_PAIR result;
    std::string text;
  };
  // Runs one reading and collects its return value, result pair and text, which the cases check
  // separately because they do not always agree.
  READING Read(std::uint16_t code, const CUBE_BYTES& payload, std::int32_t id = 0) {
    READING reading;
    // The list starts with a leftover pair so that the check below proves the reading empties it,
    // not merely that it adds nothing.
    CUBE_TEXT_PAIR_LIST extra = {{"old", "pair"}};
    reading.ok = Unit().GetCubeInfo(code, payload, id, reading.result, reading.text, extra);
    // An empty payload is left out of the check, so nothing is asserted here about the list in
    // that case.
    if (!payload.empty()) {
      EXPECT_TRUE(extra.empty());
    }
    return reading;
  }

  CProjectorZUK3 unit_;
  // Result of the latest Param or Query call; the next call overwrites it.
  RESULT_PAIR last_;
  std::uint32_t timeout_ = 0;
};

// The second number tells where the first came from. In the failures below, 0x30002 goes with an
// item's status, 0x30003 with the unit status inside the payload, 0x30005 with the status in a
// 0x6c00 reply, and 0x30001 with values or lengths that the code itself rejects.
constexpr RESULT_PAIR kOk{0, 0x30001};
constexpr RESULT_PAIR kUnitOk{0, 0x30003};
constexpr RESULT_PAIR kShort{0x2002, 0x30001};

// Window commands take one of two forms. Code 0x6c00 carries 16-byte packets, counted in packets,
// whose last byte is the low byte of the sum of the fifteen before it: closing 0x1234 sums to
// 0x18B, so it ends in 8B. Service commands have a code of their own, a packet count of 0 and
// little-endian fields.
TEST_F(Zuk3, WindowCommandsGiveTheDocumentedBytes) {
  // Window input 0x85 stands for input 3. Together with the first switch below, which records kind
  // 2 for input 3, this yields the 03 02 in the first placement packet.
  unit_.LoopInputs()[0x85] = 3;
  std::uint8_t packets = 0;
  CUBE_BYTES ignored;
  // These switches must come before the cases: the loop commands look up the recorded kind, and
  // input 4, which is never switched, is refused for lack of one. Their own bytes are not checked.
  Unit().SwitchInner(0, 0, 3, 2, false, packets, ignored);
  Unit().SwitchInner(0, 0, 10, 4, false, packets, ignored);
  Unit().SwitchInner(0, 0, 0, 6, false, packets, ignored);

  CUBE_UNIT_WND_PARAM placed;
  placed.windowId = 0x1234;
  placed.inputNumber = 0x85;
  // The packets carry the extents as they are, big-endian: 1920 and 1080 as 07 80 and 04 38, then
  // 960 and 270 as 03 C0 and 01 0E. The service form sends sums for the last two: 1920 + 960 =
  // 2880 (40 0B) and 1080 + 270 = 1350 (46 05).
  placed.extent1 = 1920;
  placed.extent2 = 1080;
  placed.extent3 = 960;
  placed.extent4 = 270;
  placed.flag = 1;
  placed.resolution = 1;
  CUBE_UNIT_WND_PARAM serviceWindow = placed;
  // The top bit of the id marks a service window. It picks the service form and is dropped from
  // the bytes, so 0x80000009 is sent as 09 00 00 00.
  serviceWindow.windowId = static_cast<std::int32_t>(0x80000009u);
  serviceWindow.resolution = 10;
  CUBE_SETSIGNAL_PARAM signal{5, true, true, 0x1234};

  // One row per command: the call, then the return value, packet count, message code and bytes it
  // must give.
  struct Case {
    const char* name;
    std::function<bool(CProjector&, OUT&)> build;
    bool ok;
    std::uint8_t packets;
    std::uint16_t code;
    const char* bytes;
  };
  // Loop numbers turn into bits: loop 1 gives 01, loop 2 gives 02 and loop 3 gives 04, so 0 and 9
  // have no bit in the byte. Window -1 also has its top bit set, yet goes out whole as FF FF FF FF
  // instead of losing that bit.
  const Case cases[] = {
      {"close", [](CProjector& u, OUT& o) { return u.CloseWnd(0, 0x1234, o.packets, o.request, o.code); }, true, 1,
       0x6c00, "AA 88 08 00 0A 00 01 12 34 00 00 00 00 00 00 8B"},
      {"close a service window",
       [](CProjector& u, OUT& o) {
         return u.CloseWnd(0, static_cast<std::int32_t>(0x80000005u), o.packets, o.request, o.code);
       },
       true, 0, 0x712e, "05 00 00 00"},
      {"close window -1", [](CProjector& u, OUT& o) { return u.CloseWnd(0, -1, o.packets, o.request, o.code); }, true,
       0, 0x712e, "FF FF FF FF"},
      {"close all", [](CProjector& u, OUT& o) { return u.CloseAllWnd(0, o.packets, o.request, o.code); }, true, 1,
       0x6c00, "AA 88 08 00 0A 00 02 00 00 00 00 00 00 00 00 46"},
      {"place a window",
       [&](CProjector& u, OUT& o) {
         // SetWndPosition takes the window by reference and can change its id, so the case works
         // on a copy.
         CUBE_UNIT_WND_PARAM w = placed;
         return u.SetWndPosition(0, w, o.packets, o.request, o.code);
       },
       true, 3, 0x6c00,
       "AA 88 08 00 0D 00 00 12 34 03 02 D0 01 01 10 74 | AA 88 08 00 0D 01 00 00 00 07 80 00 00 04 38 0B |"
       "AA 88 08 00 0D 02 00 00 00 03 C0 00 00 01 0E 1B"},
      {"place a service window",
       [&](CProjector& u, OUT& o) {
         CUBE_UNIT_WND_PARAM w = serviceWindow;
         return u.SetWndPosition(0, w, o.packets, o.request, o.code);
       },
       true, 0, 0x7130,
       "09 00 00 00 | 00 00 00 02 01 | 80 07 00 00 | 38 04 00 00 | 40 0B 00 00 | 46 05 00 00"},
      {"loop 2 of input 3", [](CProjector& u, OUT& o) { return u.SwitchLoop(0, 2, 3, o.packets, o.request, o.code); },
       true, 1, 0x6c00, "AA 88 08 00 0C 00 02 00 05 00 00 00 00 00 00 4D"},
      {"loop 1 of input 0 of kind 6",
       [](CProjector& u, OUT& o) { return u.SwitchLoop(0, 1, 0, o.packets, o.request, o.code); }, true, 1, 0x6c00,
       "AA 88 08 00 0C 00 01 06 00 00 00 00 00 00 00 4D"},
      {"loop 0 has no bit", [](CProjector& u, OUT& o) { return u.SwitchLoop(0, 0, 3, o.packets, o.request, o.code); },
       false, 0, 0, ""},
      {"loop 9 has no bit", [](CProjector& u, OUT& o) { return u.SwitchLoop(0, 9, 3, o.packets, o.request, o.code); },
       false, 0, 0, ""},
      {"loop of an input never switched",
       [](CProjector& u, OUT& o) { return u.SwitchLoop(0, 1, 4, o.packets, o.request, o.code); }, false, 0, 0, ""},
      {"loop 3 of a service input",
       [](CProjector& u, OUT& o) { return u.SwitchLoop(0, 3, 10, o.packets, o.request, o.code); }, true, 0, 0x712a,
       "00 04"},
      {"loop 1 of a service input",
       [](CProjector& u, OUT& o) { return u.SwitchLoop(0, 1, 10, o.packets, o.request, o.code); }, false, 0, 0x712a,
       ""},
      {"signal", [&](CProjector& u, OUT& o) { return u.SetSignal(0, 3, 1, signal, o.packets, o.request, o.code); },
       true, 1, 0x6c00, "AA 88 08 00 12 00 12 34 03 01 00 01 32 00 50 19"},
      {"signal of a service input",
       [&](CProjector& u, OUT& o) {
         // The window id 0x1234 given here does not show up in the service bytes, which start with
         // FF FF FF FF.
         CUBE_SETSIGNAL_PARAM s{11, false, false, 0x1234};
         return u.SetSignal(0, 11, 2, s, o.packets, o.request, o.code);
       },
       true, 0, 0x7156, "FF FF FF FF 02 02"},
      {"input setting",
       [](CProjector& u, OUT& o) { return u.SetInputSetting(0, 4, 9, o.packets, o.request, o.code); }, true, 1,
       0x6c00, "AA 88 08 00 16 00 00 04 09 00 00 00 00 00 00 5D"},
      {"window image", [](CProjector& u, OUT& o) {
         return u.BuildWndImageRequest(0, 0x1234, 0x1001, o.packets, o.request, o.code);
       },
       true, 1, 0x6c00, "AA 88 08 00 0F 00 01 12 34 00 00 00 00 00 00 90"},
      {"window image of a service window", [](CProjector& u, OUT& o) {
         return u.BuildWndImageRequest(0, static_cast<std::int32_t>(0x80000002u), 4099, o.packets, o.request, o.code);
       },
       true, 0, 0x7124, "02 00 00 00 01 01"},
      {"synchronise one unit",
       [](CProjector& u, OUT& o) { return u.SetSynchronize(0, 7, 8, false, o.packets, o.request); }, true, 1, 0,
       "AA 88 08 00 1E 00 01 00 00 00 00 00 00 00 00 59"},
  };
  // All rows run on the same unit, so they share the inputs switched above; only OUT is new for
  // each row.
  for (const Case& c : cases) {
    OUT out;
    EXPECT_EQ(c.build(Unit(), out), c.ok) << c.name;
    EXPECT_EQ(out.request, Hex(c.bytes)) << c.name;
    EXPECT_EQ(out.packets, c.packets) << c.name;
    EXPECT_EQ(out.code, c.code) << c.name;
  }
}

// Covers what the byte table leaves out: a placement that fails, the style byte, and the change
// made to the caller's window.
TEST_F(Zuk3, WindowPlacementDetails) {
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  CUBE_UNIT_WND_PARAM window;
  window.inputNumber = 0x90;
  // The request starts non-empty so the check after the failed call shows that the caller's bytes
  // are left alone.
  CUBE_BYTES request = Hex("01");
  EXPECT_FALSE(Unit().SetWndPosition(0, window, packets, request, code)) << "empty loop-input map";
  EXPECT_EQ(request, Hex("01"));

  // Input 143 needs no cache; the style decides byte 11; a service placement marks the caller's id.
  window.inputNumber = 143;
  window.windowId = 3;
  const struct {
    std::int32_t style;
    std::uint8_t byte11;
  } styles[] = {{cube_style::kNone, 0xD0}, {33, 0xD0}, {32, 0x90}};
  for (const auto& s : styles) {
    window.style = s.style;
    // Cleared so that index 11 counts from the start of this placement's first packet.
    request.clear();
    EXPECT_TRUE(Unit().SetWndPosition(0, window, packets, request, code));
    EXPECT_EQ(request.at(11), s.byte11) << s.style;
  }
  // Window input 132 now leads to input 1, switched with kind 0, and that makes the placement a
  // service one although the window id is still the plain 3.
  unit_.LoopInputs()[132] = 1;
  CUBE_BYTES ignored;
  Unit().SwitchInner(0, 0, 1, 0, false, packets, ignored);
  window.inputNumber = 132;
  request.clear();
  EXPECT_TRUE(Unit().SetWndPosition(0, window, packets, request, code));
  EXPECT_EQ(code, 0x7130);
  // Four bytes of id, five single bytes and four 32-bit edges make 25.
  EXPECT_EQ(request.size(), 25u);
  // The caller gets 3 with the top bit set. It has to keep this new id, because the close command,
  // for one, picks the service form by that bit.
  EXPECT_EQ(static_cast<std::uint32_t>(window.windowId), 0x80000003u);
}

// A parameter item is a little-endian 16-bit code, a 32-bit data length and the data. With group
// set, items are normally wrapped in a big-endian frame: system id, timeout, unit count, then for
// each unit its number, the item's length and the item.
TEST_F(Zuk3, ParameterItemsAndFrames) {
  struct Case {
    const char* name;
    std::function<CUBE_BYTES(Zuk3&)> build;
    RESULT_PAIR result;
    // The timeout is handed back even for a refused value: optics 11 fails and still reports
    // 180000.
    std::uint32_t timeout;
    const char* bytes;
  };
  // In the two-unit frame 00 00 75 30 is 30000 and 00 00 00 02 the unit count; the units are given
  // as 203, 101 but leave in rising order, 00 65 before 00 CB. Power on has an extra 00 00 00 32
  // ahead of the timeout. Desktop names match in any case, whereas "on" for power is refused.
  const Case cases[] = {
      {"power query", [](Zuk3& t) { return t.Query(0); }, kOk, 0, "84 66 00 00 00 00"},
      {"the back desktop in lower case", [](Zuk3& t) { return t.Param(1, "zuk.desktop.drgb.back"); }, kOk, 30000,
       "1A 60 04 00 00 00 00 01 00 00"},
      {"desktop 8 in lower case", [](Zuk3& t) { return t.Param(1, "zuk.desktop.red"); }, kOk, 30000,
       "1A 60 04 00 00 00 08 00 00 00"},
      {"an unknown desktop", [](Zuk3& t) { return t.Param(1, "ZUK.Desktop.PINK"); }, {0x1010, 0x30001}, 30000, ""},
      {"the desktop switch", [](Zuk3& t) { return t.Param(15, "1"); }, kOk, 30000, "1A 60 04 00 00 00 00 01 00 00"},
      {"power off", [](Zuk3& t) { return t.Param(0, "OFF"); }, kOk, 30000,
       "14 60 08 00 00 00 01 00 00 00 00 00 00 00"},
      {"power on", [](Zuk3& t) { return t.Param(0, "ON"); }, kOk, 30000, "14 60 08 00 00 00 00 00 00 00 00 00 00 00"},
      {"power in lower case", [](Zuk3& t) { return t.Param(0, "on"); }, {0x1013, 0x30001}, 30000, ""},
      {"setting type 1", [](Zuk3& t) { return t.Param(2, "5"); }, kOk, 30000, "36 66 07 00 00 00 08 01 01 05 00 00 00"},
      {"lamp mode AB", [](Zuk3& t) { return t.Param(4, "LampWorkMode_AB"); }, kOk, 180000, "32 66 01 00 00 00 03"},
      {"value 5", [](Zuk3& t) { return t.Param(5, "1"); }, kOk, 30000, "06 70 04 00 00 00 01 00 00 00"},
      {"value 5 of 2", [](Zuk3& t) { return t.Param(5, "2"); }, {0x1014, 0x30001}, 30000, ""},
      {"optics 10", [](Zuk3& t) { return t.Param(6, "OpticsMode.Custom10"); }, kOk, 180000, "2A 60 01 00 00 00 0A"},
      {"optics 11", [](Zuk3& t) { return t.Param(6, "OpticsMode.Custom11"); }, {0x1022, 0x30001}, 180000, ""},
      {"optics -1", [](Zuk3& t) { return t.Param(6, "OpticsMode.Custom-1"); }, {0x1022, 0x30001}, 180000, ""},
      {"consistency once", [](Zuk3& t) { return t.Param(7, "LumConsistentAdjust_Once"); }, kOk, 30000,
       "5C 66 01 00 00 00 02"},
      {"light custom after construction", [](Zuk3& t) { return t.Param(9, "LightMode_CUSTOM"); }, kOk, 180000,
       "21 69 04 00 00 00 50 00 00 00"},
      {"value 11 off", [](Zuk3& t) { return t.Param(11, "OFF"); }, kOk, 30000, "38 67 02 00 00 00 01 01"},
      {"value 29", [](Zuk3& t) { return t.Param(29, "anything"); }, kOk, 30000, "26 71 01 00 00 00 00"},
      {"id without a setter", [](Zuk3& t) { return t.Param(10, "1"); }, {0x1027, 0x30001}, 30000, ""},
      {"pump, then value 28", [](Zuk3& t) { return t.Query(901); }, kOk, 0,
       "3A 66 03 00 00 00 08 01 01 | 16 71 00 00 00 00"},
      {"id without a query", [](Zuk3& t) { return t.Query(11); }, {0x1026, 0x30001}, 0, ""},
      {"temperature 405", [](Zuk3& t) { return t.Query(405); }, kOk, 0, "08 60 03 00 00 00 02 02 01"},
      {"fan speed 751", [](Zuk3& t) { return t.Query(751); }, kOk, 0, "0A 60 03 00 00 00 01 0E 01"},
      {"software version 103", [](Zuk3& t) { return t.Query(103); }, kOk, 0, "02 60 04 00 00 00 05 00 00 00"},
      {"board type 304", [](Zuk3& t) { return t.Query(304); }, kOk, 0, "68 66 04 00 00 00 03 00 00 00"},
      {"fan state 610", [](Zuk3& t) { return t.Query(610); }, kOk, 0, "54 69 01 00 00 00 01"},
      {"hours 802", [](Zuk3& t) { return t.Query(802); }, kOk, 0, "30 60 03 00 00 00 08 01 02"},
      {"40-character text 80 stays bare in a group", [](Zuk3& t) { return t.Query(80, true, {101}); }, kOk, 0,
       "C8 66 01 00 00 00 06"},
      {"power query to two units",
       [](Zuk3& t) { return t.Query(0, true, {203, 101}); }, kOk, 0,
       "00 00 00 07 00 00 00 00 00 14 00 00 75 30 00 00 00 02 | 00 65 00 00 00 06 84 66 00 00 00 00 |"
       "00 CB 00 00 00 06 84 66 00 00 00 00"},
      {"lamp mode to a unit", [](Zuk3& t) { return t.Param(4, "LampWorkMode_A", true, {101}); }, kOk, 180000,
       "00 00 00 07 00 00 00 00 00 14 00 02 BF 20 00 00 00 01 | 00 65 00 00 00 07 32 66 01 00 00 00 01"},
      {"power on to a unit", [](Zuk3& t) { return t.Param(0, "ON", true, {101}); }, kOk, 30000,
       "00 00 00 07 00 00 00 00 00 15 00 00 00 32 00 00 75 30 00 00 00 01 |"
       "00 65 00 00 00 0E 14 60 08 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    // Queries do not set the timeout, so without this reset a query row would still show the value
    // left by the last setter.
    timeout_ = 0;
    // This call has to come first, since it fills last_ and timeout_ for the two checks after it.
    EXPECT_EQ(c.build(*this), Hex(c.bytes)) << c.name;
    EXPECT_EQ(last_, c.result) << c.name;
    EXPECT_EQ(timeout_, c.timeout) << c.name;
  }
  CUBE_BYTES header;
  // The header holds two lengths: 5 for the data itself, and an outer 7 that also counts the two
  // bytes of the inner length.
  EXPECT_TRUE(AppendZuk3ItemHeader(header, 0x7122, 5));
  EXPECT_EQ(header, Hex("22 71 07 00 00 00 05 00"));
}

// Return value, result and text are separate promises. A code that is not read returns true with
// 0x1019, and a fan state that is too short returns false yet still gives the text NORMAL.
TEST_F(Zuk3, ReadingsTurnPayloadsIntoTexts) {
  // Taken from the text table rather than written out, so the expected hours do not depend on the
  // language: 10 27 00 00 is 10000, followed by this unit.
  const std::string hourUnit = GetLocalizedCubeText(2);
  const struct {
    const char* name;
    std::uint16_t code;
    CUBE_BYTES payload;
    std::int32_t id;
    bool ok;
    RESULT_PAIR result;
    // Texts have fixed places in the data. The 16-character one skips two bytes and stops after P,
    // leaving out the 51 that follows; the 40-character one ends at its first zero, so the later
    // 41 is not part of "hi".
    std::string text;
  } cases[] = {
      {"power on", 0x6684, Payload(0x6684, "01"), 0, true, kUnitOk, "ON"},
      {"power 2", 0x6684, Payload(0x6684, "02"), 0, false, {0x1013, 0x30001}, ""},
      {"desktop 300", 0x6664, Payload(0x6664, "2C 01 00 00"), 1, true, kUnitOk, "ZUK.Desktop.DRGB.back"},
      {"desktop 300 as the switch", 0x6664, Payload(0x6664, "2C 01 00 00"), 15, true, kUnitOk, "1"},
      {"desktop 3 as the switch", 0x6664, Payload(0x6664, "03 00 00 00"), 15, true, kUnitOk, "0"},
      {"lamp AB", 0x6634, Payload(0x6634, "03"), 4, true, kUnitOk, "LampWorkMode_AB"},
      {"optics 10", 0x6682, Payload(0x6682, "0A"), 6, true, kUnitOk, "OpticsMode.Custom10"},
      {"optics 11", 0x6682, Payload(0x6682, "0B"), 6, false, {0x1022, 0x30001}, ""},
      {"double desktop 2", 0x6802, Payload(0x6802, "02"), 16, false, {0x102f, 0x30001}, ""},
      {"value 7008 of 1", 0x7008, Payload(0x7008, "01 00 00 00"), 5, true, kUnitOk, "1"},
      {"hours", 0x6030, Payload(0x6030, "10 27 00 00"), 801, true, kUnitOk, "10000" + hourUnit},
      {"setting", 0x6638, Payload(0x6638, "FF FF FF FF"), 2, true, kUnitOk, "-1"},
      {"16-character text", 0x669c, Payload(0x669c, "00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 00 00 "
                                                     "00 00 00 00 00 00 00 00 00 00 00 00"),
       10, true, kUnitOk, "ABCDEFGHIJKLMNOP"},
      {"16-character text of 32 bytes", 0x669c, Payload(0x669c, Fill("41", 32)), 10,
       false, kShort, ""},
      {"40-character text", 0x66c8, Payload(0x66c8, Fill("68 69 00 41", 40)), 74,
       true, kOk, "hi"},
      {"state 0 of id 501", 0x6950, Payload(0x6950, "00"), 501, true, kUnitOk, "UNNORMAL"},
      {"state of another id", 0x6950, Payload(0x6950, "00"), 999, true, kUnitOk, ""},
      {"fan state failing still says", 0x6952, Payload(0x6952, "00 00"), 601, false, kShort, "NORMAL"},
      {"pump open", 0x663a, Payload(0x663a, "01"), 901, true, kUnitOk, "PULP_OPEN"},
      {"a 32-bit value of 3 bytes", 0x6008, Payload(0x6008, "01 02 03"), 401, false, kShort, ""},
      {"another reply code", 0x6008, Payload(0x6009, "01 02 03 04"), 401, false, {0x2001, 0x30001}, ""},
      {"a unit status", 0x6008, Payload(0x6008, "", 7), 401, false, {7, 0x30003}, ""},
      {"a length beyond the payload", 0x6008, Hex("09 60 09 00 00 00 00 00 01 02 03 04"), 401, false, kShort, ""},
      {"a payload of 5 bytes", 0x6008, Hex("09 60 06 00 00"), 401, false, kShort, ""},
      {"a code not read", 0x1234, Payload(0x1234, "01"), 1, true, {0x1019, 0x30001}, ""},
      {"an empty payload", 0x6684, {}, 0, false, {0x1011, 0x30001}, ""},
      {"version text", 0x6004, Payload(0x6004, "56 03"), 201, true, kUnitOk, "V.03"},
  };
  for (const auto& c : cases) {
    const READING reading = Read(c.code, c.payload, c.id);
    EXPECT_EQ(reading.ok, c.ok) << c.name;
    EXPECT_EQ(reading.result, c.result) << c.name;
    EXPECT_EQ(reading.text, c.text) << c.name;
  }
}

// Reading and setting share the stored light level. It is 80 after construction, as the 50 in the
// parameter table shows, and a custom reading replaces it.
TEST_F(Zuk3, ACustomLightLevelIsKeptForTheNextSetting) {
  const READING reading = Read(0x6923, Payload(0x6923, "4B 00 00 00"), 9);
  EXPECT_EQ(reading.text, "LightMode_CUSTOM");
  EXPECT_EQ(unit_.LightLevel(), 75);
  // The setting takes its level from the reading before it: 4B is 75.
  EXPECT_EQ(Param(9, "LightMode_CUSTOM"), Hex("21 69 04 00 00 00 4B 00 00 00"));
  // 3C is 60, which reads as the save mode, and such a reading must not overwrite the stored 75.
  EXPECT_EQ(Read(0x6923, Payload(0x6923, "3C 00 00 00"), 9).text, "LightMode_SAVE");
  EXPECT_EQ(unit_.LightLevel(), 75);
}

// The main version decides whether a board type has 16 or 32 bytes, and the other length is
// refused. An empty version counts as the long form, although it would sort before "1.0.7".
TEST_F(Zuk3, BoardTypeLengthFollowsTheMainVersionInTextOrder) {
  const CUBE_BYTES type16 = Payload(0x6668, "47 48 36 30 50 41 30 37 00 00 00 00 00 00 00 00");
  const CUBE_BYTES type32 = Payload(0x6668, Fill("47 48 36 30 50 41 30 39", 32));
  const struct {
    const char* version;
    bool shortType;
  } cases[] = {{"1.0.7", true}, {"1.0.8", false}, {"1.7.0", false}, {"", false}};
  for (const auto& c : cases) {
    PROJECTOR_ARGS args = unit_test::At(0, 0);
    // The version must be in the arguments before the unit is constructed from them.
    args.version.softwareVersionMainMcu = c.version;
    CProjectorZUK3 unit(args);
    RESULT_PAIR result;
    std::string text;
    EXPECT_EQ(unit.GetBoardType(0x6668, 301, type16, result, text), c.shortType) << c.version;
    EXPECT_EQ(unit.GetBoardType(0x6668, 301, type32, result, text), !c.shortType) << c.version;
  }
  // What the unit reports replaces the resource's version.
  RESULT_PAIR result;
  std::string text;
  // The text pads the last two numbers while MainVersion keeps the plain 1, 0, 7. The padded text
  // cannot be what is compared: "1.00.07" sorts after "1.0.8", because '0' comes after '.', and
  // would call for the long form.
  EXPECT_TRUE(unit_.GetSoftwareVersion(0x6002, 101, Payload(0x6002, "01 00 07"), result, text));
  EXPECT_EQ(text, "1.00.07");
  EXPECT_EQ(unit_.MainVersion(), (CUBE_VERSION_BYTES{1, 0, 7}));
  EXPECT_TRUE(unit_.GetBoardType(0x6668, 304, type16, result, text));
  EXPECT_EQ(text, "GH60PA07");
  std::string engine;
  // Reading id 304 also stores the type under this name, so it can be fetched later without
  // another reply.
  EXPECT_TRUE(unit_.GetInfo("BoardType_Engine", engine));
  EXPECT_EQ(engine, "GH60PA07");
}

// Here versions compare as numbers, not as text: for GH60PA07, 2.10.0 reaches generation 1 while
// 2.9.5 stays at 0. GH60PA09II must not be taken for GH60PA09, whose name it begins with; it gives
// 4 even at version 1.0.0.
TEST_F(Zuk3, BoardGenerationFromTheProcessingBoardAndItsVersion) {
  const struct {
    const char* type;
    const char* version;
    std::int32_t generation;
  } cases[] = {
      {"GH60PA07", "2.10.0", 1}, {"GH60PA07", "2.9.5", 0},  {"GH60PA07", "1.20.0", 0}, {"GH60PA07", "3.0.0", 1},
      {"GH60PA09", "2.10.0", 2}, {"GH60PA09", "2.9.0", 0},  {"GH60LUK7", "0.0.0", 3},  {"GH60PA09II", "1.0.0", 4},
      {"GH60BOZ09", "9.9.9", 5}, {"GH60PA07X", "2.10.0", 1}, {"", "", 1},
  };
  for (const auto& c : cases) {
    PROJECTOR_ARGS args = unit_test::At(0, 0);
    args.version.boardTypeProc = c.type;
    args.version.softwareVersionProcMcu = c.version;
    CProjectorZUK3 fromResource(args);
    // The generation is worked out by this call from the board type and version, so it comes after
    // both are in place.
    fromResource.RefreshBoardGeneration();
    EXPECT_EQ(fromResource.BoardGeneration(), c.generation) << c.type << " " << c.version;
  }
  // The same firmware read from the unit gives the same generation.
  RESULT_PAIR result;
  std::string text;
  EXPECT_TRUE(unit_.GetSoftwareVersion(0x6002, 102, Payload(0x6002, "02 0A 00"), result, text));
  EXPECT_EQ(text, "2.10.00");
  // This unit has read no main version in this test and expects the long form, hence the filling
  // up to 32 bytes.
  EXPECT_TRUE(unit_.GetBoardType(0x6668, 302,
                                 Payload(0x6668, Fill("47 48 36 30 50 41 30 37", 32)),
                                 result, text));
  EXPECT_EQ(unit_.ProcBoardType(), "GH60PA07");
  unit_.RefreshBoardGeneration();
  EXPECT_EQ(unit_.BoardGeneration(), 1);
}

// Failures of single units are reported in the results, not by the return value: the parsers
// return true even when some of the items carry errors.
TEST_F(Zuk3, ReplyOperationsOnCraftedItems) {
  const CUBE_BYTES good = Item(Payload(0x6684, "01"));
  // 10 00 announces the 16 bytes that follow, and the 03 at index 4 of that packet is the status
  // that comes back as {3, 0x30005}.
  const CUBE_BYTES listReply = Item(Payload(0x6c00, "10 00 AA 88 08 00 03 00 00 00 00 00 00 00 00 00 00 00"));
  CUBE_UNIT_RESULT_MAP results;
  // One unit for each outcome: success, a failed item status, a reply to another code (0x6687
  // where 0x6685 is due), and a unit status of 4.
  EXPECT_TRUE(Unit().ParseReplyList({{101, good},
                                     {102, Item({}, 5)},
                                     {103, Item(Payload(0x6686, "01"))},
                                     {104, Item(Payload(0x6684, "", 4))}},
                                    0x6684, results));
  EXPECT_EQ(results, (CUBE_UNIT_RESULT_MAP{
                         {101, kUnitOk}, {102, {5, 0x30002}}, {103, {0x2001, 0x30001}}, {104, {4, 0x30003}}}));

  // Command replies carry a 16-bit data length before their data.
  results = {{9, kOk}};
  EXPECT_TRUE(Unit().ParseCommandReply({{101, Item(Payload(0x7130, "01 00 05"))}, {102, Item({}, 5)}, {103, listReply}},
                                       results));
  EXPECT_EQ(results, (CUBE_UNIT_RESULT_MAP{{9, kOk}, {101, kUnitOk}, {102, {5, 0x30002}}, {103, {3, 0x30005}}}));
  // An empty reply returns false and leaves the four earlier entries in place.
  EXPECT_FALSE(Unit().ParseCommandReply({}, results));
  EXPECT_EQ(results.size(), 4u);

  CUBE_BATCH_RESULT_MAP batch;
  CUBE_BYTES beyond = Item(Payload(0x6684, "01"));
  beyond.pop_back();  // the payload length announces one byte more than the item holds
  // Each entry brings its own message code, which decides how its payload is read and is copied
  // into the result. A payload cut short, or an item of length 0, yields kShort here and no
  // exception.
  EXPECT_TRUE(Unit().ParseBatchReply({{1, {0x6c00, listReply}}, {2, {0x7130, beyond}}, {3, {0x7130, Item({})}}},
                                     batch));
  EXPECT_EQ(batch.at(1).messageCode, 0x6c00);
  EXPECT_EQ(batch.at(1).result, (RESULT_PAIR{3, 0x30005}));
  EXPECT_EQ(batch.at(2).messageCode, 0x7130);
  EXPECT_EQ(batch.at(2).result, kShort);
  EXPECT_EQ(batch.at(3).result, kShort);

  RESULT_PAIR result;
  EXPECT_TRUE(Unit().CheckReply(0x6684, Payload(0x6684, "01"), result));
  EXPECT_EQ(result, kUnitOk);
  // Three bytes cannot hold the code and length, so the check reports kShort before it gets to a
  // status.
  EXPECT_FALSE(Unit().CheckReply(0x6684, Hex("85 66 01"), result));
  EXPECT_EQ(result, kShort);
  // A span owns nothing, so the payload is kept in a named variable that outlives it.
  std::span<const std::uint8_t> data;
  const CUBE_BYTES payload = Payload(0x6c00, "10 00 AA 88 08 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_TRUE(Unit().ReadReplyPayload(payload, true, result, data));
  EXPECT_EQ(result, (RESULT_PAIR{0, 0x30005}));
  // The two bytes of the 16-bit length are not part of the data: 18 bytes after the unit status
  // leave 16.
  EXPECT_EQ(data.size(), 16u);
}

// An item too short for its own status or length fields throws, in contrast to a payload that is
// too short, which ends up as a result code.
TEST_F(Zuk3, ShortItemsThrowTheParseFailure) {
  const struct {
    const char* name;
    CUBE_BYTES item;
  } cases[] = {{"empty", {}}, {"three bytes", Hex("00 00 00")}, {"status 0 without its length", Hex("00 00 00 00 00 01")}};
  for (const auto& c : cases) {
    CUBE_UNIT_RESULT_MAP results;
    CUBE_BATCH_RESULT_MAP batch;
    CUBE_INFO_REQUEST answers;
    RESULT_LIST items;
    // Only std::out_of_range is caught, so an exception of another type fails the test.
    // ADD_FAILURE does not stop the test, and the remaining calls and cases still run.
    auto expectThrow = [&](const std::function<void()>& call) {
      try {
        call();
        ADD_FAILURE() << c.name << ": no exception";
      } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "protocol_parse failed") << c.name;
      }
    };
    expectThrow([&] { Unit().ParseReplyList({{101, c.item}}, 0x6684, results); });
    expectThrow([&] { Unit().ParseCommandReply({{101, c.item}}, results); });
    expectThrow([&] { Unit().ParseBatchReply({{1, {0x6c00, c.item}}}, batch); });
    expectThrow([&] { Unit().QueryStatus({{101, c.item}}, 0, 0x6684, answers, items); });
  }
  // A non-zero status needs nothing after it.
  CUBE_UNIT_RESULT_MAP results;
  EXPECT_TRUE(Unit().ParseCommandReply({{101, Hex("00 00 00 05")}}, results));
  EXPECT_EQ(results.at(101), (RESULT_PAIR{5, 0x30002}));
}

// Follows one query from the built frame through the transport to the answers, with one unit that
// succeeds, one with an unusable value and one whose item failed.
TEST_F(Zuk3, StatusOfAGroupThroughATransportThatAnswers) {
  unit_test::AnsweringTransport transport;
  transport.groupReplies = {{203, Item({}, 9)}, {101, Item(Payload(0x6684, "01"))}, {102, Item(Payload(0x6684, "07"))}};
  const CUBE_BYTES frame = Query(0, true, {101, 102, 203});
  CUBE_UNIT_REPLY_MAP replies;
  transport.ServiceGroupExchange(7, frame, replies, 0);
  EXPECT_EQ(transport.sent.at(0), frame);

  CUBE_INFO_REQUEST answers;
  // A leftover answer, which QueryStatus has to remove.
  answers.answers["stale"] = "x";
  RESULT_LIST items;
  // True although two of the three units failed; the failures stand in the items.
  EXPECT_TRUE(Unit().QueryStatus(replies, 0, 0x6684, answers, items));
  // Only the successful unit gets an answer. Unit 101 is written as 01-01 and 203 as 02-03.
  EXPECT_EQ(answers.answers, (std::map<std::string, std::string>{{"01-01", "ON"}}));
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].target, "01-01");
  EXPECT_EQ(items[0].result, kUnitOk);
  EXPECT_EQ(items[0].targettype, 0x1007);
  // The items come in unit order although the transport was given 203 first. The value 07 is
  // neither on nor off, hence 0x1013 for this unit.
  EXPECT_EQ(items[1].target, "01-02");
  EXPECT_EQ(items[1].result, (RESULT_PAIR{0x1013, 0x30001}));
  EXPECT_EQ(items[2].target, "02-03");
  EXPECT_EQ(items[2].result, (RESULT_PAIR{9, 0x30002}));
}

}  // namespace
