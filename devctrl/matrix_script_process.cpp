#include "devctrl/matrix_script_process.h"

#include "platform/child_process.h"
#include "platform/paths.h"

namespace {

using ProcessClock = std::chrono::steady_clock;
using platform::ChildIo;

constexpr const char* kScriptHostName = "zemb_script_host";
// Starting the process is no script's doing: a machine under load gets long to load it, a missing or broken
// program fails at once.
constexpr std::chrono::seconds kStartBound{10};

struct HOST_PROGRAM {
  std::mutex mutex;
  std::filesystem::path program;
};
HOST_PROGRAM& HostProgram() {
  static HOST_PROGRAM program;
  return program;
}

std::string Milliseconds(std::chrono::milliseconds time) { return std::to_string(time.count()) + " ms"; }

// The first line of a report, without the line ends around it.
std::string FirstLine(std::string_view report) {
  const std::size_t start = report.find_first_not_of('\n');
  if (start == std::string_view::npos) return {};
  return std::string(report.substr(start, report.find('\n', start) - start));
}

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

CMatrixScriptProcess::CMatrixScriptProcess(MATRIX_SCRIPT_LIMITS limits, std::filesystem::path program)
    : limits_(limits), program_(std::move(program)) {}

CMatrixScriptProcess::~CMatrixScriptProcess() {
  std::unique_ptr<platform::ChildProcess> process;
  {
    std::lock_guard lock(processMutex_);
    process = std::move(process_);
  }
}

void CMatrixScriptProcess::Cancel() {
  std::lock_guard lock(processMutex_);
  cancelled_ = true;
  if (process_) process_->Cancel();
}

platform::ChildProcess* CMatrixScriptProcess::Process(FAILURE& failure) {
  std::unique_lock lock(processMutex_);
  if (process_) return process_.get();
  if (cancelled_) {
    failure = {MATRIX_SCRIPT_OUTCOME::kEnded, "the script process was stopped"};
    return nullptr;
  }
  auto process =
      std::make_unique<platform::ChildProcess>(program_, std::vector<std::string>{std::to_string(platform::ThisProcessId())});
  if (!process->Started()) {
    failure = {MATRIX_SCRIPT_OUTCOME::kEnded,
               "the script process " + program_.string() + " could not be started: " + process->StartFailure(), true};
    return nullptr;
  }
  process_ = std::move(process);
  lock.unlock();
  FRAME hello;
  const std::string late = "the script process did not start within " + std::to_string(kStartBound.count()) + " s";
  if (!ReadFrame(ProcessClock::now() + kStartBound, late, hello, failure)) {
    failure.transient = true;
    return nullptr;
  }
  if (hello.kind != SCRIPT_FRAME::kHello || !DecodeHello(hello.payload)) {
    failure = EndProcess(kGarbage, late);
    return nullptr;
  }
  return process_.get();
}

CMatrixScriptProcess::FAILURE CMatrixScriptProcess::EndProcess(int io, const std::string& late) {
  std::string ending = process_->End();
  {
    std::lock_guard lock(processMutex_);
    process_.reset();
  }
  switch (io) {
    case static_cast<int>(ChildIo::kTimedOut): return {MATRIX_SCRIPT_OUTCOME::kTimedOut, late, true};
    case static_cast<int>(ChildIo::kEnded): return {MATRIX_SCRIPT_OUTCOME::kEnded, "the script process " + ending};
    case static_cast<int>(ChildIo::kCancelled): return {MATRIX_SCRIPT_OUTCOME::kEnded, "the script process was stopped"};
    case kGarbage: return {MATRIX_SCRIPT_OUTCOME::kEnded, "the script process answered garbage"};
    default: return {MATRIX_SCRIPT_OUTCOME::kEnded, "the link to the script process failed"};
  }
}

bool CMatrixScriptProcess::ReadFrame(ProcessClock::time_point deadline, const std::string& late, FRAME& frame,
                                     FAILURE& failure) {
  std::uint8_t header[kScriptFrameHeaderBytes];
  if (const ChildIo io = process_->Read(header, deadline); io != ChildIo::kDone) {
    failure = EndProcess(static_cast<int>(io), late);
    return false;
  }
  const auto decoded = DecodeScriptFrameHeader(std::span<const std::uint8_t, kScriptFrameHeaderBytes>(header),
                                               MaxScriptReplyBytes(limits_));
  if (!decoded) {
    failure = EndProcess(kGarbage, late);
    return false;
  }
  frame.kind = decoded->kind;
  frame.payload.resize(decoded->length);
  if (const ChildIo io = process_->Read(frame.payload, deadline); io != ChildIo::kDone) {
    failure = EndProcess(static_cast<int>(io), late);
    return false;
  }
  return true;
}

bool CMatrixScriptProcess::WriteFrame(const std::vector<std::uint8_t>& frame, ProcessClock::time_point deadline,
                                      const std::string& late, FAILURE& failure) {
  if (const ChildIo io = process_->Write(frame, deadline); io != ChildIo::kDone) {
    failure = EndProcess(static_cast<int>(io), late);
    return false;
  }
  return true;
}

MATRIX_SCRIPT_BUILD CMatrixScriptProcess::Build(std::string_view script) {
  script_ = script;
  MATRIX_SCRIPT_BUILD built = BuildInProcess(script);
  built_ = built.Ok();
  globals_ = built.globals;
  return built;
}

MATRIX_SCRIPT_BUILD CMatrixScriptProcess::BuildInProcess(std::string_view script) {
  const auto failed = [](const FAILURE& failure) {
    MATRIX_SCRIPT_BUILD build;
    build.outcome = failure.outcome;
    build.failure = failure.reason;
    build.notes.push_back(MatrixScriptNotUsedNote(failure.reason));
    build.transient = failure.transient;
    return build;
  };
  // A text beyond the length limit is not even sent.
  if (std::string tooLong = MatrixScriptLengthRefusal(script.size(), limits_); !tooLong.empty()) {
    return failed({MATRIX_SCRIPT_OUTCOME::kRefused, std::move(tooLong)});
  }
  FAILURE failure;
  if (!Process(failure)) return failed(failure);
  const std::string compiling = "compiling took longer than " + Milliseconds(limits_.buildTime);
  const auto compiled = ProcessClock::now() + limits_.buildTime;
  FRAME frame;
  if (!WriteFrame(Encode(SCRIPT_BUILD_REQUEST{limits_, std::string(script)}), compiled, compiling, failure) ||
      !ReadFrame(compiled, compiling, frame, failure)) {
    return failed(failure);
  }
  if (frame.kind == SCRIPT_FRAME::kCompiled) {
    const std::string initialising = "the global variables' initialisers ran longer than " + Milliseconds(limits_.runTime);
    if (!ReadFrame(ProcessClock::now() + limits_.runTime, initialising, frame, failure)) return failed(failure);
  }
  SCRIPT_BUILD_REPLY reply;
  if (frame.kind != SCRIPT_FRAME::kBuilt || !Decode(frame.payload, reply) ||
      reply.outcome == MATRIX_SCRIPT_OUTCOME::kEnded) {
    return failed(EndProcess(kGarbage, compiling));
  }
  MATRIX_SCRIPT_BUILD build;
  build.outcome = reply.outcome;
  build.failure = std::move(reply.failure);
  build.notes = std::move(reply.notes);
  build.globals = std::move(reply.globals);
  return build;
}

MATRIX_SCRIPT_RUN CMatrixScriptProcess::Run(const SWITCH_ROUTES& routes) {
  SCRIPT_ROUTES ordered;
  for (const auto& [input, outputs] : routes) {
    ordered.emplace_back(static_cast<std::uint32_t>(input), std::vector<std::uint32_t>(outputs.begin(), outputs.end()));
  }
  return Run(ordered);
}

MATRIX_SCRIPT_RUN CMatrixScriptProcess::Run(const SCRIPT_ROUTES& routes) {
  MATRIX_SCRIPT_RUN run;
  if (!built_) return run;
  run.globals = globals_;
  const auto failed = [&](const FAILURE& failure) {
    run.outcome = failure.outcome;
    run.failure = failure.reason;
    run.report = failure.outcome == MATRIX_SCRIPT_OUTCOME::kTimedOut
                     ? "The script was aborted before it could finish. Probably it timed out.\n"
                       "Its script process was ended: " + failure.reason + ".\n"
                     : "\nThe script could not be run: " + failure.reason + ".\n";
    return run;
  };
  bool running = false;
  {
    std::lock_guard lock(processMutex_);
    running = process_ != nullptr;
  }
  // The process was ended since the build (a run that took too long): a new one builds the script again.
  if (!running) {
    if (const MATRIX_SCRIPT_BUILD rebuilt = BuildInProcess(script_); !rebuilt.Ok()) {
      return failed({rebuilt.outcome == MATRIX_SCRIPT_OUTCOME::kTimedOut ? MATRIX_SCRIPT_OUTCOME::kTimedOut
                                                                          : MATRIX_SCRIPT_OUTCOME::kEnded,
                     rebuilt.failure});
    }
  }
  const SCRIPT_RUN_REQUEST request{routes};
  const std::string late = "make_code ran longer than " + Milliseconds(limits_.runTime);
  const auto deadline = ProcessClock::now() + limits_.runTime;
  FAILURE failure;
  FRAME frame;
  if (!WriteFrame(Encode(request), deadline, late, failure) || !ReadFrame(deadline, late, frame, failure)) {
    return failed(failure);
  }
  SCRIPT_RUN_REPLY reply;
  if (frame.kind != SCRIPT_FRAME::kRan || !Decode(frame.payload, reply) || reply.outcome == MATRIX_SCRIPT_OUTCOME::kEnded ||
      reply.code.size() > limits_.maxCodeBytes) {
    return failed(EndProcess(kGarbage, late));
  }
  run.outcome = reply.outcome;
  run.code = std::move(reply.code);
  run.report = std::move(reply.report);
  if (!run.Ok()) run.failure = FirstLine(run.report);
  return run;
}
