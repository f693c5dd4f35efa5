// The third-generation channel replies on untrusted bytes: the input, cut at the point the first byte picks,
// is the reply block of every input group and board generation, and the extra replies of the description.
// No reader may read past what it was given.
#include <cstddef>
#include <cstdint>
#include <span>

#include "unitproto/zuk3_channel_frames.h"
#include "unitproto/zuk3_channel_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const std::size_t cut = std::min<std::size_t>(data[0], bytes.size());
  for (std::int32_t generation = 0; generation <= 5; ++generation) {
    CUBE_TEXT_PAIR_LIST list;
    ZUK3_VIDEO_PARAM video;
    if (ReadZuk3VideoReply(bytes, generation, video)) ListVideoChannelValues(list, generation, video);
    ZUK3_YCRCB_PARAM ycrcb;
    if (ReadZuk3YcrcbReply(bytes, generation, ycrcb)) ListYcrcbChannelValues(list, generation, ycrcb);
    ZUK3_ARGB_PARAM argb;
    if (ReadZuk3ArgbReply(bytes, generation, argb)) ListArgbChannelValues(list, generation, argb);
    ZUK3_DRGB_PARAM drgb;
    if (ReadZuk3DrgbReply(bytes, generation, drgb)) ListDrgbChannelValues(list, generation, drgb);
    for (const std::int32_t channel : {3, 5, 7}) {
      ZUK3_HDMI_PARAM hdmi;
      if (ReadZuk3HdmiReply(bytes, generation, channel, hdmi)) ListHdmiChannelValues(list, generation, channel, hdmi);
      ZUK3_SDI_PARAM sdi;
      if (ReadZuk3SdiReply(bytes, generation, channel, sdi)) ListSdiChannelValues(list, generation, channel, sdi);
    }
  }
  ZUK3_OFFSETS offsets;
  ReadZuk3OffsetsReply(bytes.first(cut), offsets);
  const CUBE_KEY_REPLY_MAP extras = {{"ImageEnhance", CUBE_BYTES(bytes.begin(), bytes.begin() + cut)},
                                     {"OddEvenSwitch", CUBE_BYTES(bytes.begin() + cut, bytes.end())}};
  ZUK3_IMAGE_FIELDS image;
  ReadZuk3KeyReplies(extras, image);
  return 0;
}
