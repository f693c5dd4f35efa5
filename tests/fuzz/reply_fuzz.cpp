// The readers of display-unit replies on untrusted bytes: the serial reply check and readers (directly and
// through the second-generation protocol object), the controller-service reply check and payload reader, the
// length-prefixed reply cutter and the registration status. The first byte chooses the line's target byte,
// how many payload bytes to ask for and the request code; the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "unitproto/cube_packet.h"
#include "unitproto/hestra_frames.h"
#include "unitproto/zuk2_projector.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool Within(std::span<const std::uint8_t> inner, std::span<const std::uint8_t> outer) {
  return inner.empty() || (inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::span<const std::uint8_t> reply(data + 1, size - 1);
  const std::uint8_t target = (choice & 1) ? 0 : 8;
  const std::size_t asked = choice % 13;

  const SERIAL_REPLY_CHECK serial = CheckSerialReply(reply, target);
  Check(!serial.found || reply.size() >= serial.payloadAt);
  std::vector<std::uint8_t> payload(asked, 0xEE);
  const RESULT_PAIR read = ReadSerialReply(reply, target, 7, payload);
  if (read == RESULT_PAIR{0, 0x30007}) {
    Check(reply.size() >= 6 + asked);
    for (std::size_t i = 0; i < asked; ++i) Check(payload[i] == reply[6 + i]);
  }

  CProjectorZUK2 unit({"fuzz", 0, 0, "ZUK-R2", {}});
  RESULT_PAIR result;
  std::string text;
  CUBE_TEXT_PAIR_LIST extra;
  for (const std::int32_t id : {0, 12, 305}) unit.GetCubeInfo(0, reply, id, result, text, extra);
  unit.CheckReply(0xFFFF, reply, result);

  const std::uint16_t requestCode = (choice & 2) ? 0x6C00 : 0x7120;
  const SERVICE_REPLY_CHECK service = CheckServiceReply(requestCode, reply);
  if (service.statusPresent) Check(service.payloadAt + service.payloadLength <= reply.size());
  std::span<const std::uint8_t> servicePayload;
  if (ReadServiceReply(reply, (choice & 4) != 0, result, servicePayload)) {
    Check(Within(servicePayload, reply));
  } else {
    Check(reply.empty());
  }

  const HESTRA_CUT cut = FindHestraFrame(reply);
  if (cut.state == HESTRA_CUT::STATE::kWhole) {
    Check(cut.consumed == 4 + cut.frame.size() && cut.consumed <= reply.size());
    Check(Within(cut.frame, reply));
  }
  Check(ReadRegistrationStatus(reply).has_value() == (reply.size() >= 4));
  return 0;
}
