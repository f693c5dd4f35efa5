// Every builder against golden bytes typed from the unit documents (checksums worked out by hand).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "unit_test_support.h"
#include "unitproto/cube_packet.h"
#include "unitproto/lcd08_projector.h"
#include "unitproto/xub_projector.h"
#include "unitproto/zuk2_projector.h"

namespace {

using unit_test::At;
using unit_test::Hex;

// A second-generation unit at row 1, column 1: unit address 0x21.
std::unique_ptr<CProjectorZUK2> Zuk2Unit() {
  auto unit = std::make_unique<CProjectorZUK2>(At(1, 1));
  unit->SetUnitAddress(0x21);
  return unit;
}

// An 08LCD unit at row 0, column 2 (address byte 0x31) on a wall of 2 rows and 3 columns (wall-size 0x32).
std::unique_ptr<CProjector08LCD> Lcd08Unit(const std::string& model = "T-707") {
  // The address byte holds column + 1 in its high half and row + 1 in its low half, so row 0,
  // column 2 gives 0x31. The unit address 3 set below shows up only in the AA 88 packet of the
  // cube value query.
  auto unit = std::make_unique<CProjector08LCD>(At(0, 2, model));
  unit->SetUnitAddress(3);
  unit->SetSystemId(0x32);
  return unit;
}

// An 08LCD unit at row 0, column 1 whose input 0x81 is a loop input for input 1, switched to kind.
std::unique_ptr<CProjector08LCD> Lcd08UnitFedWith(std::int32_t kind, const std::string& model = "T-707") {
  // No unit address is set here, because the D6 frames expected from this unit take their address
  // from the position: row 0, column 1 gives 0x21.
  auto unit = std::make_unique<CProjector08LCD>(At(0, 1, model));
  std::uint8_t packets = 0;
  CUBE_BYTES request;
  // This call is made for its effect on the unit, which remembers the kind of input 1; the request
  // it builds is dropped. The loop entry below then leads from 0x81 to input 1 and so to that
  // kind.
  unit->SwitchInner(0, 0, 1, kind, false, packets, request);
  unit->LoopInputs()[0x81] = 1;
  return unit;
}

CUBE_UNIT_WND_PARAM Block(std::int32_t rows, std::int32_t columns) {
  CUBE_UNIT_WND_PARAM window;
  // Must match the key that Lcd08UnitFedWith puts in LoopInputs(), or the window would not lead
  // back to the input whose kind is under test.
  window.inputNumber = 0x81;
  window.extent1 = rows;
  window.extent2 = columns;
  return window;
}

// A subtitle goes out as 13 frames of 14 bytes (0x0E), numbered from 1, with ten text bytes each.
// Short texts fit in the first frame, so frames 2 to 13 hold only FF filler. Characters are two
// bytes, low byte first: U+5B57 becomes 57 5B.
std::string SubtitleFrames(const std::string& firstTenBytes) {
  std::string hex = "FF 0E 1A 01 " + firstTenBytes;
  for (int n = 2; n <= 13; ++n) {
    char lead[16];
    std::snprintf(lead, sizeof lead, " FF 0E 1A %02X", n);
    hex += lead;
    for (int i = 0; i < 10; ++i) hex += " FF";
  }
  return hex;
}

TEST(FrameBuilders, MatchTheDocumentedBytes) {
  struct Case {
    const char* name;
    std::function<CUBE_BYTES()> build;
    std::string golden;
  };
  // Returns a function that makes a new unit each time it runs, so no case sees state left by
  // another. The call is captured by value because the wrapper's argument is gone by the time the
  // case is built.
  auto zuk2 = [](auto call) {
    return [call] {
      const auto unit = Zuk2Unit();
      CUBE_BYTES request;
      call(*unit, request);
      return request;
    };
  };
  // D6 frames carry no checksum; they hold a start address, an end address, a command and a
  // parameter between two D6 bytes. A single unit has its own address in both places (31 31), and
  // a broadcast spans the wall from 11 to the wall size 32. Frames with FF in the first place keep
  // it whether or not the broadcast flag is set.
  auto lcd08 = [](auto call, std::string model = "T-707") {
    return [call, model] {
      const auto unit = Lcd08Unit(model);
      CUBE_BYTES request;
      call(*unit, request);
      return request;
    };
  };
  // These only receive outputs that the table does not check. The cases hold references to them,
  // which is sound because the builders run at the end of this same test.
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  std::uint32_t timeout = 0;
  // In the 16-byte packets a group request sets the top bit of the command, so 03 becomes 83. The
  // inner switch sends the low four bits of 0x1F as 8F and the low twelve bits of 0x1234 as 82 34.
  // A loop switch marks its loop in a bit mask counted from the top, 80 for loop 0 and 01 for loop
  // 7, and puts the input number that many bytes further on.
  const Case cases[] = {
      {"packet checksum example",
       [] {
         // The last byte is the sum of the fifteen before it, cut to 8 bits: here 0x32C gives 2C.
         const CUBE_PACKET packet = BuildCubePacket(0x08, 0x21, 0x09, 0, {0, 0, 0x81, 0x80, 0x05, 0xC2});
         return CUBE_BYTES(packet.begin(), packet.end());
       },
       "AA 88 08 21 09 00 00 00 81 80 05 C2 00 00 00 2C"},
      {"packet whose bytes sum to 0x200", [] {
         // The header bytes sum to 0x164, and adding 0x9C gives 0x200, so the checksum wraps to
         // exactly 00.
         const CUBE_PACKET packet = BuildCubePacket(0x08, 0x21, 0x09, 0, {0x9C});
         return CUBE_BYTES(packet.begin(), packet.end());
       },
       "AA 88 08 21 09 00 9C 00 00 00 00 00 00 00 00 00"},
      {"power on", zuk2([](auto& u, auto& r) { u.SetPower({}, "ON", false, r); }),
       "AA 88 08 21 03 00 00 00 00 00 00 00 00 00 00 5E"},
      {"power on to a group", zuk2([](auto& u, auto& r) { u.SetPower({}, "ON", true, r); }),
       "AA 88 08 21 83 00 00 00 00 00 00 00 00 00 00 DE"},
      {"power off", zuk2([](auto& u, auto& r) { u.SetPower({}, "OFF", false, r); }),
       "AA 88 08 21 03 00 01 00 00 00 00 00 00 00 00 5F"},
      {"power query", zuk2([](auto& u, auto& r) { u.QueryPower({}, false, r); }),
       "AA 88 08 21 04 00 00 00 00 00 00 00 00 00 00 5F"},
      {"inner switch", zuk2([&](auto& u, auto& r) { u.SwitchInner(0, 0x1234, 0x1F, 6, false, packets, r); }),
       "AA 88 08 21 09 00 00 00 8F 82 34 C2 00 00 00 6B"},
      {"loop switch, loop 0", zuk2([&](auto& u, auto& r) { u.SwitchLoop(0, 0, 5, packets, r, code); }),
       "AA 88 08 21 0C 00 80 05 00 00 00 00 00 00 00 EC"},
      {"loop switch, loop 7", zuk2([&](auto& u, auto& r) { u.SwitchLoop(0, 7, 5, packets, r, code); }),
       "AA 88 08 21 0C 00 01 00 00 00 00 00 00 00 05 6D"},
      {"cube value query", zuk2([](auto& u, auto& r) { u.QueryCubeValue({}, false, r); }),
       "AA 88 08 21 16 00 00 00 00 00 00 00 00 00 00 71"},
      {"cube value 42", zuk2([](auto& u, auto& r) { u.SetCubeValue({}, "42", false, r); }),
       "AA 88 08 21 16 00 01 2A 00 00 00 00 00 00 00 9C"},
      {"08LCD power on", lcd08([](auto& u, auto& r) { u.SetPower({}, "ON", false, r); }), "D6 31 31 10 01 D6"},
      {"08LCD power off, broadcast", lcd08([](auto& u, auto& r) { u.SetPower({}, "OFF", true, r); }),
       "D6 11 32 10 00 D6"},
      {"08LCD machine-code key", lcd08([](auto& u, auto& r) { u.SendOsdKey({}, "SYSSETTING_GETMACHINECODE", false, r); }),
       "D6 FF 22 00 00 D6"},
      {"08LCD row-and-column key",
       lcd08([](auto& u, auto& r) { u.SendOsdKey({}, "SYSSETTING_GETROWANDCOLADDR", true, r); }),
       "D6 FF 24 01 01 D6"},
      {"08LCD key from the command table", lcd08([](auto& u, auto& r) { u.SendOsdKey({}, "SYSCTRL_SYSRESET", false, r); }),
       "D6 31 31 42 01 D6"},
      {"08LCD key to the whole wall", lcd08([](auto& u, auto& r) { u.SendOsdKey({}, "VIRTUALKEY_EXIT", true, r); }),
       "D6 11 32 F1 07 D6"},
      {"08LCD row address 5", lcd08([&](auto& u, auto& r) { u.SetCubeParam(1039, {}, "5", false, r, timeout); }),
       "D6 FF 20 05 01 D6"},
      {"08LCD column address 2", lcd08([&](auto& u, auto& r) { u.SetCubeParam(1040, {}, "2", true, r, timeout); }),
       "D6 FF 21 02 01 D6"},
      {"08LCD machine code 0x1234",
       lcd08([&](auto& u, auto& r) { u.SetCubeParam(1038, {}, "4660", false, r, timeout); }), "D6 FF 23 12 34 D6"},
      {"08LCD frame adjust", lcd08([&](auto& u, auto& r) { u.SetCubeParam(1001, {}, "7", false, r, timeout); }),
       "D6 31 31 44 07 D6"},
      {"08LCD joint size, broadcast",
       lcd08([&](auto& u, auto& r) { u.SetCubeParam(1037, {}, "200", true, r, timeout); }), "D6 11 32 FB C8 D6"},
      {"08LCD subtitle position", lcd08([&](auto& u, auto& r) { u.SetCubeParam(1052, {}, "1", false, r, timeout); }),
       "D6 31 31 74 01 D6"},
      {"08LCD subtitle of three characters",
       lcd08([&](auto& u, auto& r) { u.SetCubeParam(1051, {}, "abc", true, r, timeout); }),
       SubtitleFrames("61 00 62 00 63 00 FF FF FF FF")},
      {"08LCD subtitle of two Chinese characters",
       lcd08([&](auto& u, auto& r) { u.SetCubeParam(1051, {}, "字幕", true, r, timeout); }),
       SubtitleFrames("57 5B 55 5E FF FF FF FF FF FF")},
      {"08LCD cube value still a packet", lcd08([](auto& u, auto& r) { u.QueryCubeValue({}, false, r); }),
       "AA 88 08 03 16 00 00 00 00 00 00 00 00 00 00 53"},
      {"08LCD loop switch of a kind-4 input",
       [&] {
         const auto unit = Lcd08UnitFedWith(4);
         CUBE_BYTES request;
         unit->SwitchLoop(0, 2, 1, packets, request, code);
         return request;
       },
       "D6 21 21 6A 01 D6"},
      {"08LCD window over 2 x 2 units",
       [&] {
         const auto unit = Lcd08UnitFedWith(0);
         // The end address is the start moved by extent - 1 both ways: from column 2, row 1
         // (0x21), two columns and two rows end at 0x32. Kind 0 gives the parameter 02.
         CUBE_UNIT_WND_PARAM window = Block(2, 2);
         CUBE_BYTES request;
         unit->SetWndPosition(0, window, packets, request, code);
         return request;
       },
       "D6 21 32 20 02 D6"},
      {"T-702 window of a kind-9 input",
       [&] {
         const auto unit = Lcd08UnitFedWith(9, "T-702");
         // Three columns from column 2 end at column 4 in the same row, hence 41.
         CUBE_UNIT_WND_PARAM window = Block(1, 3);
         CUBE_BYTES request;
         unit->SetWndPosition(0, window, packets, request, code);
         return request;
       },
       "D6 21 41 20 05 D6"},
      {"08LCD window commit",
       [&] {
         const auto unit = Lcd08UnitFedWith(0);
         CUBE_BYTES request;
         // The commit is built on a unit that has had no SetWndPosition call, so its corners 21
         // and 32 come from the window passed in.
         unit->CommitWndPosition(0, Block(2, 2), packets, request);
         return request;
       },
       "D6 21 32 6B 00 D6"},
      {"XUB power on",
       [] {
         // This frame is 15 bytes long and also ends in a sum cut to 8 bits: power on adds up to
         // 0x3B7, giving B7, and power off to one less.
         ProjectorXUB unit(At(0, 0, "X"));
         CUBE_BYTES request;
         unit.SetPower({}, "ON", true, request);
         return request;
       },
       "F5 B1 01 01 FF FF 10 00 01 00 00 00 00 00 B7"},
      {"XUB power off",
       [] {
         ProjectorXUB unit(At(0, 0, "X"));
         CUBE_BYTES request;
         unit.SetPower({}, "OFF", true, request);
         return request;
       },
       "F5 B1 01 01 FF FF 10 00 00 00 00 00 00 00 B6"},
  };
  // Requests are built only here, one case at a time, and a mismatch does not stop the remaining
  // cases.
  for (const Case& c : cases) EXPECT_EQ(c.build(), Hex(c.golden)) << c.name;
}

TEST(FrameBuilders, WindowPositionCodesFollowTheInputKind) {
  // Kind -> parameter byte for T-707; T-702 differs only for kinds 4 and 9.
  const std::pair<std::int32_t, std::uint8_t> codes[] = {{0, 2}, {5, 2}, {1, 4}, {6, 4}, {2, 3},
                                                         {7, 3}, {4, 1}, {9, 1}, {3, 0}, {8, 0}};
  // On T-707 a kind and the kind five above it share a code, for example 1 and 6 both give 4.
  for (const auto& [kind, parameter] : codes) {
    for (const char* model : {"T-707", "T-702"}) {
      const auto unit = Lcd08UnitFedWith(kind, model);
      CUBE_UNIT_WND_PARAM window = Block(1, 1);
      CUBE_BYTES request;
      std::uint8_t packets = 0;
      std::uint16_t code = 0;
      // Stops the test if the window is refused, since the request might then have no parameter
      // byte to look at.
      ASSERT_TRUE(unit->SetWndPosition(0, window, packets, request, code)) << kind;
      const bool t702Special = std::string(model) == "T-702" && (kind == 4 || kind == 9);
      // Byte 4 is the parameter, after D6, the two addresses and the command. Using at() turns a
      // request that is too short into a test failure instead of a stray read.
      EXPECT_EQ(request.at(4), t702Special ? 5 : parameter) << model << " kind " << kind;
      EXPECT_EQ(packets, 1);
    }
  }
}

}  // namespace
