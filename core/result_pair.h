#pragma once
// RESULT_PAIR: the outcome of every operation that crosses a subsystem boundary: a 32-bit code
// (0 = success) in the low half and the module that produced it in the high half.
#include <cstdint>

struct RESULT_PAIR {
  std::uint32_t code = 0;
  std::uint32_t module = 0;

  constexpr RESULT_PAIR() = default;
  constexpr RESULT_PAIR(std::uint32_t c, std::uint32_t m) : code(c), module(m) {}

  constexpr bool Succeeded() const { return code == 0; }
  constexpr bool Failed() const { return code != 0; }
  constexpr std::uint64_t Value() const { return (std::uint64_t{module} << 32) | code; }
  static constexpr RESULT_PAIR FromValue(std::uint64_t v) {
    return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  }
  friend constexpr bool operator==(const RESULT_PAIR&, const RESULT_PAIR&) = default;
};

// Module numbers (high half).
namespace result_module {
inline constexpr std::uint32_t kServer = 0x10001;       // resources, walls and server
inline constexpr std::uint32_t kUnitLibrary = 0x30001;  // display-unit library
inline constexpr std::uint32_t kUnitService = 0x30002;  // replies of the controller service
inline constexpr std::uint32_t kDatabase = 0x40001;
inline constexpr std::uint32_t kSocket = 0x60001;
inline constexpr std::uint32_t kSocketSystem = 0x60002;  // code is the system's error number
inline constexpr std::uint32_t kSignalPath = 0x80001;
}  // namespace result_module

inline constexpr std::uint32_t kResultAllBits = 0xFFFFFFFFu;  // the code -1
