// The benchmark binary: every figure, then the summary table.
//   dorvane_bench [--brief] [Google Benchmark flags]
// Each figure is the best of five runs, the figures in random order, so a
// neighbour's burst moves one run, not a whole row; flags given override
// that. --brief runs each figure once for a moment only, so CI can check
// that the binary still builds and runs; its times mean nothing. Exits 1 when
// a figure could not be measured (a member not found, a library that does
// not load).
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/summary.h"

int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string briefTime = "--benchmark_min_time=0.0005";
  bool brief = false;
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    if (std::strcmp(*it, "--brief") == 0) {
      *it = briefTime.data();
      brief = true;
    }
  }
  // Before the caller's flags, which win over them.
  std::string repetitions = "--benchmark_repetitions=5", interleaving = "--benchmark_enable_random_interleaving=true";
  if (!brief) arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data()});
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;

  dorvane::bench::RegisterTextKernelBenchmarks();
  if (const char* absence = dorvane::bench::SimdutfAbsence()) std::cout << absence << "\n";
  dorvane::bench::RegisterPluginCallBenchmarks();
  dorvane::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  dorvane::bench::PrintSummary(reporter.Nanoseconds(), std::cout);
  if (const char* absence = dorvane::bench::SimdutfAbsence()) std::cout << "\n" << absence << "\n";
  benchmark::Shutdown();
  for (const std::string& failure : reporter.Failures()) std::cerr << "not measured: " << failure << "\n";
  return reporter.Failures().empty() ? 0 : 1;
}
