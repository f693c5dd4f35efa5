/*
 * Carries out a wall's sends and receives, or answers for them, as result pairs. The serial client
 * first asks the library whether a serial client exists, then logs the request, checks the COM
 * number and calls the serial-port layer. The controller client only asks for the service link and
 * then reports the request as dropped. Neither class keeps state of its own beyond the library
 * reference.
 */
#include "unitlib/cube_transports.h"

#include <limits>
#include <new>

#include "unitlib/cube_library.h"
#include "unitlib/serial_port_layer.h"
#include "unitproto/cube_packet.h"
#include "unitproto/cube_results.h"
#include "unitproto/hestra_frames.h"

namespace {

constexpr RESULT_PAIR Transport(int code) { return {static_cast<std::uint32_t>(code), cube_module::kTransport}; }
constexpr RESULT_PAIR kNoSerialClient = CubeResult(cube_code::kNoSerialClient);
constexpr RESULT_PAIR kNoServiceLink = CubeResult(cube_code::kNoServiceLink);
// What a built service request comes to while no exchange with the service is carried out.
constexpr RESULT_PAIR kServiceDropped{4, cube_module::kService};
constexpr RESULT_PAIR kServiceNoMemory{0x10000002, cube_module::kService};

// COM numbers the serial-port layer can be asked about; any other cannot be opened.
bool IsComNumber(std::int32_t number) { return number >= 0 && number <= std::numeric_limits<std::uint16_t>::max(); }

}  // namespace

// Only the presence of the client matters here; the bytes themselves go through the serial-port
// layer.
bool CCubeSDKKeltoClient::HasClient() const { return library_.SerialClient() != nullptr; }

void CCubeSDKKeltoClient::Log(std::span<const std::uint8_t> request) const {
  library_.TrafficLog().Log(request, kTrafficSendPrefix);
}

RESULT_PAIR CCubeSDKKeltoClient::Send(std::int32_t comNumber, std::span<const std::uint8_t> request,
                                      std::string_view setting) {
  if (!HasClient()) return kNoSerialClient;
  // Logged before the port is tried, so the log also holds requests whose port number is refused
  // or whose write fails.
  Log(request);
  // The range test must come before the cast: 65536 would wrap to port 0 and -1 to port 65535.
  if (!IsComNumber(comNumber)) return Transport(zuk2::kSerialNotOpen);
  return Transport(zuk2::SendSerialPortByNumber(static_cast<std::uint16_t>(comNumber), request, setting));
}

RESULT_PAIR CCubeSDKKeltoClient::Receive(std::int32_t comNumber, CUBE_BYTES& reply, std::string_view setting,
                                         std::uint32_t timeoutMs) {
  if (!HasClient()) return kNoSerialClient;
  // A number out of range counts as a failed read here, while the sending calls answer that the
  // port is not open.
  if (!IsComNumber(comNumber)) return Transport(zuk2::kSerialReadFailed);
  return Transport(
      zuk2::ReceiveSerialPortByNumber(static_cast<std::uint16_t>(comNumber), reply, setting, timeoutMs));
}

RESULT_PAIR CCubeSDKKeltoClient::SendAndReceive(std::int32_t comNumber, std::span<const std::uint8_t> request,
                                                std::uint8_t expectedReplies, CUBE_BYTES& reply,
                                                std::string_view setting, std::uint32_t) {
  if (!HasClient()) return kNoSerialClient;
  Log(request);
  // This branch comes before the COM number check, so a number out of range also answers with the
  // write failure when replies are expected.
  if (expectedReplies > 0) {
    // No reply is read from a unit: the exchange fails without writing the request.
    reply.resize(std::size_t{expectedReplies} * cube_packet::kSize, 0);
    // With two replies expected, an empty reply buffer has grown to 32 zero bytes by now, so a
    // caller must go by the result code and not by the reply's length.
    return Transport(zuk2::kSerialWriteFailed);
  }
  if (!IsComNumber(comNumber)) return Transport(zuk2::kSerialNotOpen);
  // With no reply expected the call does the same as Send, and the timeout plays no part.
  return Transport(zuk2::SendSerialPortByNumber(static_cast<std::uint16_t>(comNumber), request, setting));
}

// No exchange with the service is carried out in this system: a request is built and goes no further.
RESULT_PAIR CHestraClient::DropFrame(std::span<const std::uint8_t>) const {
  // The frame's content is ignored; only the presence of the link decides between the two answers.
  return library_.HestraLink() ? kServiceDropped : kNoServiceLink;
}

// The frame is built and discarded, so building it affects the answer only when memory runs out.
// That failure becomes a result code instead of an exception for the caller; other exceptions are
// not caught here.
RESULT_PAIR CHestraClient::ServiceExchange(std::int32_t systemId, std::uint16_t unitAddress,
                                           std::span<const std::uint8_t> request, CUBE_BYTES&,
                                           std::uint32_t timeoutWord) {
  if (!library_.HestraLink()) return kNoServiceLink;
  try {
    const CUBE_BYTES frame = BuildHestraDataFrame(systemId, unitAddress, timeoutWord, request);
  } catch (const std::bad_alloc&) {
    return kServiceNoMemory;
  }
  return kServiceDropped;
}

// The caller hands over a finished frame, so nothing is built here and the reply map stays as it
// was.
RESULT_PAIR CHestraClient::ServiceGroupExchange(std::int32_t, std::span<const std::uint8_t> frame,
                                                CUBE_UNIT_REPLY_MAP&, std::int32_t) {
  return DropFrame(frame);
}

RESULT_PAIR CHestraClient::ServiceFrameExchange(std::int32_t, std::span<const std::uint8_t> frame, CUBE_BYTES&,
                                                std::int32_t) {
  return DropFrame(frame);
}
