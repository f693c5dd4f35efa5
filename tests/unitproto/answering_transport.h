#pragma once
// A unit transport for the protocol tests that records what it is given and answers with what the test put
// in: the serial reply, the controller-service reply or the reply items by unit address. Nothing is sent.
#include <vector>

#include "unitproto/cube_transport.h"

namespace unit_test {

class AnsweringTransport final : public CComBase {
 public:
  RESULT_PAIR Send(std::int32_t, std::span<const std::uint8_t> request, std::string_view) override {
    sent.emplace_back(request.begin(), request.end());
    return {0, 0x30004};
  }
  RESULT_PAIR Receive(std::int32_t, CUBE_BYTES& reply, std::string_view, std::uint32_t) override {
    reply = serialReply;
    return {0, 0x30004};
  }
  RESULT_PAIR SendAndReceive(std::int32_t, std::span<const std::uint8_t> request, std::uint8_t expected,
                             CUBE_BYTES& reply, std::string_view, std::uint32_t) override {
    sent.emplace_back(request.begin(), request.end());
    expectedReplies = expected;
    reply = serialReply;
    return {0, 0x30004};
  }
  RESULT_PAIR ServiceExchange(std::int32_t, std::uint16_t unitAddress, std::span<const std::uint8_t> request,
                              CUBE_BYTES& reply, std::uint32_t timeoutWord) override {
    sent.emplace_back(request.begin(), request.end());
    lastUnit = unitAddress;
    lastTimeout = timeoutWord;
    reply = serviceReply;
    return {0, 0x30002};
  }
  RESULT_PAIR ServiceGroupExchange(std::int32_t, std::span<const std::uint8_t> frame, CUBE_UNIT_REPLY_MAP& replies,
                                   std::int32_t) override {
    sent.emplace_back(frame.begin(), frame.end());
    replies = groupReplies;
    return {0, 0x30002};
  }
  RESULT_PAIR ServiceFrameExchange(std::int32_t, std::span<const std::uint8_t> frame, CUBE_BYTES& reply,
                                   std::int32_t) override {
    sent.emplace_back(frame.begin(), frame.end());
    reply = serviceReply;
    return {0, 0x30002};
  }

  CUBE_BYTES serialReply;
  CUBE_BYTES serviceReply;
  CUBE_UNIT_REPLY_MAP groupReplies;
  std::vector<CUBE_BYTES> sent;
  std::uint8_t expectedReplies = 0;
  std::uint16_t lastUnit = 0;
  std::uint32_t lastTimeout = 0;
};

}  // namespace unit_test
