#pragma once
// Test doubles of the device-control tests: a comm port that records what it is given, the host services
// (scripts by model, the offline switch, a debug log that keeps its reports, the program's end), a capture of
// the debug output, the matrix scripts the schema seeds, and a matrix record of a model.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/comm_base.h"
#include "devctrl/devctrl_host.h"
#include "devctrl/matrix_commands.h"
#include "platform/debug_output.h"
#include "platform/stop_latch.h"
#include "resources/schema_script.h"
#include "server/debug_log.h"

namespace devctrl_test {

using Clock = std::chrono::steady_clock;

class RecordingPort : public CCommBase {
 public:
  bool Open(const std::string& controlString) override {
    opened.push_back(controlString);
    return true;
  }
  bool Send(std::span<const std::uint8_t> bytes) override {
    sent.emplace_back(bytes.begin(), bytes.end());
    times.push_back(Clock::now());
    return succeed;
  }
  const std::string& GetAddress() const override { return address; }

  std::vector<std::string> opened;
  std::vector<std::string> sent;
  std::vector<Clock::time_point> times;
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

// Installs host services for the test and puts the stand-ins back afterwards.
class ScopedHost {
 public:
  ScopedHost() {
    DEVCTRL_HOST host;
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

}  // namespace devctrl_test
