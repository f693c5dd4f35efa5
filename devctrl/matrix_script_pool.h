#pragma once
// The script processes of the matrix models: a few lanes (at most about one per processor), each one script
// process holding the engines of several models and one thread that serves it, so that a model costs the
// program neither a thread nor a process nor descriptors of its own. A model stays on the lane it was given
// (the one with the fewest models), so its builds and switches keep their order; what someone waits for (a
// switch) is served, with the builds of its model asked before it, ahead of the other models' builds. Work
// no one waits for (the builds of a start with many models) goes at a bounded pace: one job at a time in the
// whole pool, each followed by a pause of some times its length, so that it takes a processor from the start
// only in part. A lane's process starts when a job first needs it and then keeps the models' engines, and with
// them their scripts' global variables, while the program runs: the processes are few, bounded by the
// processors. A lane's thread and process go when its last model does. Once the program is to end, what runs
// fails at once and so does all that follows: work no one waits for no longer waits for its turn.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devctrl/matrix_script_process.h"
#include "platform/stop_latch.h"

struct MATRIX_SCRIPT_POOL_OPTIONS {
  std::filesystem::path program;        // the script process's program; empty: MatrixScriptHostProgram()
  std::size_t lanes = 0;                // 0: one per processor, at most kMaxScriptLanes
  // After work no one waits for, the next such work waits this many times as long as it took.
  unsigned backgroundPause = 3;
  std::size_t enginesPerProcess = CMatrixScriptProcess::kDefaultEngines;
  // After a failure the script did not cause, a model's next switch builds it again; after the second and
  // later ones in a row, not before this pause, doubled each time up to retryLongest.
  std::chrono::milliseconds retryFirst{1000};
  std::chrono::milliseconds retryLongest{std::chrono::minutes(1)};
  // The program's end; null: the program's own (platform::ProgramStop).
  std::shared_ptr<const platform::StopLatch> stop;
};

inline constexpr std::size_t kMaxScriptLanes = 8;

class CMatrixScriptLane;

// The turn for work no one waits for, shared by the lanes of a pool: a lane takes it for each such job, and
// the turn given back wakes the lanes that wait for it once the pause after the job is over.
class CScriptBackgroundTurn {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CScriptBackgroundTurn(unsigned pause) : pause_(pause) {}
  // Whether the turn is free now; when not, until says when to look again (Clock::time_point::max(): when
  // it is given back).
  bool TryTake(Clock::time_point& until);
  // Gives back the turn after work that took that long.
  void Give(Clock::duration took);
  void Add(CMatrixScriptLane* lane);
  void Remove(CMatrixScriptLane* lane);

 private:
  const unsigned pause_;
  std::mutex mutex_;  // taken and next; taken while a lane's lock is held, so it takes no lane's
  bool taken_ = false;
  Clock::time_point next_;  // not before the pause after the last job is over
  std::mutex lanesMutex_;
  std::vector<CMatrixScriptLane*> lanes_;
};

// One script process and the thread that serves it, shared by the models given to it.
class CMatrixScriptLane {
 public:
  // The work for a model: given the lane's process, or null with the reason when the lane has no thread.
  using WORK = std::function<void(CMatrixScriptProcess* process, const std::string& unavailable)>;

  // Work no one waits for is done only while the lane holds background's turn.
  CMatrixScriptLane(const MATRIX_SCRIPT_POOL_OPTIONS& options, std::shared_ptr<CScriptBackgroundTurn> background);
  // Ends the thread and the process, at once.
  ~CMatrixScriptLane();
  CMatrixScriptLane(const CMatrixScriptLane&) = delete;
  CMatrixScriptLane& operator=(const CMatrixScriptLane&) = delete;

  const MATRIX_SCRIPT_POOL_OPTIONS& Options() const { return options_; }
  std::size_t Models() const;

  // A new model, with its number.
  SCRIPT_MODEL Join();
  // Queues work for the model: after its earlier work; work someone waits for (who waits at most
  // waitsForStart for a process to start) before the other models' work that no one waits for. A start for
  // other work under way or to come ends by then, and when one ends so the waiting work starts none of its
  // own. Without a thread (none could be started) the work is told so at once.
  void Post(SCRIPT_MODEL model, WORK work, std::optional<std::chrono::milliseconds> waitsForStart = std::nullopt);
  // The model goes: its queued work is dropped, its work under way stopped (and waited for), its engine let go.
  void Leave(SCRIPT_MODEL model);
  // Looks again whether it may work: the turn came free.
  void Wake();

 private:
  struct JOB {
    SCRIPT_MODEL model;
    std::optional<std::chrono::steady_clock::time_point> startBy;  // someone waits for it; a start ends by then
    std::chrono::steady_clock::time_point posted;
    WORK work;
    bool Urgent() const { return startBy.has_value(); }
  };
  void Serve();
  // The next job: the first of the model of the first urgent one, else the first. Under mutex_.
  JOB Next();
  bool HasUrgent() const;  // under mutex_
  // Under mutex_: a start for any work but the urgent job served ends by the time the first waiting one
  // allows; the served one's own start has its own bound, but fails at once when one was cut short while it
  // waited.
  void HurryStarts(const JOB* serving);
  // The thread, started when there is none; the reason when none could be.
  std::string EnsureThread();

  const MATRIX_SCRIPT_POOL_OPTIONS options_;
  const std::shared_ptr<CScriptBackgroundTurn> background_;
  CMatrixScriptProcess process_;  // used on the thread only (but for Interrupt and Cancel)

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<JOB> jobs_;
  std::optional<SCRIPT_MODEL> serving_;  // whose job runs
  std::vector<SCRIPT_MODEL> leaving_;    // models whose engines are to be let go
  std::size_t models_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// The lanes: a new model goes to a lane of its own while there are fewer than the options allow, then to the
// lane with the fewest models.
class CMatrixScriptPool {
 public:
  explicit CMatrixScriptPool(MATRIX_SCRIPT_POOL_OPTIONS options = {});

  std::shared_ptr<CMatrixScriptLane> Lane();
  const MATRIX_SCRIPT_POOL_OPTIONS& Options() const { return options_; }

 private:
  MATRIX_SCRIPT_POOL_OPTIONS options_;
  std::shared_ptr<CScriptBackgroundTurn> background_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<CMatrixScriptLane>> lanes_;
};
