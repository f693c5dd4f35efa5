// The 08LCD line's framing as the unit simulators cut what they receive: a stream of position, special and
// subtitle frames with noise between them gives back the same frames however the line delivers it.
#include <gtest/gtest.h>

#include "sim/lcd08_frame_finder.h"
#include "unit_test_support.h"
#include "unitproto/lcd08_frames.h"

namespace {

using unit_test::Hex;

TEST(Lcd08Framing, AStreamCutAnywhereWithNoiseAroundItsFramesGivesBackEachFrameWhole) {
  std::vector<CUBE_BYTES> frames = {Hex("D6 11 11 20 03 D6"), Hex("D6 FF 13 D6 01 D6")};
  const std::optional<CUBE_BYTES> subtitle = BuildLcd08Subtitle("Welcome!");
  ASSERT_TRUE(subtitle);
  for (std::size_t at = 0; at < subtitle->size(); at += lcd08_frame::kSubtitleFrameSize) {
    frames.emplace_back(subtitle->begin() + static_cast<std::ptrdiff_t>(at),
                        subtitle->begin() + static_cast<std::ptrdiff_t>(at + lcd08_frame::kSubtitleFrameSize));
  }
  frames.push_back(Hex("D6 44 44 20 03 D6"));
  // A stray byte, a delimiter that ends no frame, a subtitle lead that breaks off.
  const CUBE_BYTES noises[] = {Hex("00"), Hex("D6 01 02 03 04 05"), Hex("FF 0E 1B"), Hex("7F FF")};
  CUBE_BYTES stream;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const CUBE_BYTES& noise = noises[i % std::size(noises)];
    stream.insert(stream.end(), noise.begin(), noise.end());
    stream.insert(stream.end(), frames[i].begin(), frames[i].end());
  }
  stream.push_back(0xD6);  // a frame that has not come in full yet

  const auto cutInto = [&](const std::vector<std::size_t>& cuts) {
    sim::FrameCutter cutter(sim::Lcd08Frames());
    std::vector<CUBE_BYTES> found;
    std::size_t from = 0;
    for (std::size_t to : cuts) {
      for (auto& frame : cutter.Add(std::span(stream).subspan(from, to - from))) found.push_back(std::move(frame));
      from = to;
    }
    return found;
  };
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(cutInto({cut, stream.size()}), frames);
  }
  std::vector<std::size_t> everyByte;
  for (std::size_t to = 1; to <= stream.size(); ++to) everyByte.push_back(to);
  EXPECT_EQ(cutInto(everyByte), frames);
}

}  // namespace
