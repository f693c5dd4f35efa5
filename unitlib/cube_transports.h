#pragma once
// The two transports of a wall (CComBase): CCubeSDKKeltoClient carries the units on local serial lines
// through the serial-port layer, CHestraClient the units behind the controller service. Each answers the
// other kind's operations with RESULT_PAIR{0, 0}.
//
// Serial: while the library has no serial-service client every operation answers {0x1028, 0x30001} without
// touching a port or the traffic log. Sends are written to the traffic log ("send time "), then to the COM
// port, which is opened on first use and shared: {0, 0x30004} written; {1, 0x30004} the write failed (the
// port is closed; the next use opens it again); {2, 0x30004} the port cannot be opened or configured. A
// send-and-receive that expects replies writes nothing: its reply is 16 zero bytes per reply expected and the
// answer {1, 0x30004}, because no reply is ever read from a unit.
//
// Controller service: without the link object (none exists in this system) every operation answers
// {0x100b, 0x30001}; with one, the frame is built and dropped: {4, 0x30002}.
#include "unitproto/cube_transport.h"

class CCubeLibrary;

class CCubeSDKKeltoClient final : public CComBase {
 public:
  explicit CCubeSDKKeltoClient(CCubeLibrary& library) : library_(library) {}

  RESULT_PAIR Send(std::int32_t comNumber, std::span<const std::uint8_t> request, std::string_view setting) override;
  RESULT_PAIR Receive(std::int32_t comNumber, CUBE_BYTES& reply, std::string_view setting,
                      std::uint32_t timeoutMs) override;
  RESULT_PAIR SendAndReceive(std::int32_t comNumber, std::span<const std::uint8_t> request,
                             std::uint8_t expectedReplies, CUBE_BYTES& reply, std::string_view setting,
                             std::uint32_t timeoutMs) override;
  RESULT_PAIR ServiceExchange(std::int32_t, std::uint16_t, std::span<const std::uint8_t>, CUBE_BYTES&,
                              std::uint32_t) override {
    return {};
  }
  RESULT_PAIR ServiceGroupExchange(std::int32_t, std::span<const std::uint8_t>, CUBE_UNIT_REPLY_MAP&,
                                   std::int32_t) override {
    return {};
  }
  RESULT_PAIR ServiceFrameExchange(std::int32_t, std::span<const std::uint8_t>, CUBE_BYTES&, std::int32_t) override {
    return {};
  }

 private:
  bool HasClient() const;
  void Log(std::span<const std::uint8_t> request) const;

  CCubeLibrary& library_;
};

class CHestraClient final : public CComBase {
 public:
  explicit CHestraClient(CCubeLibrary& library) : library_(library) {}

  RESULT_PAIR Send(std::int32_t, std::span<const std::uint8_t>, std::string_view) override { return {}; }
  RESULT_PAIR Receive(std::int32_t, CUBE_BYTES&, std::string_view, std::uint32_t) override { return {}; }
  RESULT_PAIR SendAndReceive(std::int32_t, std::span<const std::uint8_t>, std::uint8_t, CUBE_BYTES&,
                             std::string_view, std::uint32_t) override {
    return {};
  }
  // The reply is not touched.
  RESULT_PAIR ServiceExchange(std::int32_t systemId, std::uint16_t unitAddress, std::span<const std::uint8_t> request,
                              CUBE_BYTES& reply, std::uint32_t timeoutWord) override;
  RESULT_PAIR ServiceGroupExchange(std::int32_t systemId, std::span<const std::uint8_t> frame,
                                   CUBE_UNIT_REPLY_MAP& replies, std::int32_t flag) override;
  RESULT_PAIR ServiceFrameExchange(std::int32_t systemId, std::span<const std::uint8_t> frame, CUBE_BYTES& reply,
                                   std::int32_t flag) override;

 private:
  RESULT_PAIR DropFrame(std::span<const std::uint8_t> frame) const;

  CCubeLibrary& library_;
};
