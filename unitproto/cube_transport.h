#pragma once
// CComBase: the transport of a wall's units. Every wall holds two: one for units on local serial lines and one
// for units behind the controller service. Each implements the operations of its own kind and answers the
// other kind's with RESULT_PAIR{0, 0}. Results carry module 0x30004 for the serial lines (the serial-port
// layer's codes), 0x30002 for the controller service, and 0x30001 for a missing client or link.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/result_pair.h"
#include "unitproto/cube_bytes.h"
#include "unitproto/projector_types.h"

class CComBase {
 public:
  virtual ~CComBase() = default;

  // Serial lines: comNumber is the COM port, setting its mode ("115200,N,8,1"), timeouts in milliseconds.
  virtual RESULT_PAIR Send(std::int32_t comNumber, std::span<const std::uint8_t> request,
                           std::string_view setting) = 0;
  // Fills reply (sized n > 0: n bytes; empty: what arrives, at most 1024).
  virtual RESULT_PAIR Receive(std::int32_t comNumber, CUBE_BYTES& reply, std::string_view setting,
                              std::uint32_t timeoutMs) = 0;
  // expectedReplies 16-byte replies to the request (0: send only).
  virtual RESULT_PAIR SendAndReceive(std::int32_t comNumber, std::span<const std::uint8_t> request,
                                     std::uint8_t expectedReplies, CUBE_BYTES& reply, std::string_view setting,
                                     std::uint32_t timeoutMs) = 0;

  // Controller service: request for one unit, wrapped in a unit-data frame with the time-out word.
  virtual RESULT_PAIR ServiceExchange(std::int32_t systemId, std::uint16_t unitAddress,
                                      std::span<const std::uint8_t> request, CUBE_BYTES& reply,
                                      std::uint32_t timeoutWord) = 0;
  // A whole frame for a group of units; the reply items by unit address.
  virtual RESULT_PAIR ServiceGroupExchange(std::int32_t systemId, std::span<const std::uint8_t> frame,
                                           CUBE_UNIT_REPLY_MAP& replies, std::int32_t flag) = 0;
  virtual RESULT_PAIR ServiceFrameExchange(std::int32_t systemId, std::span<const std::uint8_t> frame,
                                           CUBE_BYTES& reply, std::int32_t flag) = 0;
};
