/*
 * Runs one child process that holds the compiled scripts of several models, and trades framed
 * requests and answers with it. Build and Run wrap their work in BeginExchange and EndExchange;
 * inside, Process starts the child if there is none, WriteFrame and ReadFrame carry the frames
 * under a BOUND, and a failure there ends the child and empties held_, so the next build starts
 * afresh. One thread makes the exchanges and changes process_ under processMutex_, so it may read
 * it without the lock; Cancel and Interrupt come from other threads and take the lock.
 */
#include "devctrl/matrix_script_process.h"

#include <algorithm>

#include "platform/child_process.h"
#include "platform/debug_output.h"
#include "platform/outside_signal.h"
#include "platform/paths.h"
#include "platform/stop_latch.h"

namespace {

using ProcessClock = std::chrono::steady_clock;
using platform::ChildIo;

constexpr const char* kScriptHostName = "zemb_script_host";
// A wait looks at the process's processor time when the script could have used up its time, but not more
// often than this.
constexpr std::chrono::milliseconds kLeastCheck{10};
// A request or a forget is taken by a process that waits for one: a process that takes none within this
// long is stuck.
constexpr std::chrono::milliseconds kWriteBound{2000};
// A hello is a few bytes.
constexpr std::size_t kHelloBytes = 64;
// A start looks this often whether it is to be hurried.
constexpr std::chrono::milliseconds kHurryCheck{20};
// Every wait looks this often whether the program is to end.
constexpr std::chrono::milliseconds kStopCheck{50};

struct HOST_PROGRAM {
  std::mutex mutex;
  std::filesystem::path program;
};
HOST_PROGRAM& HostProgram() {
  static HOST_PROGRAM program;
  return program;
}

std::string Milliseconds(std::chrono::nanoseconds time) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count()) + " ms";
}

// When a start is to end, at the latest, by a hurry.
ProcessClock::time_point Hurried(const std::atomic<ProcessClock::rep>& hurryBy) {
  // The time is held as a count of the clock's ticks so that it fits an atomic; the count of
  // time_point::max() means that no one hurries.
  return ProcessClock::time_point(ProcessClock::duration(hurryBy.load()));
}

// The first line of a report, without the line ends around it.
std::string FirstLine(std::string_view report) {
  // A report made of a line end, "late", a line end and more text gives "late". Without a second
  // line end, find gives npos and substr stops at the end of the text; line ends alone give an
  // empty string.
  const std::size_t start = report.find_first_not_of('\n');
  if (start == std::string_view::npos) return {};
  return std::string(report.substr(start, report.find('\n', start) - start));
}

// Ends the process and says how it ended: "the script process exited with code 3".
std::string EndAndTell(platform::ChildProcess& process) {
  std::string ending = process.End();
  if (const std::optional<int> code = process.ExitCode()) {
    if (const std::optional<int> signal = platform::OutsideSignalOf(*code)) {
      ending = platform::DescribeOutsideSignal(*signal);
    }
  }
  return "the script process " + ending;
}

constexpr const char* kStopped = "the script process was stopped";
constexpr const char* kGarbage = "the script process answered garbage";
constexpr const char* kHurried = "the script process did not start within the time a switch waits for it";
constexpr const char* kEnding = "the program is ending";

}  // namespace

std::filesystem::path MatrixScriptHostProgram() {
  {
    std::lock_guard lock(HostProgram().mutex);
    if (!HostProgram().program.empty()) return HostProgram().program;
  }
  return platform::ExecutableDir() / kScriptHostName;
}

void SetMatrixScriptHostProgram(std::filesystem::path program) {
  std::lock_guard lock(HostProgram().mutex);
  HostProgram().program = std::move(program);
}

struct CMatrixScriptProcess::FRAME {
  SCRIPT_FRAME kind{};
  std::vector<std::uint8_t> payload;
};

// What ended an exchange with the process.
struct CMatrixScriptProcess::FAILURE {
  MATRIX_SCRIPT_OUTCOME outcome = MATRIX_SCRIPT_OUTCOME::kEnded;
  std::string reason;
  bool transient = false;
};

// How long a wait for the process may take: its processor time from the bound's start (zero: no such bound),
// and the time on the clock however little of that the machine gave it.
struct CMatrixScriptProcess::BOUND {
  ProcessClock::time_point wallDeadline;
  std::chrono::milliseconds wall{0};
  std::chrono::nanoseconds processor{0};
  std::optional<std::chrono::nanoseconds> startedAt;  // the process's processor time then
  std::string late;   // the reason when the script used up its time, or when the clock's passed without one
  std::string phase;  // what did not end when the clock's passed first
  const std::atomic<ProcessClock::rep>* hurryBy = nullptr;  // a start's: an earlier end asked for
};

// At least one engine is allowed: with none, MakeRoom would look for the oldest entry of an empty
// held_.
CMatrixScriptProcess::CMatrixScriptProcess(std::filesystem::path program, std::size_t maxEngines,
                                           std::shared_ptr<const platform::StopLatch> stop)
    : program_(std::move(program)),
      maxEngines_(std::max<std::size_t>(maxEngines, 1)),
      stop_(stop ? std::move(stop) : platform::SharedProgramStop()) {}

CMatrixScriptProcess::~CMatrixScriptProcess() {
  std::unique_ptr<platform::ChildProcess> process;
  {
    std::lock_guard lock(processMutex_);
    process = std::move(process_);
  }
  // Killed rather than let end by itself: letting its engines go may take seconds, and it holds nothing that
  // needs it.
  if (process) process->End();
}

// cancelled_ stays set, so later exchanges and starts are turned down as well; the cancelled link
// makes a read under way return.
void CMatrixScriptProcess::Cancel() {
  std::lock_guard lock(processMutex_);
  cancelled_ = true;
  if (process_) process_->Cancel();
}

void CMatrixScriptProcess::HurryStart(ProcessClock::time_point by) {
  const ProcessClock::rep wanted = by.time_since_epoch().count();
  // This can only bring the end forward: with 900 held, 500 is stored, and a later 700 changes
  // nothing. A failed swap loads what another thread stored into held, and the loop compares
  // again.
  ProcessClock::rep held = hurryBy_.load();
  while (wanted < held && !hurryBy_.compare_exchange_weak(held, wanted)) {
  }
}

// Unlike HurryStart this may also move the end later or lift it. waitingSince_ is no atomic, so
// the call belongs on the thread of the exchanges.
void CMatrixScriptProcess::SetHurry(std::optional<ProcessClock::time_point> by,
                                    std::optional<ProcessClock::time_point> waitingSince) {
  hurryBy_ = by.value_or(ProcessClock::time_point::max()).time_since_epoch().count();
  waitingSince_ = waitingSince;
}

void CMatrixScriptProcess::Interrupt(SCRIPT_MODEL model) {
  std::lock_guard lock(processMutex_);
  // Kept even when no exchange for the model runs, so that one beginning later is turned down. The
  // process is left for EndExchange to end, as the exchange's thread may still be using it.
  interrupted_ = model;
  if (exchangeFor_ == model && process_) {
    process_->Cancel();
    processInterrupted_ = true;
  }
}

bool CMatrixScriptProcess::Running() const {
  std::lock_guard lock(processMutex_);
  return process_ != nullptr;
}

// Checking and setting exchangeFor_ under one lock leaves no gap: an Interrupt comes before and is
// seen here, or comes after and finds the exchange to cancel. A true result must be followed by
// EndExchange.
bool CMatrixScriptProcess::BeginExchange(SCRIPT_MODEL model, FAILURE& failure) {
  std::lock_guard lock(processMutex_);
  if (stop_->IsSet()) {
    failure = {MATRIX_SCRIPT_OUTCOME::kEnded, kEnding, true};
    return false;
  }
  if (cancelled_ || interrupted_ == model) {
    failure = {MATRIX_SCRIPT_OUTCOME::kEnded, kStopped, true};
    return false;
  }
  exchangeFor_ = model;
  return true;
}

void CMatrixScriptProcess::EndExchange() {
  bool cancelled = false;
  {
    std::lock_guard lock(processMutex_);
    exchangeFor_.reset();
    // The flag is cleared even if the exchange has already ended the process. An interrupt just
    // after a good answer leaves the process running; it has to go too, and the other models'
    // engines with it.
    cancelled = std::exchange(processInterrupted_, false) && process_;
  }
  // Its link stays cancelled: the process cannot serve the next exchange.
  if (cancelled) Ended(kStopped, true);
}

// Gives the running process, or starts one and waits for its hello; null, with failure set, when
// that fails. A running one is returned without a look at the hurry, which bounds starts alone.
platform::ChildProcess* CMatrixScriptProcess::Process(std::chrono::milliseconds startBound, FAILURE& failure) {
  {
    std::lock_guard lock(processMutex_);
    if (process_) return process_.get();
    if (cancelled_ || (exchangeFor_ && interrupted_ == exchangeFor_)) {
      failure = {MATRIX_SCRIPT_OUTCOME::kEnded, kStopped, true};
      return nullptr;
    }
  }
  const auto now = ProcessClock::now();
  // Work that was already waiting when a start was cut short shares that failure instead of
  // spending its time on another start: posted at 1 s, with a cut at 3 s, it fails here; posted at
  // 4 s, it starts a process.
  const bool noTimeLeft = now >= Hurried(hurryBy_);
  if (noTimeLeft) cutShort_ = now;
  if (noTimeLeft || (cutShort_ && waitingSince_ && *cutShort_ >= *waitingSince_)) {
    failure = {MATRIX_SCRIPT_OUTCOME::kTimedOut, kHurried, true};
    return nullptr;
  }
  if (stop_->IsSet()) {
    failure = {MATRIX_SCRIPT_OUTCOME::kEnded, kEnding, true};
    return nullptr;
  }
  auto process =
      std::make_unique<platform::ChildProcess>(program_, std::vector<std::string>{std::to_string(platform::ThisProcessId())});
  // Whatever keeps a process from starting is no script's doing.
  if (!process->Started()) {
    failure = {MATRIX_SCRIPT_OUTCOME::kEnded,
               "the script process " + program_.string() + " could not be started: " + process->StartFailure(), true};
    return nullptr;
  }
  const char* unwanted = nullptr;
  {
    // Starting took time, and a Cancel or Interrupt meanwhile found no process_ to cancel. Both
    // are looked for again under the lock that publishes the process; from then on they reach it
    // themselves.
    std::lock_guard lock(processMutex_);
    if (stop_->IsSet()) {
      unwanted = kEnding;
    } else if (cancelled_ || (exchangeFor_ && interrupted_ == exchangeFor_)) {
      unwanted = kStopped;
    } else {
      process_ = std::move(process);
    }
  }
  if (unwanted) {
    process->End();
    failure = {MATRIX_SCRIPT_OUTCOME::kEnded, unwanted, true};
    return nullptr;
  }
  held_.clear();
  BOUND hello;
  hello.wall = startBound;
  hello.wallDeadline = ProcessClock::now() + startBound;
  hello.late = "the script process did not start within " + Milliseconds(startBound);
  hello.hurryBy = &hurryBy_;
  FRAME frame;
  if (!ReadFrame(hello, kHelloBytes, frame, failure)) {
    // EndedBy would blame a crash on the script, but none has been sent yet.
    failure.transient = true;
    return nullptr;
  }
  if (frame.kind != SCRIPT_FRAME::kHello || !DecodeHello(frame.payload)) {
    failure = Ended(kGarbage, true);
    return nullptr;
  }
  return process_.get();
}

// A limit of 500 ms with a factor of 10 allows 500 ms of processor time within 5000 ms on the
// clock; a factor of 0 counts as 1. The processor time used so far is noted, so that earlier work
// is not charged to this script; if it cannot be read, the clock alone bounds the wait.
CMatrixScriptProcess::BOUND CMatrixScriptProcess::ScriptBound(std::chrono::milliseconds limit, std::uint32_t wallFactor,
                                                              std::string late, std::string phase) const {
  BOUND bound;
  bound.processor = limit;
  bound.wall = limit * std::max<std::uint32_t>(wallFactor, 1);
  bound.wallDeadline = ProcessClock::now() + bound.wall;
  bound.startedAt = process_ ? process_->ProcessorTime() : std::nullopt;
  bound.late = std::move(late);
  bound.phase = std::move(phase);
  return bound;
}

// The process is taken out under the lock but ended without it, so that Cancel and Interrupt need
// not wait for End. The engines of all its models go with it, hence the empty held_. A caller
// whose wait ran out sets the outcome to kTimedOut itself.
CMatrixScriptProcess::FAILURE CMatrixScriptProcess::Ended(std::string reason, bool transient) {
  std::unique_ptr<platform::ChildProcess> process;
  {
    std::lock_guard lock(processMutex_);
    process = std::move(process_);
  }
  held_.clear();
  if (process) process->End();
  return {MATRIX_SCRIPT_OUTCOME::kEnded, std::move(reason), transient};
}

CMatrixScriptProcess::FAILURE CMatrixScriptProcess::EndedBy(int io, const BOUND& bound) {
  switch (static_cast<ChildIo>(io)) {
    case ChildIo::kEnded: {
      std::unique_ptr<platform::ChildProcess> process;
      {
        std::lock_guard lock(processMutex_);
        process = std::move(process_);
      }
      held_.clear();
      std::string ending = EndAndTell(*process);
      // A fault of its own (the compiler crashed on the script) is the script's; a kill, a stop, an exit or a
      // fault signal sent by another process came from outside.
      return {MATRIX_SCRIPT_OUTCOME::kEnded, std::move(ending), !process->DiedOfFault()};
    }
    case ChildIo::kTimedOut: {
      // The clock ran out, so the script is not blamed; a script that used up its processor time
      // is dealt with in Receive.
      FAILURE failure = Ended(bound.late, true);
      failure.outcome = MATRIX_SCRIPT_OUTCOME::kTimedOut;
      return failure;
    }
    case ChildIo::kCancelled: return Ended(kStopped, true);
    default: return Ended("the link to the script process failed", true);
  }
}

// Fills bytes whole, or fails with the process ended. It waits in short rounds: before a read it
// looks at the program's end and the script's processor time, and after a read that timed out at
// the hurry and the clock.
bool CMatrixScriptProcess::Receive(std::span<std::uint8_t> bytes, const BOUND& bound, FAILURE& failure) {
  std::span<std::uint8_t> rest = bytes;
  for (;;) {
    if (stop_->IsSet()) {
      failure = Ended(kEnding, true);
      return false;
    }
    ProcessClock::time_point until = std::min(bound.wallDeadline, ProcessClock::now() + kStopCheck);
    std::optional<std::chrono::nanoseconds> used;
    if (bound.processor.count() > 0 && bound.startedAt) {
      if (const auto now = process_->ProcessorTime()) used = *now - *bound.startedAt;
    }
    if (used && *used >= bound.processor) {
      // The script had its time.
      failure = Ended(bound.late, false);
      failure.outcome = MATRIX_SCRIPT_OUTCOME::kTimedOut;
      return false;
    }
    if (used) {
      // With 1000 ms allowed and 970 used, the next look comes in 30 ms; with 995 used it comes in
      // 10 ms, not 5.
      const auto left = std::max<std::chrono::nanoseconds>(bound.processor - *used, kLeastCheck);
      until = std::min(until, ProcessClock::now() + left);
    }
    // A hurry may be asked for while it waits: it looks again now and then.
    if (bound.hurryBy) until = std::min({until, Hurried(*bound.hurryBy), ProcessClock::now() + kHurryCheck});
    const ChildIo io = process_->ReadInto(rest, until);
    if (io == ChildIo::kDone) return true;
    if (io != ChildIo::kTimedOut) {
      failure = EndedBy(static_cast<int>(io), bound);
      return false;
    }
    if (bound.hurryBy && ProcessClock::now() >= Hurried(*bound.hurryBy)) {
      cutShort_ = ProcessClock::now();
      failure = Ended(kHurried, true);
      failure.outcome = MATRIX_SCRIPT_OUTCOME::kTimedOut;
      return false;
    }
    if (ProcessClock::now() < bound.wallDeadline) continue;
    // Both limits may pass during one read. The script is then to blame, so another round is made,
    // which finds its processor time used up and says so.
    if (bound.processor.count() > 0 && bound.startedAt) {
      if (const auto now = process_->ProcessorTime(); now && *now - *bound.startedAt >= bound.processor) continue;
    }
    // The machine did not give the script its time (or the process was stopped): not the script's doing.
    BOUND busy = bound;
    // Tells how little the processor did for the script, as in "compiling did not end within 5000
    // ms, with 120 ms of processor time for the script process". A start has no processor bound
    // and keeps its own words.
    if (bound.processor.count() > 0) {
      busy.late = bound.phase + " did not end within " + Milliseconds(bound.wall) + ", with " +
                  (used ? Milliseconds(*used) : std::string("unknown")) + " of processor time for the script process";
    }
    failure = EndedBy(static_cast<int>(ChildIo::kTimedOut), busy);
    return false;
  }
}

// The header is checked first, so a length beyond maxLength ends the process before memory is
// taken for the payload. Both reads share the one bound; the payload gets no time of its own.
bool CMatrixScriptProcess::ReadFrame(const BOUND& bound, std::size_t maxLength, FRAME& frame, FAILURE& failure) {
  std::uint8_t header[kScriptFrameHeaderBytes];
  if (!Receive(header, bound, failure)) return false;
  const auto decoded =
      DecodeScriptFrameHeader(std::span<const std::uint8_t, kScriptFrameHeaderBytes>(header), maxLength);
  if (!decoded) {
    failure = Ended(kGarbage, true);
    return false;
  }
  frame.kind = decoded->kind;
  frame.payload.resize(decoded->length);
  return Receive(frame.payload, bound, failure);
}

// The write gets the shorter of kWriteBound and what the bound's clock leaves, so a process that
// takes nothing is found out before a long script bound ends. Processor time is not looked at
// here.
bool CMatrixScriptProcess::WriteFrame(const std::vector<std::uint8_t>& frame, const BOUND& bound, FAILURE& failure) {
  const auto deadline = std::min(bound.wallDeadline, ProcessClock::now() + kWriteBound);
  std::span<const std::uint8_t> rest = frame;
  ChildIo io = ChildIo::kTimedOut;
  do {
    if (stop_->IsSet()) {
      failure = Ended(kEnding, true);
      return false;
    }
    io = process_->WriteFrom(rest, std::min(deadline, ProcessClock::now() + kStopCheck));
  } while (io == ChildIo::kTimedOut && ProcessClock::now() < deadline);
  if (io == ChildIo::kDone) return true;
  if (io == ChildIo::kTimedOut) {
    failure = Ended("the script process took no request within " + Milliseconds(kWriteBound), true);
  } else {
    failure = EndedBy(static_cast<int>(io), bound);
  }
  return false;
}

// Belongs before Run, which gives a default result for a model that is not held. It notices a
// process that died between two exchanges, so that the model can be built again before its switch
// is tried.
bool CMatrixScriptProcess::Holds(SCRIPT_MODEL model) {
  if (!process_) return false;
  if (!process_->Silent()) {
    // Between two exchanges the process has nothing to say: it died, or it speaks out of turn.
    const std::string reason = process_->HasBytes() ? std::string("the script process wrote what no one asked for")
                                                    : EndAndTell(*process_);
    // This empties held_, so the other models of the process have to be built again too.
    Ended(reason, true);
    platform::DebugOutput("\nThe script process ended while it waited (" + reason +
                          "); its scripts are built again before their next switch.\n");
    return false;
  }
  return held_.contains(model);
}

// No answer follows a forget, so the write is all there is to wait for. When it fails, WriteFrame
// has ended the process and held_ is already empty.
void CMatrixScriptProcess::Forget(SCRIPT_MODEL model) {
  if (!process_ || !held_.contains(model)) return;
  BOUND bound;
  bound.wallDeadline = ProcessClock::now() + kWriteBound;
  FAILURE failure;
  if (WriteFrame(Encode(SCRIPT_FORGET_REQUEST{model}), bound, failure)) held_.erase(model);
}

// Lets go the engine used longest ago: with room for two, and models last used at counts 5 and 9,
// the one at 5 goes and must be built again before its next run. A model already held takes its
// own place again and needs no room.
bool CMatrixScriptProcess::MakeRoom(SCRIPT_MODEL model, FAILURE& failure) {
  if (held_.contains(model) || held_.size() < maxEngines_) return true;
  const auto oldest = std::min_element(held_.begin(), held_.end(), [](const auto& a, const auto& b) {
    return a.second.lastUse < b.second.lastUse;
  });
  BOUND bound;
  bound.wallDeadline = ProcessClock::now() + kWriteBound;
  if (!WriteFrame(Encode(SCRIPT_FORGET_REQUEST{oldest->first}), bound, failure)) return false;
  held_.erase(oldest);
  return true;
}

void CMatrixScriptProcess::End() {
  if (process_) Ended({}, true);
}

MATRIX_SCRIPT_BUILD CMatrixScriptProcess::Build(SCRIPT_MODEL model, std::string_view script,
                                                const MATRIX_SCRIPT_LIMITS& limits,
                                                std::chrono::milliseconds startBound) {
  FAILURE failure;
  if (!BeginExchange(model, failure)) {
    MATRIX_SCRIPT_BUILD build;
    build.outcome = failure.outcome;
    build.failure = failure.reason;
    build.notes.push_back(MatrixScriptNotUsedNote(failure.reason));
    build.transient = true;
    return build;
  }
  MATRIX_SCRIPT_BUILD build = BuildInProcess(model, script, limits, startBound);
  EndExchange();
  return build;
}

MATRIX_SCRIPT_BUILD CMatrixScriptProcess::BuildInProcess(SCRIPT_MODEL model, std::string_view script,
                                                         const MATRIX_SCRIPT_LIMITS& limits,
                                                         std::chrono::milliseconds startBound) {
  const auto failed = [](const FAILURE& failure) {
    MATRIX_SCRIPT_BUILD build;
    build.outcome = failure.outcome;
    build.failure = failure.reason;
    build.notes.push_back(MatrixScriptNotUsedNote(failure.reason));
    build.transient = failure.transient;
    return build;
  };
  // The last build is replaced, whatever comes of this one. A text beyond the length limit is not even sent.
  if (std::string tooLong = MatrixScriptLengthRefusal(script.size(), limits); !tooLong.empty()) {
    // The old engine goes though nothing new is sent, so that switches do not go on with a script
    // that has been replaced.
    Forget(model);
    return failed({MATRIX_SCRIPT_OUTCOME::kRefused, std::move(tooLong)});
  }
  FAILURE failure;
  if (!Process(startBound, failure) || !MakeRoom(model, failure)) return failed(failure);
  // Dropped before the request, so that a build that fails from here on leaves the model not held.
  held_.erase(model);
  const std::uint32_t sequence = ++sequence_;
  // Made after the start, so the time the process took to start is not counted as compiling.
  const BOUND compiling =
      ScriptBound(limits.buildTime, limits.wallFactor, "compiling took longer than " + Milliseconds(limits.buildTime),
                  "compiling");
  FRAME frame;
  if (!WriteFrame(Encode(SCRIPT_BUILD_REQUEST{sequence, model, limits, std::string(script)}), compiling, failure) ||
      !ReadFrame(compiling, MaxScriptReplyBytes(limits), frame, failure)) {
    return failed(failure);
  }
  if (frame.kind == SCRIPT_FRAME::kCompiled) {
    std::uint32_t compiled = 0;
    if (!DecodeCompiled(frame.payload, compiled)) return failed(Ended(kGarbage, true));
    if (compiled != sequence) return failed(Ended("the script process answered out of turn", true));
    // The initialisers get a bound of their own, with the processor time counted anew: a script
    // that compiled in 2 s of a 5 s buildTime has runTime from here, not the 3 s left over.
    const BOUND initialising = ScriptBound(
        limits.runTime, limits.wallFactor,
        "the global variables' initialisers ran longer than " + Milliseconds(limits.runTime),
        "the global variables' initialisers");
    if (!ReadFrame(initialising, MaxScriptReplyBytes(limits), frame, failure)) return failed(failure);
  }
  SCRIPT_BUILD_REPLY reply;
  if (frame.kind != SCRIPT_FRAME::kBuilt || !Decode(frame.payload, reply)) return failed(Ended(kGarbage, true));
  if (reply.sequence != sequence) return failed(Ended("the script process answered out of turn", true));
  if (const std::string impossible = ImpossibleInReply(reply, limits); !impossible.empty()) {
    return failed(Ended(std::string(kGarbage) + " (" + impossible + ")", true));
  }
  // A script that did not build is told of in a proper reply: the process goes on with its other
  // engines, and just this model stays out of held_.
  MATRIX_SCRIPT_BUILD build;
  build.outcome = reply.outcome;
  build.failure = std::move(reply.failure);
  build.transient = reply.transient;
  build.notes = std::move(reply.notes);
  build.globals = std::move(reply.globals);
  // The limits are kept with the engine, so a run is bounded by those it was built with.
  if (build.Ok()) held_[model] = {limits, build.globals, ++uses_};
  return build;
}

// Keeps the order in which routes gives its inputs and outputs; nothing is sorted here.
MATRIX_SCRIPT_RUN CMatrixScriptProcess::Run(SCRIPT_MODEL model, const SWITCH_ROUTES& routes) {
  SCRIPT_ROUTES ordered;
  for (const auto& [input, outputs] : routes) {
    ordered.emplace_back(static_cast<std::uint32_t>(input), std::vector<std::uint32_t>(outputs.begin(), outputs.end()));
  }
  return Run(model, ordered);
}

MATRIX_SCRIPT_RUN CMatrixScriptProcess::Run(SCRIPT_MODEL model, const SCRIPT_ROUTES& routes) {
  if (!held_.contains(model)) return {};
  FAILURE failure;
  if (!BeginExchange(model, failure)) {
    MATRIX_SCRIPT_RUN run;
    run.outcome = failure.outcome;
    run.failure = failure.reason;
    run.report = "\nThe script could not be run: " + failure.reason + ".\n";
    run.transient = true;
    return run;
  }
  MATRIX_SCRIPT_RUN run = RunInProcess(model, routes);
  EndExchange();
  return run;
}

MATRIX_SCRIPT_RUN CMatrixScriptProcess::RunInProcess(SCRIPT_MODEL model, const SCRIPT_ROUTES& routes) {
  // A copy, as a failure empties held_. The model must be held for at(), which Run has checked.
  const HELD held = held_.at(model);
  MATRIX_SCRIPT_RUN run;
  run.globals = held.globals;
  const auto failed = [&](const FAILURE& failure) {
    run.outcome = failure.outcome;
    run.failure = failure.reason;
    run.report = failure.outcome == MATRIX_SCRIPT_OUTCOME::kTimedOut
                     ? "The script was aborted before it could finish. Probably it timed out.\n"
                       "Its script process was ended: " + failure.reason + ".\n"
                     : "\nThe script could not be run: " + failure.reason + ".\n";
    run.transient = failure.transient;
    return run;
  };
  const std::uint32_t sequence = ++sequence_;
  const BOUND bound = ScriptBound(held.limits.runTime, held.limits.wallFactor,
                                  "make_code ran longer than " + Milliseconds(held.limits.runTime), "make_code");
  FAILURE failure;
  FRAME frame;
  if (!WriteFrame(Encode(SCRIPT_RUN_REQUEST{sequence, model, routes}), bound, failure) ||
      !ReadFrame(bound, MaxScriptReplyBytes(held.limits), frame, failure)) {
    return failed(failure);
  }
  SCRIPT_RUN_REPLY reply;
  if (frame.kind != SCRIPT_FRAME::kRan || !Decode(frame.payload, reply)) return failed(Ended(kGarbage, true));
  if (reply.sequence != sequence) return failed(Ended("the script process answered out of turn", true));
  if (const std::string impossible = ImpossibleInReply(reply, held.limits); !impossible.empty()) {
    return failed(Ended(std::string(kGarbage) + " (" + impossible + ")", true));
  }
  // A proper answer counts as a use even when it tells that the script failed: the engine stays
  // for the next switch, and MakeRoom lets it go later.
  held_[model].lastUse = ++uses_;
  run.outcome = reply.outcome;
  run.code = std::move(reply.code);
  run.report = std::move(reply.report);
  if (!run.Ok()) run.failure = FirstLine(run.report);
  return run;
}
