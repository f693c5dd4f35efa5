#pragma once
// The frames between the program and its matrix-script process. A frame is its payload's length (32 bits,
// little-endian), one byte naming its kind, and the payload. The process greets with kHello; then each
// kBuild is answered by kCompiled (once the script has compiled; left out when it did not) and kBuilt, and
// each kRun by kRan; kForget is not answered. The process holds the engines of several models, each named
// by the model number of the requests; every answer carries the sequence number of the request it answers.
// Every length is checked against the bytes that are there and against a bound, so a reader takes any bytes
// without reading past them or holding more than it allows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devctrl/matrix_script_limits.h"

enum class SCRIPT_FRAME : std::uint8_t { kHello = 1, kBuild, kCompiled, kBuilt, kRun, kRan, kForget };

inline constexpr std::uint32_t kScriptProtocolVersion = 3;
inline constexpr std::size_t kScriptFrameHeaderBytes = 5;
// A request the process takes: a script is sent only within the text limit, far below this.
inline constexpr std::size_t kMaxScriptRequestBytes = 64 << 20;
// The process cuts each text of its replies (compiler messages, reports, notes) to this, and sends at most
// this many notes with a build.
inline constexpr std::size_t kScriptReplyTextBytes = 64 << 10;
inline constexpr std::size_t kMaxScriptNotes = 64;

struct SCRIPT_FRAME_HEADER {
  SCRIPT_FRAME kind;
  std::uint32_t length;
};

// Null for an unknown kind or a payload longer than maxLength.
std::optional<SCRIPT_FRAME_HEADER> DecodeScriptFrameHeader(std::span<const std::uint8_t, kScriptFrameHeaderBytes> bytes,
                                                          std::size_t maxLength);

// Routes as the script sees them: inputs ascending, each with its outputs ascending.
using SCRIPT_ROUTES = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;

// Names a model's engine in a script process.
using SCRIPT_MODEL = std::uint32_t;

struct SCRIPT_BUILD_REQUEST {
  std::uint32_t sequence = 0;
  SCRIPT_MODEL model = 0;
  MATRIX_SCRIPT_LIMITS limits;  // the times are the program's; the rest is held in the process
  std::string script;
};

struct SCRIPT_BUILD_REPLY {
  std::uint32_t sequence = 0;
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string failure;             // why it cannot be used, in a few words; empty when built
  bool transient = false;          // the process lacked what the build needed (a thread): no doing of the script
  std::vector<std::string> notes;  // what the build has to say in the debug output, in order
  MATRIX_SCRIPT_GLOBALS globals;
};

struct SCRIPT_RUN_REQUEST {
  std::uint32_t sequence = 0;
  SCRIPT_MODEL model = 0;
  SCRIPT_ROUTES routes;
};

struct SCRIPT_RUN_REPLY {
  std::uint32_t sequence = 0;
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kFailed;
  std::string code;    // the bytes make_code made, when it finished
  std::string report;  // what the debug output gets when it did not
};

// The model's engine is no longer needed: the process lets it go.
struct SCRIPT_FORGET_REQUEST {
  SCRIPT_MODEL model = 0;
};

// Whole frames, header included.
std::vector<std::uint8_t> EncodeHello();
std::vector<std::uint8_t> EncodeCompiled(std::uint32_t sequence);
std::vector<std::uint8_t> Encode(const SCRIPT_BUILD_REQUEST& request);
std::vector<std::uint8_t> Encode(const SCRIPT_BUILD_REPLY& reply);
std::vector<std::uint8_t> Encode(const SCRIPT_RUN_REQUEST& request);
std::vector<std::uint8_t> Encode(const SCRIPT_RUN_REPLY& reply);
std::vector<std::uint8_t> Encode(const SCRIPT_FORGET_REQUEST& request);

// From a payload; false when it is not one of its kind (short, long, or out of range).
bool DecodeHello(std::span<const std::uint8_t> payload);
bool DecodeCompiled(std::span<const std::uint8_t> payload, std::uint32_t& sequence);
bool Decode(std::span<const std::uint8_t> payload, SCRIPT_BUILD_REQUEST& request);
bool Decode(std::span<const std::uint8_t> payload, SCRIPT_BUILD_REPLY& reply);
bool Decode(std::span<const std::uint8_t> payload, SCRIPT_RUN_REQUEST& request);
bool Decode(std::span<const std::uint8_t> payload, SCRIPT_RUN_REPLY& reply);
bool Decode(std::span<const std::uint8_t> payload, SCRIPT_FORGET_REQUEST& request);

// What in a reply the process could not have sent under those limits, in a few words ("2147483647
// repetitions, more than 10"); empty for a reply it could have sent. The process applies the same limits:
// an answer beyond them is no answer of its.
std::string ImpossibleInReply(const SCRIPT_BUILD_REPLY& reply, const MATRIX_SCRIPT_LIMITS& limits);
std::string ImpossibleInReply(const SCRIPT_RUN_REPLY& reply, const MATRIX_SCRIPT_LIMITS& limits);

// The most a reply of the process may hold under these limits: the code and the separator (the process
// sends neither longer than maxCodeBytes) and its texts.
std::size_t MaxScriptReplyBytes(const MATRIX_SCRIPT_LIMITS& limits);
