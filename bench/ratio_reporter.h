#pragma once
// A console reporter that, after the run, prints each benchmark whose name holds "/<subject>" as a multiple
// of its twin whose name holds "/<baseline>" in that place.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string subject, std::string baseline, std::string label)
      : subject_("/" + std::move(subject)), baseline_("/" + std::move(baseline)), label_(std::move(label)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : times_) {
      const auto at = name.find(subject_);
      if (at == std::string::npos) continue;
      std::string twin = name;
      twin.replace(at, subject_.size(), baseline_);
      const auto baseline = times_.find(twin);
      if (baseline != times_.end() && baseline->second > 0) {
        std::printf("%s: %s = %.2f\n", name.c_str(), label_.c_str(), time / baseline->second);
      }
    }
  }

 private:
  std::string subject_, baseline_, label_;
  std::map<std::string, double> times_;
};

// The main of a benchmark program that reports with a RatioReporter.
inline int RunWithRatios(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
