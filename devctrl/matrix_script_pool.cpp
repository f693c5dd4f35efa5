#include "devctrl/matrix_script_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>

CMatrixScriptLane::CMatrixScriptLane(const MATRIX_SCRIPT_POOL_OPTIONS& options)
    : options_(options),
      process_(options.program.empty() ? MatrixScriptHostProgram() : options.program, options.enginesPerProcess) {}

CMatrixScriptLane::~CMatrixScriptLane() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  process_.Cancel();
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::size_t CMatrixScriptLane::Models() const {
  std::lock_guard lock(mutex_);
  return models_;
}

SCRIPT_MODEL CMatrixScriptLane::Join() {
  // Numbers are never given twice in a process's life, so that an interrupt meant for a model that left
  // reaches no other.
  static std::atomic<SCRIPT_MODEL> last{0};
  std::lock_guard lock(mutex_);
  ++models_;
  return ++last;
}

std::string CMatrixScriptLane::EnsureThread() {
  if (thread_.joinable()) return {};
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error& error) {
    return std::string("no thread could be started for the script process: ") + error.what();
  }
  return {};
}

void CMatrixScriptLane::Post(SCRIPT_MODEL model, bool urgent, WORK work) {
  std::string unavailable;
  {
    std::lock_guard lock(mutex_);
    unavailable = EnsureThread();
    if (unavailable.empty()) jobs_.push_back({model, urgent, std::move(work)});
  }
  if (!unavailable.empty()) {
    work(nullptr, unavailable);
    return;
  }
  changed_.notify_all();
}

void CMatrixScriptLane::Leave(SCRIPT_MODEL model) {
  std::unique_lock lock(mutex_);
  std::erase_if(jobs_, [model](const JOB& job) { return job.model == model; });
  if (serving_ == model) {
    process_.Interrupt(model);
    changed_.wait(lock, [&] { return serving_ != model; });
  }
  leaving_.push_back(model);
  --models_;
  changed_.notify_all();
}

CMatrixScriptLane::JOB CMatrixScriptLane::Next() {
  auto chosen = jobs_.begin();
  const auto urgent = std::find_if(jobs_.begin(), jobs_.end(), [](const JOB& job) { return job.urgent; });
  if (urgent != jobs_.end()) {
    chosen = std::find_if(jobs_.begin(), jobs_.end(), [&](const JOB& job) { return job.model == urgent->model; });
  }
  JOB job = std::move(*chosen);
  jobs_.erase(chosen);
  return job;
}

void CMatrixScriptLane::Serve() {
  for (;;) {
    JOB job;
    std::vector<SCRIPT_MODEL> leaving;
    bool idle = false;
    {
      std::unique_lock lock(mutex_);
      const auto since = std::chrono::steady_clock::now();
      const auto ready = [&] { return stopping_ || !jobs_.empty() || !leaving_.empty(); };
      if (!process_.Running()) {
        changed_.wait(lock, ready);
      } else {
        idle = !changed_.wait_until(lock, since + options_.idleEnd, ready);
      }
      if (stopping_) return;
      leaving.swap(leaving_);
      if (!idle && !jobs_.empty()) {
        job = Next();
        serving_ = job.model;
      }
    }
    if (idle) process_.End();
    for (const SCRIPT_MODEL model : leaving) process_.Forget(model);
    if (!job.work) continue;
    job.work(&process_, {});
    job.work = nullptr;  // what it holds goes before anyone hears that it ended
    {
      std::lock_guard lock(mutex_);
      serving_.reset();
    }
    changed_.notify_all();
  }
}

CMatrixScriptPool::CMatrixScriptPool(MATRIX_SCRIPT_POOL_OPTIONS options) : options_(std::move(options)) {
  if (options_.lanes == 0) {
    options_.lanes = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxScriptLanes);
  }
}

std::shared_ptr<CMatrixScriptLane> CMatrixScriptPool::Lane() {
  std::lock_guard lock(mutex_);
  std::erase_if(lanes_, [](const std::weak_ptr<CMatrixScriptLane>& lane) { return lane.expired(); });
  if (lanes_.size() < options_.lanes) {
    auto lane = std::make_shared<CMatrixScriptLane>(options_);
    lanes_.push_back(lane);
    return lane;
  }
  std::shared_ptr<CMatrixScriptLane> fewest;
  for (const auto& held : lanes_) {
    auto lane = held.lock();
    if (lane && (!fewest || lane->Models() < fewest->Models())) fewest = std::move(lane);
  }
  if (!fewest) {
    fewest = std::make_shared<CMatrixScriptLane>(options_);
    lanes_.push_back(fewest);
  }
  return fewest;
}
