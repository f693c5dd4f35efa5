// Whether an operation costs the same in a fresh process, after other work in a long-running one, and in one
// that has just run it many times (twins "<operation>/<setting>"; each setting over "warmed" is printed after
// the run):
// - FullWallSearch: the route search of a window over a whole wall of 384 units on the synthetic
//   installation of bench/spath_installation.h at scale 1 (as bench_spath_bench's FullWall/1);
// - PrintSignals: 10,000 signals printed into a "VResource" text through the XML archive, record by record
//   (XmlPrintResourcesByType, as bench_xml_bench's PrintSignalsByRecord/archive), into a new string each
//   time; PrintSignalsDocument: the same text through one document of the whole list (XmlWriteResourcesByType
//   and XmlArchiveToText, as bench_xml_bench's PrintSignals/archive).
// "fresh": the program starts itself with --once=OPERATION, builds what the operation needs, runs it once and reports
// the time of that one run, which is the iteration's time (each time is the processor time of the thread that ran the
// operation, so that a busy machine lengthens none of them). "warmed": this process builds it once, runs the operation
// 20 times, then times each further run. "flushed": as warmed, but before each timed run 64 MiB are written, which
// pushes the operation's data out of the processor's caches. "churned": as warmed, but before each timed run the heap
// is churned hard: 100,000 blocks of 16 bytes to 1 KiB allocated, and three in four freed again in a shuffled order
// (the fourth stays until after the run), which also flushes the caches. "settled" (which tells something only of the
// C library's heap, in a build with ZEMB_ALLOCATOR=system): as churned, but the heap sorts every block the churn freed
// into its bins before the timed run (see HeapChurn::Settle); glibc leaves that sorting to the first allocations that
// no cached block serves, and "settled" shows how much of "churned" is that sorting, which whatever allocates first
// after a churn pays, rather than the operation's own work. "listed": as warmed, but before each timed run a listing
// of 10,000 signal records is built and dropped, as the program's own listings churn the heap.
// Every setting tunes the heap at start as zemb does (platform::KeepFreedHeapMemory); with --untuned none does,
// which shows what the setting is for: the heap hands freed memory back to the system (glibc's at once, mimalloc
// after 25 ms) and the next run faults it in again. The counter "faults" is the mean number of page faults of one run
// (the pages it touched for the first time). bench/allocator_bench.sh runs it on each heap.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_records.h"
#include "bench/ratio_reporter.h"
#include "bench/spath_installation.h"
#include "core/record_xml.h"
#include "core/xml_archive.h"
#include "platform/heap_tuning.h"

extern char** environ;

namespace {

// The time the calling thread ran, which a busy machine's other work does not lengthen: the comparisons
// are of what each setting costs the operation, not of when the scheduler let it run.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
bool untuned = false;

// Builds what an operation needs once; Run runs it once.
class Operation {
 public:
  virtual ~Operation() = default;
  virtual bool Run() = 0;
};

class FullWallSearch final : public Operation {
 public:
  FullWallSearch() : sinks_(bench::Block(bench::kColumns, bench::kRows)) { bench::Installation::At(1); }
  bool Run() override {
    SPATH_ROAD_LIST routes;
    SPathNodeSet dead;
    SPathNodePortSet failed;
    SPATH_HOP_LIST holds;
    const SPATH_PORT_KEY source{bench::SignalName(0), 0xFFFFFFFFu, 0};
    const RESULT_PAIR result =
        SearchSinksByKind(CSPathVistor::Instance(), nullptr, source, sinks_, routes, dead, failed, holds);
    return result.Succeeded() && routes.size() == sinks_.size();
  }

 private:
  SPATH_PORT_KEY_SET sinks_;
};

class PrintSignals final : public Operation {
 public:
  explicit PrintSignals(bool wholeDocument) : wholeDocument_(wholeDocument) {
    for (int i = 0; i < 10000; ++i) signals_.push_back(bench::MakeSignal(i));
  }
  bool Run() override {
    std::string text;
    if (wholeDocument_) {
      XML_ARCHIVE archive("VResource");
      XmlWriteResourcesByType(restype::kSignal, true, archive, signals_);
      XmlArchiveToText(archive, text);
    } else {
      XmlPrintResourcesByType(restype::kSignal, true, "VResource", signals_, text);
    }
    benchmark::DoNotOptimize(text.data());
    return !text.empty();
  }

 private:
  bool wholeDocument_;
  LORQ_RESOURCE_LIST signals_;
};

std::unique_ptr<Operation> MakeOperation(std::string_view name) {
  if (name == "FullWallSearch") return std::make_unique<FullWallSearch>();
  if (name == "PrintSignals") return std::make_unique<PrintSignals>(false);
  if (name == "PrintSignalsDocument") return std::make_unique<PrintSignals>(true);
  return nullptr;
}

struct RunCost {
  double seconds = -1;  // negative when the operation failed
  long faults = 0;
};

long PageFaultsSoFar() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

RunCost TimeOnce(Operation& operation) {
  const long faultsBefore = PageFaultsSoFar();
  const double start = ThreadSeconds();
  const bool ran = operation.Run();
  const double seconds = ThreadSeconds() - start;
  return {ran ? seconds : -1, PageFaultsSoFar() - faultsBefore};
}

// The operation's one run in a process of its own.
RunCost RunInFreshProcess(const std::string& name) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string once = "--once=" + name;
  std::vector<char*> arguments{const_cast<char*>("/proc/self/exe"), once.data()};
  if (untuned) arguments.push_back(const_cast<char*>("--untuned"));
  arguments.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string answer;
  char buffer[64];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  char* rest = nullptr;
  RunCost cost;
  cost.seconds = std::strtod(answer.c_str(), &rest);
  cost.faults = std::strtol(rest, nullptr, 10);
  return cost;
}

// Writes more than the processor's caches hold.
void FlushCaches() {
  static std::vector<char> bigger(64 << 20);
  for (std::size_t i = 0; i < bigger.size(); i += 64) bigger[i] = static_cast<char>(bigger[i] + 1);
  benchmark::ClobberMemory();
}

// The blocks a churn of the heap leaves allocated until the next one.
class HeapChurn {
 public:
  void Churn() {
    kept_.clear();
    std::vector<std::unique_ptr<char[]>> blocks;
    std::uniform_int_distribution<std::size_t> size(16, 1024);
    for (int i = 0; i < 100000; ++i) {
      const std::size_t bytes = size(random_);
      blocks.emplace_back(new char[bytes]);
      blocks.back()[bytes - 1] = 1;
    }
    std::shuffle(blocks.begin(), blocks.end(), random_);
    for (std::size_t i = 0; i < blocks.size(); i += 4) kept_.push_back(std::move(blocks[i]));
    blocks.clear();
    benchmark::ClobberMemory();
  }
  // Has the heap sort every block the churn freed. glibc sorts freed blocks into its bins only while it
  // serves a request, stops at a block of the request's very size, and sorts at most 10,000 per request:
  // one 4 KiB request left about half of them unsorted, for the timed operation's first requests to sort.
  // No freed block is 1 MiB, and four such requests, held together, sort them all.
  static void Settle() {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 4; ++i) {
      blocks.push_back(std::make_unique<char[]>(1 << 20));
      benchmark::DoNotOptimize(blocks.back().get());
    }
  }

 private:
  std::mt19937 random_{55};
  std::vector<std::unique_ptr<char[]>> kept_;
};

// A listing of signal records as the store's listings make them, built and dropped.
void BuildAndDropListing() {
  LORQ_RESOURCE_LIST listing;
  for (int i = 0; i < 10000; ++i) listing.push_back(bench::MakeSignal(i));
  benchmark::DoNotOptimize(listing.data());
}

enum class Setting { kFresh, kWarmed, kFlushed, kChurned, kSettled, kListed };

void BM_Operation(benchmark::State& state, std::string name, Setting setting) {
  const bool fresh = setting == Setting::kFresh;
  std::unique_ptr<Operation> warmed = fresh ? nullptr : MakeOperation(name);
  for (int i = 0; warmed && i < 20; ++i) warmed->Run();
  HeapChurn churn;
  long faults = 0;
  for (auto _ : state) {
    if (setting == Setting::kFlushed) FlushCaches();
    if (setting == Setting::kChurned || setting == Setting::kSettled) churn.Churn();
    if (setting == Setting::kSettled) HeapChurn::Settle();
    if (setting == Setting::kListed) BuildAndDropListing();
    const RunCost cost = fresh ? RunInFreshProcess(name) : TimeOnce(*warmed);
    if (cost.seconds < 0) {
      state.SkipWithError("the operation failed");
      break;
    }
    state.SetIterationTime(cost.seconds);
    faults += cost.faults;
  }
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kOnce = "--once=";
  std::vector<char*> rest;
  std::string_view once;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--untuned") {
      untuned = true;
    } else if (argument.starts_with(kOnce)) {
      once = argument.substr(kOnce.size());
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!untuned) platform::KeepFreedHeapMemory();
  if (!once.empty()) {
    const std::unique_ptr<Operation> operation = MakeOperation(once);
    const RunCost cost = operation ? TimeOnce(*operation) : RunCost{};
    if (cost.seconds < 0) return 1;
    std::printf("%.9f %ld\n", cost.seconds, cost.faults);
    return 0;
  }
  const std::pair<const char*, Setting> settings[] = {
      {"fresh", Setting::kFresh}, {"warmed", Setting::kWarmed},
      {"flushed", Setting::kFlushed}, {"churned", Setting::kChurned}, {"settled", Setting::kSettled},
      {"listed", Setting::kListed}};
  for (const char* name : {"FullWallSearch", "PrintSignals", "PrintSignalsDocument"}) {
    for (const auto& [suffix, setting] : settings) {
      benchmark::RegisterBenchmark((std::string(name) + "/" + suffix).c_str(), BM_Operation, std::string(name), setting)
          ->UseManualTime()
          ->Iterations(10)
          ->Repetitions(kRatioRepetitions)
          ->Unit(benchmark::kMillisecond);
    }
  }
  int count = static_cast<int>(rest.size());
  const std::string tuning = untuned ? " (heap untuned)" : "";
  RatioReporter reporter("fresh", "warmed", "fresh / warmed process" + tuning);
  reporter.AddRatio("flushed", "warmed", "caches flushed / warmed" + tuning);
  reporter.AddRatio("churned", "warmed", "heap churned / warmed" + tuning);
  reporter.AddRatio("settled", "warmed", "heap churned and settled / warmed" + tuning);
  reporter.AddRatio("listed", "warmed", "after a listing / warmed" + tuning);
  return RunWithRatios(count, rest.data(), reporter);
}
