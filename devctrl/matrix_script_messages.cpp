/*
 * Turns what the program and its script process tell each other into byte frames and back, and
 * finds replies that contradict themselves or the limits. An encoder fills a ScriptFrameWriter,
 * whose Finish completes the header; on the other side DecodeScriptFrameHeader reads that header
 * first, and its kind tells which decoder gets the payload that follows. A decoder must read the
 * fields in exactly the order and widths its encoder wrote, since nothing in the payload names
 * them. Decoding checks form only; ImpossibleInReply then judges the meaning of a decoded reply.
 */
#include "devctrl/matrix_script_messages.h"

#include <type_traits>

namespace {

// Builds one frame in a single buffer. Finish moves the buffer out, so a writer serves for one
// frame.
class ScriptFrameWriter {
 public:
  // The header's room is set aside as zeros, because the length is known only after the payload is
  // written.
  explicit ScriptFrameWriter(SCRIPT_FRAME kind) : bytes_(kScriptFrameHeaderBytes, 0) {
    bytes_[4] = static_cast<std::uint8_t>(kind);
  }
  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U32(std::uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  void U64(std::uint64_t value) {
    U32(static_cast<std::uint32_t>(value));
    U32(static_cast<std::uint32_t>(value >> 32));
  }
  void Text(std::string_view text) {
    // The size goes first, so a text may hold any byte, zeros included.
    U32(static_cast<std::uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  std::vector<std::uint8_t> Finish() {
    // The length counts the payload without the header: a hello, with one U32, gets 04 00 00 00.
    const auto length = static_cast<std::uint32_t>(bytes_.size() - kScriptFrameHeaderBytes);
    for (int i = 0; i < 4; ++i) bytes_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Every read checks what is left; after the first that fails, Ok stays false and reads give zeros.
class ScriptFrameReader {
 public:
  // The reader only views the payload, which must outlive it.
  explicit ScriptFrameReader(std::span<const std::uint8_t> payload) : rest_(payload) {}
  bool Ok() const { return ok_; }
  // Bytes left over fail a payload just as missing ones do.
  bool Done() const { return ok_ && rest_.empty(); }

  std::uint8_t U8() { return Take(1) ? taken_[0] : 0; }
  std::uint32_t U32() {
    if (!Take(4)) return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | taken_[static_cast<std::size_t>(i)];
    return value;
  }
  std::uint64_t U64() {
    // Read in a statement of its own: within one expression the two U32 calls could run in either
    // order and swap the halves.
    const std::uint64_t low = U32();
    return low | (std::uint64_t{U32()} << 32);
  }
  std::string Text(std::size_t maxBytes) {
    const std::uint32_t size = U32();
    // The size is held against the bound and the bytes left before a string is made, so a false
    // size of 4 GB allocates nothing.
    if (size > maxBytes || !Take(size)) {
      ok_ = false;
      return {};
    }
    return std::string(taken_.begin(), taken_.end());
  }
  MATRIX_SCRIPT_OUTCOME Outcome() {
    const std::uint8_t value = U8();
    // A value past the last outcome fails the payload. The test of ok_ below matters too: a failed
    // read gives 0, which would pass for kDone.
    if (value > kLastMatrixScriptOutcome) ok_ = false;
    return ok_ ? static_cast<MATRIX_SCRIPT_OUTCOME>(value) : MATRIX_SCRIPT_OUTCOME::kFailed;
  }

 private:
  bool Take(std::size_t bytes) {
    // The failure sticks, as a later, smaller read might still fit and would take bytes that
    // belong to another field.
    if (!ok_ || rest_.size() < bytes) {
      ok_ = false;
      return false;
    }
    taken_ = rest_.first(bytes);
    rest_ = rest_.subspan(bytes);
    return true;
  }

  std::span<const std::uint8_t> rest_;
  std::span<const std::uint8_t> taken_;
  bool ok_ = true;
};

// The limits a build carries, in their order on the wire: writer and reader walk this one list.
template <class Limits, class Field>
void EachLimit(Limits& limits, Field&& field) {
  // The time bounds and wallFactor are not sent, since the program itself holds a script to them.
  // A change of order or type here changes the frame for both sides.
  field(limits.maxRepeat);
  field(limits.maxCmdDelayMs);
  field(limits.maxSwitchDelayMs);
  field(limits.maxCodeBytes);
  field(limits.maxTextBytes);
  field(limits.maxBracketNesting);
  field(limits.maxTypeNesting);
  field(limits.maxConditionals);
  field(limits.maxOperators);
  field(limits.maxControls);
  field(limits.maxMemoryBytes);
  field(limits.maxScriptObjects);
  field(limits.maxCallDepth);
}

// A limit of eight bytes goes as U64, one of four as U32.
void WriteLimits(ScriptFrameWriter& out, const MATRIX_SCRIPT_LIMITS& limits) {
  // The width follows the type's size, so both processes need a size_t of the same width.
  EachLimit(limits, [&out](const auto& value) {
    using T = std::remove_cvref_t<decltype(value)>;
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) == 8) {
      out.U64(static_cast<std::uint64_t>(value));
    } else {
      out.U32(static_cast<std::uint32_t>(value));
    }
  });
}

void ReadLimits(ScriptFrameReader& in, MATRIX_SCRIPT_LIMITS& limits) {
  EachLimit(limits, [&in](auto& value) {
    using T = std::remove_cvref_t<decltype(value)>;
    if constexpr (sizeof(T) == 8) {
      value = static_cast<T>(in.U64());
    } else {
      value = static_cast<T>(in.U32());
    }
  });
}

}  // namespace

std::optional<SCRIPT_FRAME_HEADER> DecodeScriptFrameHeader(std::span<const std::uint8_t, kScriptFrameHeaderBytes> bytes,
                                                          std::size_t maxLength) {
  // Each byte is widened before its shift: as a plain int, a top byte of 128 or more would be
  // shifted into the sign.
  const std::uint32_t length = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                               std::uint32_t{bytes[3]} << 24;
  const std::uint8_t kind = bytes[4];
  // The range test relies on kHello and kForget being the first and last kinds with no gap between
  // them; a kind added after kForget is refused until this is changed.
  if (kind < static_cast<std::uint8_t>(SCRIPT_FRAME::kHello) ||
      kind > static_cast<std::uint8_t>(SCRIPT_FRAME::kForget) || length > maxLength) {
    return std::nullopt;
  }
  return SCRIPT_FRAME_HEADER{static_cast<SCRIPT_FRAME>(kind), length};
}

std::vector<std::uint8_t> EncodeHello() {
  ScriptFrameWriter out(SCRIPT_FRAME::kHello);
  out.U32(kScriptProtocolVersion);
  return out.Finish();
}

std::vector<std::uint8_t> EncodeCompiled(std::uint32_t sequence) {
  ScriptFrameWriter out(SCRIPT_FRAME::kCompiled);
  out.U32(sequence);
  return out.Finish();
}

std::vector<std::uint8_t> Encode(const SCRIPT_BUILD_REQUEST& request) {
  ScriptFrameWriter out(SCRIPT_FRAME::kBuild);
  out.U32(request.sequence);
  out.U32(request.model);
  WriteLimits(out, request.limits);
  out.Text(request.script);
  return out.Finish();
}

std::vector<std::uint8_t> Encode(const SCRIPT_BUILD_REPLY& reply) {
  ScriptFrameWriter out(SCRIPT_FRAME::kBuilt);
  out.U32(reply.sequence);
  out.U8(static_cast<std::uint8_t>(reply.outcome));
  out.Text(reply.failure);
  out.U8(reply.transient ? 1 : 0);
  out.U32(static_cast<std::uint32_t>(reply.notes.size()));
  for (const std::string& note : reply.notes) out.Text(note);
  out.Text(reply.globals.sp);
  out.U32(reply.globals.cmdDelayMs);
  out.U32(reply.globals.switchDelayMs);
  // A negative count survives the trip: -1 travels as 0xFFFFFFFF and is cast back by the decoder.
  out.U32(static_cast<std::uint32_t>(reply.globals.repeat));
  return out.Finish();
}

std::vector<std::uint8_t> Encode(const SCRIPT_RUN_REQUEST& request) {
  ScriptFrameWriter out(SCRIPT_FRAME::kRun);
  out.U32(request.sequence);
  out.U32(request.model);
  out.U32(static_cast<std::uint32_t>(request.routes.size()));
  // One input with two outputs takes 20 bytes, the count of inputs included: 4 + 4 + 4 + 2 * 4.
  for (const auto& [input, outputs] : request.routes) {
    out.U32(input);
    out.U32(static_cast<std::uint32_t>(outputs.size()));
    for (const std::uint32_t output : outputs) out.U32(output);
  }
  return out.Finish();
}

std::vector<std::uint8_t> Encode(const SCRIPT_RUN_REPLY& reply) {
  ScriptFrameWriter out(SCRIPT_FRAME::kRan);
  out.U32(reply.sequence);
  out.U8(static_cast<std::uint8_t>(reply.outcome));
  out.Text(reply.code);
  out.Text(reply.report);
  return out.Finish();
}

std::vector<std::uint8_t> Encode(const SCRIPT_FORGET_REQUEST& request) {
  ScriptFrameWriter out(SCRIPT_FRAME::kForget);
  out.U32(request.model);
  return out.Finish();
}

bool DecodeHello(std::span<const std::uint8_t> payload) {
  ScriptFrameReader in(payload);
  // The version must be read before Done is asked; && keeps that order.
  return in.U32() == kScriptProtocolVersion && in.Done();
}

bool DecodeCompiled(std::span<const std::uint8_t> payload, std::uint32_t& sequence) {
  ScriptFrameReader in(payload);
  sequence = in.U32();
  return in.Done();
}

// As with the other decoders, false may leave the target partly filled, so it is to be used only
// after true.
bool Decode(std::span<const std::uint8_t> payload, SCRIPT_BUILD_REQUEST& request) {
  ScriptFrameReader in(payload);
  request.sequence = in.U32();
  request.model = in.U32();
  ReadLimits(in, request.limits);
  // The payload's size is no real bound here: Take already refuses more than is left.
  request.script = in.Text(payload.size());
  return in.Done();
}

bool Decode(std::span<const std::uint8_t> payload, SCRIPT_BUILD_REPLY& reply) {
  ScriptFrameReader in(payload);
  reply.sequence = in.U32();
  reply.outcome = in.Outcome();
  reply.failure = in.Text(kScriptReplyTextBytes);
  const std::uint8_t transient = in.U8();
  if (transient > 1) return false;
  reply.transient = transient != 0;
  const std::uint32_t notes = in.U32();
  if (notes > kMaxScriptNotes) return false;
  // Notes from an earlier use of the same object would otherwise stay in front.
  reply.notes.clear();
  for (std::uint32_t i = 0; i < notes && in.Ok(); ++i) reply.notes.push_back(in.Text(kScriptReplyTextBytes));
  // The separator may be longer than the other texts; ImpossibleInReply holds it to maxCodeBytes.
  reply.globals.sp = in.Text(payload.size());
  reply.globals.cmdDelayMs = in.U32();
  reply.globals.switchDelayMs = in.U32();
  reply.globals.repeat = static_cast<std::int32_t>(in.U32());
  return in.Done();
}

bool Decode(std::span<const std::uint8_t> payload, SCRIPT_RUN_REQUEST& request) {
  ScriptFrameReader in(payload);
  request.sequence = in.U32();
  request.model = in.U32();
  request.routes.clear();
  const std::uint32_t inputs = in.U32();
  // Each input takes at least eight bytes: a count beyond what is there is no count.
  if (inputs > payload.size() / 8) return false;
  for (std::uint32_t i = 0; i < inputs && in.Ok(); ++i) {
    const std::uint32_t input = in.U32();
    const std::uint32_t count = in.U32();
    // A rough bound, measured on the whole payload: 28 bytes let a count of 7 pass, though fewer
    // outputs can be left. The loop then ends at the first failed read.
    if (count > payload.size() / 4) return false;
    std::vector<std::uint32_t> outputs;
    for (std::uint32_t j = 0; j < count && in.Ok(); ++j) outputs.push_back(in.U32());
    request.routes.emplace_back(input, std::move(outputs));
  }
  return in.Done();
}

bool Decode(std::span<const std::uint8_t> payload, SCRIPT_RUN_REPLY& reply) {
  ScriptFrameReader in(payload);
  reply.sequence = in.U32();
  reply.outcome = in.Outcome();
  reply.code = in.Text(payload.size());
  reply.report = in.Text(kScriptReplyTextBytes);
  return in.Done();
}

bool Decode(std::span<const std::uint8_t> payload, SCRIPT_FORGET_REQUEST& request) {
  ScriptFrameReader in(payload);
  request.model = in.U32();
  return in.Done();
}

namespace {

// Words such as "12 repetitions, more than 10".
template <typename Value, typename Limit>
std::string Beyond(Value value, Limit limit, const char* what) {
  return std::to_string(value) + " " + what + ", more than " + std::to_string(limit);
}

}  // namespace

// Gives the reason why a reply cannot be right, or an empty string when nothing speaks against it.
// The limits must be those the build was asked with.
std::string ImpossibleInReply(const SCRIPT_BUILD_REPLY& reply, const MATRIX_SCRIPT_LIMITS& limits) {
  using enum MATRIX_SCRIPT_OUTCOME;
  // Only the program says a process ended.
  if (reply.outcome == kEnded) return "an outcome only the program gives";
  // A finished build has no failure text and is not transient; any other outcome needs a text. So
  // kTimedOut with an empty failure is refused, and so is kDone with one.
  if ((reply.outcome == kDone) != reply.failure.empty() || (reply.outcome == kDone && reply.transient)) {
    return "an outcome that its reason contradicts";
  }
  // The globals of a failed build are not looked at.
  if (reply.outcome != kDone) return {};
  const MATRIX_SCRIPT_GLOBALS& globals = reply.globals;
  // Only the upper end is checked: 0 or less is allowed and means sending once.
  if (globals.repeat > limits.maxRepeat) return Beyond(globals.repeat, limits.maxRepeat, "repetitions");
  if (globals.cmdDelayMs > limits.maxCmdDelayMs) return Beyond(globals.cmdDelayMs, limits.maxCmdDelayMs, "ms of pause");
  if (globals.switchDelayMs > limits.maxSwitchDelayMs) {
    return Beyond(globals.switchDelayMs, limits.maxSwitchDelayMs, "ms of switch delay");
  }
  if (globals.sp.size() > limits.maxCodeBytes) {
    return Beyond(globals.sp.size(), limits.maxCodeBytes, "bytes of separator");
  }
  return {};
}

std::string ImpossibleInReply(const SCRIPT_RUN_REPLY& reply, const MATRIX_SCRIPT_LIMITS& limits) {
  using enum MATRIX_SCRIPT_OUTCOME;
  if (reply.outcome == kEnded) return "an outcome only the program gives";
  // Checked before the outcome, so it holds for failed runs as well.
  if (reply.code.size() > limits.maxCodeBytes) return Beyond(reply.code.size(), limits.maxCodeBytes, "bytes of code");
  // Empty code from a finished run is accepted.
  if (reply.outcome == kDone) return reply.report.empty() ? std::string() : "a report of a run that finished";
  if (!reply.code.empty()) return "code from a run that failed";
  if (reply.report.empty()) return "a failed run without a report";
  return {};
}

std::size_t MaxScriptReplyBytes(const MATRIX_SCRIPT_LIMITS& limits) {
  // An upper bound for either reply: a build's has one separator, the failure and the notes, a
  // run's one code and one report. The 4096 bytes are for sizes and numbers.
  return 2 * limits.maxCodeBytes + (kMaxScriptNotes + 2) * kScriptReplyTextBytes + 4096;
}
