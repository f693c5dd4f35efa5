#pragma once
// Benchmarks come in twins, "<name>/<side>" and "<name>/raw", the project's code and hand-written library
// code doing the same work. After the run, each project figure is printed as a multiple of its raw twin:
// the median of the repetitions of one over the median of the other, both from the same run. The machine
// is shared, so only these ratios mean much; run with --benchmark_enable_random_interleaving=true to spread
// the noise over both twins alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {
inline constexpr int kRepetitions = 5;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // side: the name part of the project's twins ("table", "archive"); against: what the raw side uses.
  RatioReporter(std::string side, std::string against) : side_("/" + std::move(side)), against_(std::move(against)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, times] : times_) {
      const auto at = name.find(side_);
      if (at == std::string::npos) continue;
      std::string rawName = name;
      rawName.replace(at, side_.size(), "/raw");
      const auto raw = times_.find(rawName);
      if (raw == times_.end()) continue;
      const double rawMedian = Median(raw->second);
      if (rawMedian > 0)
        std::printf("%s: project / %s = %.2f (median of %zu)\n", name.c_str(), against_.c_str(),
                    Median(times) / rawMedian, times.size());
    }
  }

 private:
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::string side_;
  std::string against_;
  std::map<std::string, std::vector<double>> times_;
};

inline int RunWithRatios(int argc, char** argv, const char* side, const char* against) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(side, against);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
}  // namespace bench
