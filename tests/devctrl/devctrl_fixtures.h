#pragma once
// Test doubles of the device-control tests: a comm port that records what it is given, the host services
// (scripts by model, the offline switch, a debug log that keeps its reports, the program's end), a capture of
// the debug output, the matrix scripts the schema seeds, a matrix record of a model, and the script processes
// a test starts.
#include <signal.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/comm_base.h"
#include "devctrl/devctrl_host.h"
#include "devctrl/matrix_commands.h"
#include "devctrl/matrix_model_script.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "platform/device_notice.h"
#include "platform/outside_signal.h"
#include "platform/stop_latch.h"
#include "resources/schema_script.h"
#include "server/debug_log.h"

namespace devctrl_test {

using Clock = std::chrono::steady_clock;

// A command's text as the bytes a port sends.
inline std::span<const std::uint8_t> CommandBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What a TCP matrix link tells of commands it found lost, for what it saw of their connection.
inline constexpr char kResetBeforeAnswering[] =
    "the matrix reset the connection before answering; another control client may be holding it";
inline constexpr char kClosesAtOnce[] =
    "the matrix closes new connections at once (another control client may be holding it)";

// Pauses as a switch does (each pause looks at the links that wait for it) until done says so, within a generous
// while; whether it did.
inline bool PauseUntil(const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  for (const auto end = Clock::now() + 30s; Clock::now() < end;) {
    if (done()) return true;
    platform::DevicePause(20ms);
  }
  return done();
}

class RecordingPort : public CCommBase {
 public:
  bool Open(const std::string& controlString) override {
    opened.push_back(controlString);
    return true;
  }
  using CCommBase::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override {
    sent.emplace_back(bytes.begin(), bytes.end());
    times.push_back(Clock::now());
    pacing.push_back(platform::PacedCommand::Current());
    if (told) told(succeed);
    return succeed;
  }
  const std::string& GetAddress() const override { return address; }

  std::vector<std::string> opened;
  std::vector<std::string> sent;
  std::vector<Clock::time_point> times;
  std::vector<platform::COMMAND_PACING> pacing;  // each send's, as its sender gave it
  bool succeed = true;
  std::string address;
};

class KeepingLog : public CDebugLog {
 public:
  bool IsEnabled() override { return true; }
  void LogStream(std::unique_ptr<std::ostringstream>& stream) override {
    std::lock_guard lock(mutex);
    text += stream->str();
  }
  std::string Text() {
    std::lock_guard lock(mutex);
    return text;
  }
  std::mutex mutex;
  std::string text;
};

// Installs host services for the test and puts the stand-ins back afterwards; the matrix models' scripts run
// in script processes of a pool with the options given, which end at the test's stop unless they name another.
class ScopedHost {
 public:
  explicit ScopedHost(MATRIX_SCRIPT_POOL_OPTIONS pool = {}) {
    if (!pool.stop) pool.stop = stop;
    DEVCTRL_HOST host;
    host.scripts = std::make_shared<CMatrixModelScripts>(std::move(pool));
    host.log = log;
    host.isOffline = [offline = offline] { return offline->load(); };
    host.stop = stop;
    host.fetchData = [scripts = scripts](const std::string& key, const std::string& name, std::string& text) {
      std::lock_guard lock(scripts->mutex);
      const auto found = scripts->byModel.find(name);
      if (key != "SCRIPT_MATRIX" || found == scripts->byModel.end()) return RESULT_PAIR{1, 0x10001};
      text = found->second;
      return RESULT_PAIR{0, 0x10001};
    };
    SetDevCtrlHost(std::move(host));
  }
  ~ScopedHost() { SetDevCtrlHost({}); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

  void SetScript(const std::string& model, const std::string& script) {
    std::lock_guard lock(scripts->mutex);
    scripts->byModel[model] = script;
  }
  void SetOffline(bool on) { offline->store(on); }

  struct SCRIPTS {
    std::mutex mutex;
    std::map<std::string, std::string> byModel;
  };
  std::shared_ptr<KeepingLog> log = std::make_shared<KeepingLog>();
  std::shared_ptr<std::atomic<bool>> offline = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<SCRIPTS> scripts = std::make_shared<SCRIPTS>();
  // The program's end as the controllers see it.
  std::shared_ptr<platform::StopLatch> stop = std::make_shared<platform::StopLatch>();
};

// Keeps what the program writes to its debug output while it lives.
class DebugCapture {
 public:
  DebugCapture() {
    previous_ = platform::SetDebugSink([this](std::string_view text) {
      std::lock_guard lock(mutex_);
      text_ += text;
    });
  }
  ~DebugCapture() { platform::SetDebugSink(std::move(previous_)); }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  platform::DebugSink previous_;
  std::mutex mutex_;
  std::string text_;
};

// {model, script} of every MATRIX_SCRIPT row that the schema seeds, in the schema's order.
inline std::vector<std::pair<std::string, std::string>> SeedMatrixScripts() {
  std::vector<std::pair<std::string, std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return rows;
  const std::string schema(resources::SchemaScript());
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT MODEL, SCRIPT FROM MATRIX_SCRIPT ORDER BY rowid", -1, &statement, nullptr) ==
          SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

inline std::string Hex(std::string_view bytes) { return MatrixCommandHex(bytes); }

// The notice of a matrix model's script.
inline platform::DEVICE_NOTICE ModelNotice(const std::string& model, platform::DeviceFault fault,
                                           const std::string& detail) {
  return {platform::DeviceKind::kMatrixModel, model, "", fault, detail};
}

// A matrix of the model, named after it, on the link, with those extra settings.
inline LORQ_RESOURCE_PTR MatrixOfModel(const std::string& model, const std::string& control = "UDP://127.0.0.1:9",
                                       TEXT_MAP extra = {}) {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = "ZEMB_MATRIX." + model;
  matrix->type = restype::kMatrix;
  matrix->name = model;
  matrix->model = model;
  matrix->ctrlstring = control;
  matrix->extra = std::move(extra);
  return matrix;
}

// A matrix script that counts its calls in a global and puts its name before the count.
inline std::string CountingScript(const std::string& name) {
  return "uint calls = 0;\nvoid make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, "
         "string &out code) { code = '" + name + "' + (calls++); }\n";
}

// The processes this process has started that are running or not yet reaped.
inline std::vector<pid_t> OwnChildren() {
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t pid = 0; list >> pid;) children.push_back(pid);
  }
  return children;
}

// The child started since before was taken; -1 when none came within a generous while.
inline pid_t NewChild(const std::vector<pid_t>& before) {
  const auto giveUp = Clock::now() + std::chrono::minutes(2);
  while (Clock::now() < giveUp) {
    for (const pid_t pid : OwnChildren()) {
      if (std::find(before.begin(), before.end(), pid) == before.end()) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// The child started since before, once it runs program: a child stopped between its start and its exec would
// hold the thread that starts it (posix_spawn waits for the exec), where no clock can reach it. -1 when none
// came within a generous while.
inline pid_t NewChildRunning(const std::vector<pid_t>& before, const std::filesystem::path& program) {
  const pid_t child = NewChild(before);
  if (child <= 0) return -1;
  const auto giveUp = Clock::now() + std::chrono::minutes(2);
  const std::filesystem::path exe = "/proc/" + std::to_string(child) + "/exe";
  while (Clock::now() < giveUp) {
    std::error_code error;
    if (std::filesystem::equivalent(exe, program, error)) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// Kills the process and waits until it is dead (a zombie, or gone); false when it did not die within a
// generous while.
inline bool KillAndWait(pid_t pid) {
  if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
  const auto giveUp = Clock::now() + std::chrono::minutes(2);
  while (Clock::now() < giveUp) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && text.compare(close + 2, 1, "Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits a generous while for the condition; false when it never held.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto giveUp = Clock::now() + std::chrono::minutes(2);
  while (!condition()) {
    if (Clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits a generous while until the process has a handler of every fault signal (its SigCgt in /proc): it has
// come as far in its start as sorting them by their sender (platform/outside_signal.h). A sanitizer catches
// some of them before, but not all. False when it never had them all.
inline bool WaitUntilSortsFaultSignals(pid_t pid) {
  return Eventually([&] {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (!line.starts_with("SigCgt:")) continue;
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      return std::all_of(std::begin(platform::kFaultSignals), std::end(platform::kFaultSignals),
                         [&](int signal) { return ((caught >> (signal - 1)) & 1) != 0; });
    }
    return false;
  });
}

// The processor time the process has used so far; zero when it cannot be read.
inline std::chrono::nanoseconds ProcessorTimeOf(pid_t pid) {
  clockid_t clock{};
  timespec used{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return {};
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// Waits a generous while until the process has used 50 ms of processor time more than it had: it works on
// something. False when it never did.
inline bool WaitUntilBusy(pid_t pid) {
  const auto idle = ProcessorTimeOf(pid);
  return Eventually([&] { return ProcessorTimeOf(pid) - idle > std::chrono::milliseconds(50); });
}

}  // namespace devctrl_test
