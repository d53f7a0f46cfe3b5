// The table printed after the runs: each figure beside its anchors from the
// same run, as ratios, and the goals each ratio is held to.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace dorvane::bench {

// Google Benchmark's console output, keeping each figure's time per
// iteration (the best of repetitions) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  const std::map<std::string, double>& Nanoseconds() const { return nanoseconds_; }
  // Figures that could not be measured ("name: reason"): the binary fails on them.
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  std::map<std::string, double> nanoseconds_;
  std::vector<std::string> failures_;
};

void PrintSummary(const std::map<std::string, double>& nanoseconds, std::ostream& out);

}  // namespace dorvane::bench
