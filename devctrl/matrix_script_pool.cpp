/*
 * Queues the models' work on a few threads, each driving one script process, and shares one turn
 * among them for work that no one waits for. Post puts a job in its lane's queue; Serve picks it,
 * runs it outside the lane's lock, and then clears serving_, which Leave may be waiting for. A
 * lane's lock may be held while the turn's mutex_ is taken; Give wakes the lanes, which takes
 * their locks, so it is called with no lane's lock held.
 */
#include "devctrl/matrix_script_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace {

// Work that waits for its turn looks this often whether the program is to end.
constexpr std::chrono::milliseconds kTurnStopCheck{50};

MATRIX_SCRIPT_POOL_OPTIONS WithStop(MATRIX_SCRIPT_POOL_OPTIONS options) {
  if (!options.stop) options.stop = platform::SharedProgramStop();
  return options;
}

}  // namespace

// With max() for until, the lane waits for the wake from Give; otherwise it waits out the pause by
// itself.
bool CScriptBackgroundTurn::TryTake(Clock::time_point& until) {
  std::lock_guard lock(mutex_);
  if (taken_) {
    until = Clock::time_point::max();
    return false;
  }
  if (Clock::now() < next_) {
    until = next_;
    return false;
  }
  taken_ = true;
  return true;
}

void CScriptBackgroundTurn::Give(Clock::duration took) {
  {
    std::lock_guard lock(mutex_);
    taken_ = false;
    // With pause_ 3, a job of 200 ms keeps the turn shut for 600 ms after it, so such work takes
    // about a quarter of the time.
    next_ = Clock::now() + took * pause_;
  }
  // Held while the lanes are woken, so Remove, and with it a lane's destructor, waits until no
  // wake can reach that lane.
  std::lock_guard lock(lanesMutex_);
  for (CMatrixScriptLane* lane : lanes_) lane->Wake();
}

void CScriptBackgroundTurn::Add(CMatrixScriptLane* lane) {
  std::lock_guard lock(lanesMutex_);
  lanes_.push_back(lane);
}

void CScriptBackgroundTurn::Remove(CMatrixScriptLane* lane) {
  std::lock_guard lock(lanesMutex_);
  std::erase(lanes_, lane);
}

CMatrixScriptLane::CMatrixScriptLane(const MATRIX_SCRIPT_POOL_OPTIONS& options,
                                     std::shared_ptr<CScriptBackgroundTurn> background)
    : options_(WithStop(options)),
      background_(std::move(background)),
      process_(options_.program.empty() ? MatrixScriptHostProgram() : options_.program, options_.enginesPerProcess,
               options_.stop) {
  background_->Add(this);
}

// Leaves the turn's list first, so no Wake comes to a lane half gone. Cancel then cuts short the
// job under way, which join would otherwise wait out. Jobs still queued are dropped without being
// called.
CMatrixScriptLane::~CMatrixScriptLane() {
  background_->Remove(this);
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

void CMatrixScriptLane::Post(SCRIPT_MODEL model, WORK work, std::optional<std::chrono::milliseconds> waitsForStart) {
  const auto now = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> startBy;
  if (waitsForStart) startBy = now + *waitsForStart;
  std::string unavailable;
  bool news = false;  // the thread may do something it would not have done
  {
    std::lock_guard lock(mutex_);
    unavailable = EnsureThread();
    if (unavailable.empty()) {
      news = startBy || jobs_.empty();
      jobs_.push_back({model, startBy, now, std::move(work)});
      // Under the same lock as HurryStarts, so that one cannot overwrite the hurry of a job it did
      // not see.
      if (startBy) process_.HurryStart(*startBy);
    }
  }
  // The work is called on the poster's thread with the lock released; it is still whole, as it is
  // moved from only when queued.
  if (!unavailable.empty()) {
    work(nullptr, unavailable);
    return;
  }
  if (news) changed_.notify_all();
}

// The queue is cleared first, so with nothing more posted serving_ cannot come back to this model.
// On return its work neither runs nor is held any longer. Called from the model's own work, this
// would wait for itself.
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

void CMatrixScriptLane::Wake() {
  // Under the lock, so that a lane about to wait does not miss it.
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

bool CMatrixScriptLane::HasUrgent() const {
  return std::any_of(jobs_.begin(), jobs_.end(), [](const JOB& job) { return job.Urgent(); });
}

void CMatrixScriptLane::HurryStarts(const JOB* serving) {
  std::optional<std::chrono::steady_clock::time_point> by;
  for (const JOB& job : jobs_) {
    if (job.startBy && (!by || *job.startBy < *by)) by = job.startBy;
  }
  process_.SetHurry(by, serving && serving->Urgent() ? std::optional(serving->posted) : std::nullopt);
}

// The queue must not be empty. With a build of model 1, a build of model 2 and a switch of model 2
// queued, the urgent model is 2 and its build is taken; the next call takes its switch, and the
// build of model 1 comes last.
CMatrixScriptLane::JOB CMatrixScriptLane::Next() {
  auto chosen = jobs_.begin();
  const auto urgent = std::find_if(jobs_.begin(), jobs_.end(), [](const JOB& job) { return job.Urgent(); });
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
    bool placed = false;  // holds the turn for work no one waits for
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (stopping_) return;
        if (!leaving_.empty()) break;
        if (!jobs_.empty()) {
          // Once the program is to end, each job fails at once: none waits for its turn.
          if (HasUrgent() || options_.stop->IsSet()) break;
          auto until = CScriptBackgroundTurn::Clock::time_point::max();
          if ((placed = background_->TryTake(until))) break;
          changed_.wait_until(lock, std::min(until, CScriptBackgroundTurn::Clock::now() + kTurnStopCheck));
          continue;
        }
        changed_.wait(lock);
      }
      leaving.swap(leaving_);
      // Asked again, as the loop above also ends for leaving models alone; then no job is taken
      // and its work stays empty.
      if (!jobs_.empty() && (placed || HasUrgent() || options_.stop->IsSet())) {
        job = Next();
        serving_ = job.model;
        HurryStarts(&job);
      }
    }
    for (const SCRIPT_MODEL model : leaving) process_.Forget(model);
    const auto began = std::chrono::steady_clock::now();
    if (job.work) {
      job.work(&process_, {});
      job.work = nullptr;  // what it holds goes before anyone hears that it ended
      {
        std::lock_guard lock(mutex_);
        serving_.reset();
        HurryStarts(nullptr);
      }
      changed_.notify_all();
    }
    if (placed) background_->Give(std::chrono::steady_clock::now() - began);
  }
}

CMatrixScriptPool::CMatrixScriptPool(MATRIX_SCRIPT_POOL_OPTIONS options) : options_(WithStop(std::move(options))) {
  if (options_.lanes == 0) {
    // hardware_concurrency may give 0 when it cannot tell, which makes one lane; 4 makes 4, and 32
    // makes kMaxScriptLanes. A number set in the options is not bounded.
    options_.lanes = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxScriptLanes);
  }
  background_ = std::make_shared<CScriptBackgroundTurn>(options_.backgroundPause);
}

// The pool does not keep lanes alive: one whose last owner let go is struck off, and its place
// goes to a new lane. When lanes are shared, a tie goes to the earlier one: of 3, 2 and 2 models,
// the second.
std::shared_ptr<CMatrixScriptLane> CMatrixScriptPool::Lane() {
  std::lock_guard lock(mutex_);
  std::erase_if(lanes_, [](const std::weak_ptr<CMatrixScriptLane>& lane) { return lane.expired(); });
  if (lanes_.size() < options_.lanes) {
    auto lane = std::make_shared<CMatrixScriptLane>(options_, background_);
    lanes_.push_back(lane);
    return lane;
  }
  std::shared_ptr<CMatrixScriptLane> fewest;
  for (const auto& held : lanes_) {
    auto lane = held.lock();
    if (lane && (!fewest || lane->Models() < fewest->Models())) fewest = std::move(lane);
  }
  if (!fewest) {
    fewest = std::make_shared<CMatrixScriptLane>(options_, background_);
    lanes_.push_back(fewest);
  }
  return fewest;
}
