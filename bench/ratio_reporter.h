#pragma once
// Benchmarks come in twins, the project's code and a baseline doing the same work ("<name>/<subject>" and
// "<name>/<baseline>"). After the run, each subject figure is printed as a multiple of its twin: the median
// of the repetitions of one over the median of the other, both from the same run. A benchmark may have
// further baselines ("<name>/<other baseline>", AddBaseline), each printed as a ratio of its own, and further
// subjects over a baseline of theirs (AddRatio). The machine is shared, so only these ratios mean much;
// --benchmark_enable_random_interleaving=true spreads the noise over both twins.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Repetitions of each twin whose median the ratio takes.
inline constexpr int kRatioRepetitions = 5;

// The median of the values; 0 for none.
inline double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string subject, std::string baseline, std::string label) : subject_(std::move(subject)) {
    AddBaseline(std::move(baseline), std::move(label));
  }

  void AddBaseline(std::string baseline, std::string label) {
    AddRatio(subject_, std::move(baseline), std::move(label));
  }
  void AddRatio(const std::string& subject, std::string baseline, std::string label) {
    ratios_.push_back({"/" + subject, "/" + std::move(baseline), std::move(label)});
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [subject, suffix, label] : ratios_) {
      for (const auto& [name, times] : times_) {
        const auto at = name.find(subject);
        if (at == std::string::npos) continue;
        std::string twin = name;
        twin.replace(at, subject.size(), suffix);
        const auto baseline = times_.find(twin);
        if (baseline == times_.end()) continue;
        const double baselineMedian = MedianOf(baseline->second);
        if (baselineMedian > 0) {
          std::printf("%s: %s = %.2f (median of %zu)\n", name.c_str(), label.c_str(), MedianOf(times) / baselineMedian,
                      times.size());
        }
      }
    }
  }

 private:
  struct Ratio {
    std::string subject, baseline, label;  // name parts, "/" included
  };
  std::string subject_;
  std::vector<Ratio> ratios_;
  std::map<std::string, std::vector<double>> times_;
};

// The main of a benchmark program that reports with a RatioReporter.
inline int RunWithRatios(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
